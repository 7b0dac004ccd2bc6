/*
 * Checks the editor's own text export: the bytes of its comma, semicolon and tab types, the backup
 * of a file it replaces, what happens to the document, and the proposals of the Export dialog.
 * Tests make a modified document with a known path, export it into a temporary folder and look at
 * the files and the document afterwards. A successful export changes the document's file name and
 * clears its modified mark; a failed one must leave both, and the former file, untouched. The last
 * test runs the standard csv and JSON Lines writers as well.
 */
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <signal.h>
#include <sys/resource.h>

#include "FakeUserPort.h"
#include "TempDir.h"
#include "textio/JsonLines.h"
#include "textio/TextExchange.h"

namespace {
namespace fs = std::filesystem;
using namespace std::string_literals;

// A document holding the given rows (field names first), as an import or
// the reader would leave it.
TDocument MakeDocument(const std::vector<std::vector<std::string>>& rows) {
    TDocument doc;
    // The first row fixes the number of columns, so there must be at least one row and none may be
    // longer than the first. The extra column is column 0, for the record numbers.
    doc.Table.SetColCount(static_cast<int>(rows[0].size()) + 1);
    doc.Table.SetRowCount(static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            doc.Table.SetCell(static_cast<int>(c) + 1, static_cast<int>(r), rows[r][c]);
    WriteRecordNumbers(doc.Table);
    // Values the tests can tell from the result of an export: a full path that becomes a bare
    // name, and a modified mark that is cleared on success and kept on failure.
    doc.SetDatabaseName("Phones");
    doc.SetFileName("/db/club.pdb");
    doc.SetModified(true);
    return doc;
}

const std::vector<std::vector<std::string>> kPhones = {
    {"Name", "Phone"}, {"Ann", "123"}, {"Bob", "456"}};

class ExportTest : public ::testing::Test {
protected:
    TTempDir Dir;
    TFakeUserPort Port;
};

// Types 1 and 2 put every cell in quotes, empty ones too, and type 3 none. Quotes inside a cell
// are not doubled, and line breaks and zero bytes go out unchanged. The expected text with a zero
// byte needs the s suffix, as a plain literal would end at that byte when made into a string.
TEST_F(ExportTest, WritesOneLinePerRowInTheChosenType) {
    struct TCase {
        const char* What;
        std::vector<std::vector<std::string>> Rows;
        int Type;
        std::string Bytes;
    };
    const TCase cases[] = {
        {"comma", kPhones, 1, "\"Name\",\"Phone\"\r\n\"Ann\",\"123\"\r\n\"Bob\",\"456\"\r\n"},
        {"semicolon", kPhones, 2, "\"Name\";\"Phone\"\r\n\"Ann\";\"123\"\r\n\"Bob\";\"456\"\r\n"},
        {"tab", kPhones, 3, "Name\tPhone\r\nAnn\t123\r\nBob\t456\r\n"},
        {"one field", {{"Name"}, {"Ann"}}, 1, "\"Name\"\r\n\"Ann\"\r\n"},
        {"empty cells, comma",
         {{"", "", ""}, {"", "x", ""}},
         1,
         "\"\",\"\",\"\"\r\n\"\",\"x\",\"\"\r\n"},
        {"empty cells, tab", {{"", "", ""}, {"", "", ""}}, 3, "\t\t\r\n\t\t\r\n"},
        {"bytes as they stand",
         {{"a\"b", "c,d"}, {"M\xFCller\r\n", std::string("\0z", 2)}},
         1,
         "\"a\"b\",\"c,d\"\r\n\"M\xFC"
         "ller\r\n\",\"\0z\"\r\n"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TDocument doc = MakeDocument(c.Rows);
        const std::string path = Dir.File("out.csv");
        ASSERT_TRUE(ExportTextFile(doc, Port, path, c.Type));
        EXPECT_EQ(ReadFileBytes(path), c.Bytes);
    }
    EXPECT_TRUE(Port.Boxes.empty());
}

TEST_F(ExportTest, AfterwardsFileNameIsTheBareNameAndNothingElseChanges) {
    TDocument doc = MakeDocument(kPhones);
    // Moves the selection to a place of its own, so that a reset by the export would show.
    doc.Table.SetCol(2);
    doc.Table.SetRow(2);
    ASSERT_TRUE(ExportTextFile(doc, Port, Dir.File("club.csv"), 1));
    EXPECT_EQ(doc.FileName(), "club.csv");
    EXPECT_FALSE(doc.Modified());
    EXPECT_EQ(doc.DatabaseName(), "Phones");
    EXPECT_EQ(doc.Table.Cells(1, 1), "Ann");
    EXPECT_EQ(doc.Table.Cells(0, 2), "0002");
    EXPECT_EQ(doc.Table.Col(), 2);
    EXPECT_EQ(doc.Table.Row(), 2);
}

// The backup name replaces what follows the last dot, or adds an ending if there is no dot:
// "v1.0.list" as type 2 becomes "v1.0.cs_". Types 1, 2 and 3 use CS_, cs_ and TX_, so upper and
// lower case matter here.
TEST_F(ExportTest, KeepsTheFormerFileUnderTheBackupName) {
    struct TCase {
        const char* Name;
        int Type;
        const char* Backup;
    };
    const TCase cases[] = {
        {"data.csv", 1, "data.CS_"}, {"data.csv", 2, "data.cs_"},
        {"data.txt", 3, "data.TX_"}, {"data.txt", 1, "data.CS_"}, // the type decides, not the name
        {"data", 1, "data.CS_"},     {"v1.0.list", 2, "v1.0.cs_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " as type " + std::to_string(c.Type));
        // A folder for each case, because the count at the end expects exactly two entries, the
        // new file and its backup.
        TTempDir dir;
        const std::string path = dir.File(c.Name);
        WriteFileBytes(path, "former");
        // An earlier backup under the same name, which the former file has to replace.
        WriteFileBytes(dir.File(c.Backup), "older");
        TDocument doc = MakeDocument(kPhones);
        ASSERT_TRUE(ExportTextFile(doc, Port, path, c.Type));
        EXPECT_EQ(ReadFileBytes(dir.File(c.Backup)), "former");
        EXPECT_NE(ReadFileBytes(path), "former");
        // Nothing else is left behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
    }

    // No former file: an old backup goes, and no new one appears.
    WriteFileBytes(Dir.File("new.CS_"), "older");
    TDocument doc = MakeDocument(kPhones);
    ASSERT_TRUE(ExportTextFile(doc, Port, Dir.File("new.csv"), 1));
    EXPECT_FALSE(fs::exists(Dir.File("new.CS_")));

    // The chosen name is the backup name itself: written, not lost.
    WriteFileBytes(Dir.File("same.CS_"), "former");
    // For type 1 the backup of same.CS_ would be same.CS_ itself. The new text must end up there,
    // not the former content.
    ASSERT_TRUE(ExportTextFile(doc, Port, Dir.File("same.CS_"), 1));
    EXPECT_EQ(ReadFileBytes(Dir.File("same.CS_")).substr(0, 6), "\"Name\"");
}

// The ASSERT leaves only this function, not the calling test, but that is enough to keep the lines
// below from reading a box that is not there.
void ExpectSaveError(const TFakeUserPort& port) {
    ASSERT_EQ(port.Boxes.size(), 1u);
    EXPECT_EQ(port.Boxes[0].Text, "There was an error in saving the file. This may be caused by an "
                                  "invalid filename or a full or write protected disk.");
    EXPECT_EQ(port.Boxes[0].Caption, "Error");
    EXPECT_EQ(port.Boxes[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(port.Boxes[0].Buttons, TMsgButtons::Ok);
}

TEST_F(ExportTest, FileThatCannotBeCreatedIsASaveError) {
    TDocument doc = MakeDocument(kPhones);
    EXPECT_FALSE(ExportTextFile(doc, Port, Dir.File("no such folder/data.csv"), 1));
    ExpectSaveError(Port);
    // A failed export must not make the document look saved: the mark and the full path stay.
    EXPECT_TRUE(doc.Modified());
    EXPECT_EQ(doc.FileName(), "/db/club.pdb");
}

// A disk that fills up half way: the former file stays as it was, under its
// own name, and no backup or partial file appears.
TEST_F(ExportTest, FailedWriteLeavesTheFormerFileInPlace) {
    const std::string path = Dir.File("data.csv");
    WriteFileBytes(path, "former");
    WriteFileBytes(Dir.File("data.CS_"), "older");
    // Each row comes to 241 bytes as type 1, so the whole file would be 48,200 bytes, far over the
    // limit of 4096 set below. The write therefore fails part way through.
    std::vector<std::vector<std::string>> rows(200, std::vector<std::string>(20, "some text"));
    TDocument doc = MakeDocument(rows);

    // By default this signal ends the process when a write passes the size limit. Ignored, it lets
    // the write fail with an error the exporter can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool ok = ExportTextFile(doc, Port, path, 1);
    // The limit holds for the whole process, so it is lifted before any check runs. The result is
    // kept in a variable for the same reason.
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_FALSE(ok);
    ExpectSaveError(Port);
    EXPECT_EQ(ReadFileBytes(path), "former");
    EXPECT_EQ(ReadFileBytes(Dir.File("data.CS_")), "older");
    // Just the former file and the older backup, so no temporary file is left either.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path()), fs::directory_iterator()), 2);
    EXPECT_TRUE(doc.Modified());
    EXPECT_EQ(doc.FileName(), "/db/club.pdb");
}

TEST_F(ExportTest, CommandProposesTheNameAndKeepsTheChosenType) {
    TDocument doc = MakeDocument(kPhones);
    TTextDialogState state;
    // No answer has been queued, which the fake dialog treats as a cancel. The request is recorded
    // all the same and can be examined.
    ExportText(doc, Port, state); // cancelled
    ASSERT_EQ(Port.Dialogs.size(), 1u);
    const auto& request = Port.Dialogs[0].Request;
    EXPECT_TRUE(Port.Dialogs[0].Save);
    EXPECT_EQ(request.Title, "Export database");
    EXPECT_EQ(request.Filter, "Comma Separator (*.CSV)|*.CSV|Semicolon Separator (*.csv)|*.csv|"
                              "Tab Separator (*.TXT)|*.TXT|CSV, UTF-8 (*.csv)|*.csv|"
                              "Tab-separated, UTF-8 (*.tsv *.tab *.txt)|*.tsv;*.tab;*.txt");
    // The proposal is the document's path without its extension, so that the chosen type can
    // supply its own.
    EXPECT_EQ(request.FileName, "/db/club");
    EXPECT_EQ(request.FilterIndex, 1);
    EXPECT_EQ(request.DefaultExt, "CSV");
    EXPECT_TRUE(request.OverwritePrompt);
    EXPECT_TRUE(doc.Modified());

    const std::string path = Dir.File("club.txt");
    Port.DialogAnswers = {TFileDialogAnswer{path, 3}};
    ExportText(doc, Port, state);
    EXPECT_EQ(ReadFileBytes(path), "Name\tPhone\r\nAnn\t123\r\nBob\t456\r\n");
    EXPECT_EQ(doc.FileName(), "club.txt");
    EXPECT_FALSE(doc.Modified());
    EXPECT_EQ(state.FilterIndex, 3);

    // Cancelled again, but the dialog shows what the export before it left behind: the bare name
    // without its extension, and type 3 with the matching default extension.
    ExportText(doc, Port, state);
    ASSERT_EQ(Port.Dialogs.size(), 3u);
    EXPECT_EQ(Port.Dialogs[2].Request.FileName, "club");
    EXPECT_EQ(Port.Dialogs[2].Request.FilterIndex, 3);
    EXPECT_EQ(Port.Dialogs[2].Request.DefaultExt, "TXT");

    // A document without a file name gets an empty proposal.
    doc.SetFileName(std::string());
    ExportText(doc, Port, state);
    EXPECT_EQ(Port.Dialogs.back().Request.FileName, "");
}

TEST_F(ExportTest, ExportThenImportGivesTheSameTable) {
    // Texts without quotes, separators or line breaks.
    std::mt19937 rng(11);
    const std::string alphabet = "abcXYZ 019.-_\xE4\xF6\xFC\xDF";
    auto text = [&] {
        // Lengths run from 0 to 11, so empty cells occur too.
        std::string s(rng() % 12, ' ');
        for (char& ch : s)
            ch = alphabet[rng() % alphabet.size()];
        return s;
    };
    std::vector<std::vector<std::string>> rows(40, std::vector<std::string>(7));
    for (auto& row : rows)
        for (auto& cell : row)
            cell = text();
    // Import and export number these three types alike, so one number serves both calls. The file
    // ends in .txt each time, and the type passed in decides the format.
    for (int type = 1; type <= 3; ++type) {
        SCOPED_TRACE(type);
        TDocument doc = MakeDocument(rows);
        const std::string path = Dir.File("round" + std::to_string(type) + ".txt");
        ASSERT_TRUE(ExportTextFile(doc, Port, path, type));
        TDocument back;
        TFakeMainHooks hooks;
        ASSERT_TRUE(ImportTextFile(back, Port, hooks, path, type));
        EXPECT_TRUE(Port.Boxes.empty()) << Port.LastText();
        // Both sizes must match before the loops, which index the imported table by the counts of
        // the original.
        ASSERT_EQ(back.Table.ColCount(), doc.Table.ColCount());
        ASSERT_EQ(back.Table.RowCount(), doc.Table.RowCount());
        for (int r = 0; r < doc.Table.RowCount(); ++r)
            for (int c = 0; c < doc.Table.ColCount(); ++c)
                ASSERT_EQ(back.Table.Cells(c, r), doc.Table.Cells(c, r)) << c << "," << r;
    }
}
// A cell far beyond what one typed (a paste may bring it) is written whole by
// every writer, even where its encoded form outgrows the writers' buffer.
TEST_F(ExportTest, CellLargerThanTheWriteBufferIsWrittenWhole) {
    const std::string big(40000, '\xE9'); // 120,000 bytes as escaped JSON, 80,000 as UTF-8
    // Built by hand and not with the program's own conversion, so the expected text does not
    // depend on the code under test.
    const std::string bigUtf8 = [&] {
        std::string s;
        for (size_t i = 0; i < big.size(); ++i)
            s += "\xC3\xA9";
        return s;
    }();
    TDocument doc = MakeDocument({{"Name", "Note"}, {"Ann", big}, {"Bob", "x"}});
    struct TCase {
        const char* What;
        // The writers take different arguments. Wrapping each call lets one loop run them all on
        // the same document, which the lambdas hold by reference.
        std::function<bool(const std::string&)> Export;
        std::string Expected;
    };
    const TCase cases[] = {
        {"comma, UTF-8",
         [&](const std::string& path) {
             // Type 1 with UTF-8 asked for keeps its quotes around every cell and its CR LF; only
             // the encoding differs from the usual export.
             return ExportTextFile(doc, Port, path, 1, TTextEncoding::Utf8);
         },
         "\"Name\",\"Note\"\r\n\"Ann\",\"" + bigUtf8 + "\"\r\n\"Bob\",\"x\"\r\n"},
        {"csv, UTF-8",
         [&](const std::string& path) {
             return ExportStandardText(doc, Port, path, StandardTextDefaults(','));
         },
         "Name,Note\nAnn," + bigUtf8 + "\nBob,x\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string path = Dir.File("big.txt");
        ASSERT_TRUE(c.Export(path)) << Port.LastText();
        EXPECT_EQ(ReadFileBytes(path), c.Expected);
    }
    const std::string json = Dir.File("big.jsonl");
    ASSERT_TRUE(ExportJsonLines(doc, Port, json));
    const std::string bytes = ReadFileBytes(json);
    EXPECT_NE(bytes.find("\"Note\":\"" + bigUtf8 + "\"}\n"), std::string::npos);
    // The last record is 26 bytes long with its LF. Finding it at the very end shows that writing
    // went on correctly after the large cell.
    EXPECT_EQ(bytes.substr(bytes.size() - 26), "{\"Name\":\"Bob\",\"Note\":\"x\"}\n");
}
} // namespace
