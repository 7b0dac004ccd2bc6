/*
 * Runs each reader's check over the inputs kept under that reader's name, one parameterized test
 * per table entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "KeptInputs.h"
#include "ReaderChecks.h"
#include "TempDir.h"

namespace fs = std::filesystem;

// Stays outside the unnamed namespace so that GoogleTest finds it by argument-dependent lookup.
void PrintTo(const TReaderCheck& check, std::ostream* os) {
    *os << check.Name;
}

namespace {
class ReaderRegression : public ::testing::TestWithParam<TReaderCheck> {};

TEST_P(ReaderRegression, EveryKeptInputPassesItsCheck) {
    const TReaderCheck& check = GetParam();
    const std::vector<fs::path> files = KeptInputs(check.Name);
    // KeptInputs skips absent folders, so a wrong name would otherwise pass with nothing checked.
    ASSERT_FALSE(files.empty()) << "no inputs for " << check.Name;
    for (const fs::path& file : files) {
        const std::string bytes = ReadFileBytes(file.string());
        // An empty result means a pass; EXPECT lets the remaining files run after a failure.
        EXPECT_EQ(check.Check(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
                  "")
            << file;
    }
}

// Names must be unique and alphanumeric, as they become test name suffixes.
INSTANTIATE_TEST_SUITE_P(Readers, ReaderRegression,
                         ::testing::ValuesIn(ReaderChecks, ReaderChecks + ReaderCheckCount),
                         [](const auto& info) { return std::string(info.param.Name); });
} // namespace
