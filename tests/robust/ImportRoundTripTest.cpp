#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "FakeUserPort.h"
#include "TempDir.h"
#include "pdb/DatabaseFile.h"
#include "textio/TextExchange.h"

namespace fs = std::filesystem;

namespace {

// Every input the fuzzers keep, of any reader: any bytes may be imported.
std::vector<fs::path> CorpusFiles() {
    std::vector<fs::path> files;
    for (const fs::path& root :
         {fs::path(VELMO_FUZZ_CORPUS), fs::path(VELMO_TEST_DATA) / "fuzz-regressions"})
        for (const auto& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file())
                files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string WithoutZeros(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
}

// What an import writes, Open reads: the same records, and the fields up to
// the last one with a name (a database file keeps no unnamed fields at its
// end), with the texts as the file holds them (no zero bytes).
TEST(ImportRoundTrip, OpenReadsWhatEveryImportOfTheCorpusWrites) {
    TTempDir dir;
    const std::vector<fs::path> files = CorpusFiles();
    ASSERT_GT(files.size(), 5u);
    for (const fs::path& file : files) {
        for (int type = 1; type <= ImportFileTypeCount; ++type) {
            SCOPED_TRACE(file.string() + " as type " + std::to_string(type));
            TDocument imported;
            TFakeUserPort port; // goes on at the format question
            TFakeMainHooks hooks;
            ASSERT_TRUE(ImportTextFile(imported, port, hooks, file.string(), type))
                << port.LastText();
            const std::string pdb = dir.File("round.pdb");
            ASSERT_TRUE(SaveDatabase(imported, port, pdb)) << port.LastText();

            TDocument read;
            TFakeUserPort openPort;
            ASSERT_TRUE(OpenDatabase(read, openPort, hooks, pdb)) << openPort.LastText();
            const TCellTable& a = imported.Table;
            const TCellTable& b = read.Table;
            int named = a.ColCount() - 1;
            while (named > 0 && WithoutZeros(a.Cells(named, 0)).empty())
                --named;
            ASSERT_EQ(b.ColCount(), named + 1);
            ASSERT_EQ(b.RowCount(), a.RowCount());
            for (int r = 0; r < a.RowCount(); ++r)
                for (int c = 1; c <= named; ++c)
                    ASSERT_EQ(b.Cells(c, r), WithoutZeros(a.Cells(c, r))) << c << ", " << r;
        }
    }
}

} // namespace
