#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ReaderChecks.h"
#include "TempDir.h"

namespace fs = std::filesystem;

void PrintTo(const TReaderCheck& check, std::ostream* os) {
    *os << check.Name;
}

namespace {
// The inputs of one reader: what the fuzzers once found
// (tests/data/fuzz-regressions/<reader>/) and the seed corpus.
std::vector<fs::path> Inputs(const std::string& reader) {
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

class ReaderRegression : public ::testing::TestWithParam<TReaderCheck> {};

TEST_P(ReaderRegression, EveryKeptInputPassesItsCheck) {
    const TReaderCheck& check = GetParam();
    const std::vector<fs::path> files = Inputs(check.Name);
    ASSERT_FALSE(files.empty()) << "no inputs for " << check.Name;
    for (const fs::path& file : files) {
        const std::string bytes = ReadFileBytes(file.string());
        EXPECT_EQ(check.Check(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
                  "")
            << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderRegression,
                         ::testing::ValuesIn(ReaderChecks, ReaderChecks + ReaderCheckCount),
                         [](const auto& info) { return std::string(info.param.Name); });
} // namespace
