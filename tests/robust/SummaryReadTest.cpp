#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "FakeUserPort.h"
#include "KeptInputs.h"
#include "TempDir.h"
#include "pdb/DatabaseFile.h"
#include "pdb/DatabaseLayout.h"

namespace fs = std::filesystem;

namespace {
std::vector<std::string> KeptDatabaseInputs() {
    const std::vector<fs::path> files = KeptInputs("database");
    std::vector<std::string> bytes;
    for (const fs::path& file : files)
        bytes.push_back(ReadFileBytes(file.string()));
    return bytes;
}

// Each kept input, cut short at several lengths, and with the category of
// each of its first record-list entries changed: refusals of every kind the
// record list can give, beside the files that are taken.
std::vector<std::string> Variants(const std::string& file) {
    std::vector<std::string> out{file};
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, kHeaderSize - 1, kHeaderSize})
        if (cut < file.size())
            out.push_back(file.substr(0, cut));
    for (std::size_t i = 1; i < 16; ++i)
        out.push_back(file.substr(0, file.size() * i / 16));
    for (std::size_t k = 0; k < 24; ++k) {
        const std::size_t at = kHeaderSize + kEntrySize * k + 4;
        if (at >= file.size())
            break;
        for (unsigned char category : {0, 1, 2, 3, 6}) {
            std::string changed = file;
            changed[at] = static_cast<char>((changed[at] & 0xF0) | category);
            out.push_back(changed);
        }
    }
    return out;
}

TOpenMemory RememberedWidths() {
    TOpenMemory memory;
    for (int i = 0; i < kMaxWidthEntries; ++i)
        memory.StoredWidths[i] = 30 + 7 * i;
    return memory;
}

std::vector<std::pair<std::string, std::string>> BoxesOf(const TFakeUserPort& port) {
    std::vector<std::pair<std::string, std::string>> boxes;
    for (const auto& box : port.Boxes)
        boxes.emplace_back(box.Text, box.Caption);
    return boxes;
}

// The summary read and Open agree on every file: taken or refused, with the
// same boxes, the same remembered widths, and on success the same name,
// date, record count, field names and widths.
TEST(SummaryRead, AgreesWithOpenOnEveryKeptInputAndItsVariants) {
    const std::vector<std::string> inputs = KeptDatabaseInputs();
    ASSERT_FALSE(inputs.empty());
    TTempDir dir;
    const std::string path = dir.File("input.pdb");
    std::set<std::string> outcomes;
    for (std::size_t n = 0; n < inputs.size(); ++n) {
        const std::vector<std::string> variants = Variants(inputs[n]);
        for (std::size_t v = 0; v < variants.size(); ++v) {
            SCOPED_TRACE("input " + std::to_string(n) + " variant " + std::to_string(v));
            WriteFileBytes(path, variants[v]);

            TFakeUserPort openPort;
            TFakeMainHooks openHooks;
            openHooks.Memory = RememberedWidths();
            TDocument doc;
            const bool opened = OpenDatabase(doc, openPort, openHooks, path);

            TFakeUserPort summaryPort;
            TFakeMainHooks summaryHooks;
            summaryHooks.Memory = RememberedWidths();
            TDatabaseSummary summary;
            const bool read = ReadDatabaseSummary(summaryPort, summaryHooks, path, summary);

            ASSERT_EQ(read, opened);
            EXPECT_EQ(BoxesOf(summaryPort), BoxesOf(openPort));
            EXPECT_EQ(summaryPort.BusyDepth, 0);
            EXPECT_EQ(summaryHooks.Memory.StoredWidths, openHooks.Memory.StoredWidths);
            EXPECT_TRUE(summaryHooks.TableOpenCalls.empty());
            outcomes.insert(opened ? "taken" : openPort.LastText());
            if (!opened)
                continue;
            const TCellTable& table = doc.Table;
            EXPECT_EQ(summary.DatabaseName, doc.DatabaseName());
            EXPECT_EQ(summary.DatabaseDate, doc.DatabaseDate());
            EXPECT_EQ(summary.RecordCount, table.RowCount() - 1);
            std::vector<std::string> names;
            std::vector<int> widths;
            for (int j = 1; j < table.ColCount(); ++j) {
                names.push_back(table.Cells(j, 0));
                widths.push_back(table.ColWidths(j));
            }
            EXPECT_EQ(summary.FieldNames, names);
            EXPECT_EQ(summary.ColumnWidths, widths);
        }
    }
    // The comparison means little unless it met files taken and files
    // refused for several reasons.
    EXPECT_TRUE(outcomes.count("taken"));
    EXPECT_TRUE(outcomes.count("It's not a Velmo database!"));
    EXPECT_TRUE(outcomes.count("Error: Number of Records or Fields"));
    EXPECT_TRUE(outcomes.count("Error: Get Record"));
}

// A file that is not there is refused as Open refuses it.
TEST(SummaryRead, MissingFileIsRefusedAsOpenRefusesIt) {
    TTempDir dir;
    const std::string path = dir.File("none.pdb");
    TFakeUserPort openPort, summaryPort;
    TFakeMainHooks openHooks, summaryHooks;
    TDocument doc;
    EXPECT_FALSE(OpenDatabase(doc, openPort, openHooks, path));
    TDatabaseSummary summary;
    EXPECT_FALSE(ReadDatabaseSummary(summaryPort, summaryHooks, path, summary));
    ASSERT_EQ(summaryPort.Boxes.size(), 1u);
    EXPECT_EQ(BoxesOf(summaryPort), BoxesOf(openPort));
}
} // namespace
