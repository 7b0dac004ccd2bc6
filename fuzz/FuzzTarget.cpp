// One fuzz target: built once per reader check, which VELMO_FUZZ_CHECK names.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ReaderChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = VELMO_FUZZ_CHECK(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "%s: %s\n", VELMO_FUZZ_NAME, fault.c_str());
        std::abort();
    }
    return 0;
}
