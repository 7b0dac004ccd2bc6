#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// The inputs kept for one reader: what the fuzzers once found
// (tests/data/fuzz-regressions/<reader>/) and the seed corpus, in name order.
inline std::vector<std::filesystem::path> KeptInputs(const std::string& reader) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const fs::path& dir : {fs::path(VELMO_TEST_DATA) / "fuzz-regressions" / reader,
                                fs::path(VELMO_FUZZ_CORPUS) / reader}) {
        if (!fs::is_directory(dir))
            continue;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}
