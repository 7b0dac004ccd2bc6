/*
 * Checks standard csv and tsv in both directions, first through the import and export functions,
 * then by opening a file by name, then through the editor's dialogs. Options decide separator,
 * encoding, header, comments and line ends; the tests start from the defaults for a separator and
 * change single settings. Expected tables are rows of strings with the field names first. What a
 * table cannot hold is either counted in the report or, under the strict option, refused with the
 * former table kept.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "FakeUserPort.h"
#include "TableSupport.h"
#include "TempDir.h"
#include "pdb/DatabaseFile.h"
#include "textio/OpenNamedFile.h"
#include "textio/TextExchange.h"

// The standard csv and tsv types, in and out.

namespace {
using TRows = std::vector<std::vector<std::string>>;

// Starts at column 1, since column 0 belongs to the record numbers. Row 0, the field names, is
// included, so the result compares directly with the rows an export was given.
TRows Contents(const TCellTable& t) {
    TRows rows;
    for (int r = 0; r < t.RowCount(); ++r) {
        rows.emplace_back();
        for (int c = 1; c < t.ColCount(); ++c)
            rows.back().push_back(t.Cells(c, r));
    }
    return rows;
}

// Doc is the target of every Import in a test and keeps its content from one call to the next. The
// strict check relies on this to compare the table before and after a refusal.
class StandardTextTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = Dir.File(name);
        WriteFileBytes(path, bytes);
        return path;
    }
    // Imports bytes; false when refused.
    bool Import(const std::string& bytes, const TStandardTextOptions& options,
                TImportReport& report) {
        // The file is called in.csv whatever the separator, so the reading is governed by the
        // options passed in.
        return ImportStandardText(Doc, Port, Hooks, Write("in.csv", bytes), options, report);
    }
    // Builds its own document and leaves Doc alone, so a test can export rows and then import them
    // into Doc for comparison.
    std::string Export(const TRows& rows, const TStandardTextOptions& options) {
        TDocument doc = MakeDocument(rows);
        const std::string path = Dir.File("out.csv");
        EXPECT_TRUE(ExportStandardText(doc, Port, path, options)) << Port.LastText();
        return ReadFileBytes(path);
    }

    TTempDir Dir;
    TDocument Doc;
    TFakeUserPort Port;
    TFakeMainHooks Hooks;
};

TStandardTextOptions Csv() {
    return StandardTextDefaults(',');
}
// Takes a plain function pointer, which only a lambda without captures converts to. The change is
// made to a fresh copy of the comma defaults, so no case affects another.
TStandardTextOptions With(void (*change)(TStandardTextOptions&)) {
    TStandardTextOptions o = Csv();
    change(o);
    return o;
}

TEST_F(StandardTextTest, ImportReadsWhatOtherProgramsWrite) {
    // A quote opens a quoted cell only at the cell's start: "x"y reads as xy, while x"y keeps its
    // quote. A quoted cell that never closes takes the rest of the file, its last LF included. The
    // byte-order mark stands in a literal of its own because a hex escape swallows any hex digit
    // after it, and the a or C that follows is one.
    const struct {
        const char* What;
        std::string Bytes;
        TStandardTextOptions Options;
        TRows Table;
    } cases[] = {
        {"LF", "a,b\n1,2\n", Csv(), {{"a", "b"}, {"1", "2"}}},
        {"CR LF", "a,b\r\n1,2\r\n", Csv(), {{"a", "b"}, {"1", "2"}}},
        {"CR", "a,b\r1,2", Csv(), {{"a", "b"}, {"1", "2"}}},
        {"doubled quotes", "a\n\"say \"\"hi\"\"\"\n", Csv(), {{"a"}, {"say \"hi\""}}},
        {"separator and line breaks inside quotes",
         "a,b\n\"x,y\",\"two\r\nlines\nand\rmore\"\n",
         Csv(),
         {{"a", "b"}, {"x,y", "two\r\nlines\nand\rmore"}}},
        {"text after a closing quote stays", "a\n\"x\"y\n", Csv(), {{"a"}, {"xy"}}},
        {"a bare quote inside a cell is text", "a\nx\"y\n", Csv(), {{"a"}, {"x\"y"}}},
        {"quote never closed: the rest of the file",
         "a,b\n1,\"2\n3\n",
         Csv(),
         {{"a", "b"}, {"1", "2\n3\n"}}},
        {"short rows filled",
         "a,b,c\n1\n1,2\n",
         Csv(),
         {{"a", "b", "c"}, {"1", "", ""}, {"1", "2", ""}}},
        {"longer rows add named fields",
         "a\n1,2,3\n",
         Csv(),
         {{"a", "Field 2", "Field 3"}, {"1", "2", "3"}}},
        {"empty lines skipped", "\n\na,b\n\r\n1,2\n\n\r\n", Csv(), {{"a", "b"}, {"1", "2"}}},
        {"a line of separators is a record", "a,b\n,\n", Csv(), {{"a", "b"}, {"", ""}}},
        {"byte-order mark skipped",
         "\xEF\xBB\xBF"
         "a,b\n1,2\n",
         Csv(),
         {{"a", "b"}, {"1", "2"}}},
        {"UTF-8 becomes code page 1252",
         "Caf\xC3\xA9,\xE2\x82\xAC\n1,2\n",
         Csv(),
         {{"Caf\xE9", "\x80"}, {"1", "2"}}},
        {"cp1252 taken as it is, its mark skipped",
         "\xEF\xBB\xBF"
         "Caf\xE9\n\x80\n",
         With([](TStandardTextOptions& o) { o.Utf8 = false; }),
         {{"Caf\xE9"}, {"\x80"}}},
        {"comment lines skipped",
         "# made by ps\na,b\n#1,2\n3,4\n",
         With([](TStandardTextOptions& o) { o.Comment = '#'; }),
         {{"a", "b"}, {"3", "4"}}},
        {"without comment option a # line is data", "a\n#x\n", Csv(), {{"a"}, {"#x"}}},
        {"no header",
         "1,2\n3,4\n",
         With([](TStandardTextOptions& o) { o.Header = false; }),
         {{"Field 1", "Field 2"}, {"1", "2"}, {"3", "4"}}},
        {"any one-byte separator",
         "a:b\n\"1:x\":2\n",
         With([](TStandardTextOptions& o) { o.Separator = ':'; }),
         {{"a", "b"}, {"1:x", "2"}}},
        {"tab", "a\tb\n\"1\t2\"\t3\n", StandardTextDefaults('\t'), {{"a", "b"}, {"1\t2", "3"}}},
        {"names only: one empty record", "a,b\n", Csv(), {{"a", "b"}, {"", ""}}},
        {"empty file", "", Csv(), {{"Field 1"}, {""}}},
    };
    // Each import goes into the same Doc, so every case after the first also shows that the former
    // table is fully replaced.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TImportReport report;
        ASSERT_TRUE(Import(c.Bytes, c.Options, report)) << report.Refusal;
        EXPECT_EQ(Contents(Doc.Table), c.Table);
        // Filling short rows, adding fields for longer ones and skipping empty or comment lines do
        // not count as losses.
        EXPECT_TRUE(ImportLosses(report).empty());
        EXPECT_TRUE(Port.Boxes.empty());
        EXPECT_FALSE(Doc.Modified());
    }
}

TEST_F(StandardTextTest, WhatDoesNotFitIsCountedOrRefused) {
    std::string many = "a,b\n";
    // 5127 numbered records are 127 more than the 5000 that fit.
    for (int r = 1; r <= 5127; ++r)
        many += std::to_string(r) + ",x\n";
    std::string wide;
    // The header names 23 fields, the next line has one cell, and the line of 30 commas has 31.
    // That makes 31 fields, 11 past the limit. The loss lists ten of them, n21 to n23 by name and
    // Field 24 to Field 30 by number, and "..." stands for the last.
    for (int f = 1; f <= 23; ++f)
        wide += (f > 1 ? "," : "") + std::string("n") + std::to_string(f);
    wide += "\n1\n" + std::string(30, ',') + "\n";
    // The texts of 250 and 300 characters are cut, the second one inside quotes. The 199
    // characters in the next record fit exactly and must not be counted.
    const std::string longText = "a,b\n" + std::string(250, 'x') + ",\"" + std::string(300, 'y') +
                                 "\"\n" + std::string(199, 'z') + ",1\n";
    const struct {
        const char* What;
        std::string Bytes;
        std::vector<std::string> Losses;
        // Both counts include what is not data: the row of names and the column of record numbers.
        // So 5000 records give 5001 rows, and 20 fields give 21 columns.
        int Rows, Cols;
    } cases[] = {
        {"records", many, {"127 records after the 5000th left out"}, 5001, 3},
        {"fields",
         wide,
         {"11 fields after the 20th left out: n21, n22, n23, Field 24, Field 25, Field 26, "
          "Field 27, Field 28, Field 29, Field 30, ..."},
         3,
         21},
        {"texts", longText, {"2 texts cut to 199 characters"}, 3, 3},
        {"characters",
         "a\n\xE2\x86\x92\xC5\x81\n",
         {"2 characters that code page 1252 cannot hold became \"?\""},
         2,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TImportReport report;
        ASSERT_TRUE(Import(c.Bytes, Csv(), report)) << report.Refusal;
        EXPECT_EQ(ImportLosses(report), c.Losses);
        EXPECT_EQ(Doc.Table.RowCount(), c.Rows);
        EXPECT_EQ(Doc.Table.ColCount(), c.Cols);
        // Only here is the content checked, to show that a cut keeps the first 199 characters and
        // leaves the neighbouring cell whole.
        if (std::string(c.What) == "texts") {
            EXPECT_EQ(Contents(Doc.Table)[1],
                      (std::vector<std::string>{std::string(199, 'x'), std::string(199, 'y')}));
        }

        // Strict: refused, and the table is the one before.
        const TRows before = Contents(Doc.Table);
        // A second report, so that nothing counted by the import above can appear in the strict
        // one.
        TImportReport strict;
        EXPECT_FALSE(
            Import(c.Bytes, With([](TStandardTextOptions& o) { o.Strict = true; }), strict));
        // The strict refusal uses the wording of the first loss, so the two messages have to
        // change together.
        EXPECT_EQ(strict.Refusal, c.Losses[0] + " (--strict); nothing was written");
        EXPECT_EQ(Contents(Doc.Table), before);
    }

    // A byte that is not UTF-8 refuses the file even without the strict option, unlike a valid
    // character that merely has no place in code page 1252.
    TImportReport bad;
    EXPECT_FALSE(Import("a\nM\xFC\n", Csv(), bad));
    EXPECT_EQ(bad.Refusal,
              "not valid UTF-8 (line 2); --encoding cp1252 reads it as code page 1252");
}

TEST_F(StandardTextTest, ExportQuotesOnlyWhereNeeded) {
    // Between them these cells hold each thing that calls for quotes: a quote, the separator, LF
    // and a lone CR. The comma in "a,b" needs them in csv but not in tsv.
    const TRows rows = {
        {"Name", "Note"}, {"Ann", "say \"hi\""}, {"a,b", "two\nlines"}, {"", "x\ry"}};
    // An empty cell normally goes out as nothing. The exception is a record of one empty cell: its
    // line would be empty, and the import skips empty lines, so the record would be lost.
    const struct {
        const char* What;
        TRows Rows;
        TStandardTextOptions Options;
        std::string Bytes;
    } cases[] = {
        {"csv", rows, Csv(),
         "Name,Note\nAnn,\"say \"\"hi\"\"\"\n\"a,b\",\"two\nlines\"\n,\"x\ry\"\n"},
        {"tsv: a comma needs no quotes", rows, StandardTextDefaults('\t'),
         "Name\tNote\nAnn\t\"say \"\"hi\"\"\"\na,b\t\"two\nlines\"\n\t\"x\ry\"\n"},
        {"CR LF, no header",
         {{"a", "b"}, {"1", "2"}},
         With([](TStandardTextOptions& o) {
             o.CrLf = true;
             o.Header = false;
         }),
         "1,2\r\n"},
        {"fields in the order given",
         {{"a", "b", "c"}, {"1", "2", "3"}},
         With([](TStandardTextOptions& o) {
             // Field numbers count from 1, and their order is the order of the output: 3 and 1
             // write c before a and leave b out.
             o.Fields = {3, 1};
         }),
         "c,a\n3,1\n"},
        {"one empty cell is quoted, so the line is not empty", {{"a"}, {""}}, Csv(), "a\n\"\"\n"},
        {"UTF-8 with mark",
         {{"Caf\xE9"}, {"\x80"}},
         With([](TStandardTextOptions& o) { o.Bom = true; }),
         "\xEF\xBB\xBF"
         "Caf\xC3\xA9\n\xE2\x82\xAC\n"},
        {"code page 1252",
         {{"Caf\xE9"}, {"\x80"}},
         With([](TStandardTextOptions& o) { o.Utf8 = false; }),
         "Caf\xE9\n\x80\n"},
        {"another separator",
         {{"a:b", "c"}, {"1", "2"}},
         With([](TStandardTextOptions& o) { o.Separator = ':'; }),
         "\"a:b\":c\n1:2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(Export(c.Rows, c.Options), c.Bytes);
    }
    // A field the table lacks is refused before anything is written.
    TDocument doc = MakeDocument(rows);
    // The table has two fields, so number 3 does not exist. No file may be created at all, not
    // even an empty one.
    EXPECT_FALSE(ExportStandardText(doc, Port, Dir.File("none.csv"),
                                    With([](TStandardTextOptions& o) { o.Fields = {3}; })));
    EXPECT_FALSE(std::filesystem::exists(Dir.File("none.csv")));
}

// Every byte 0x20..0xFF, quotes, separators, CR and LF inside cells come
// back as they went, in both types and both encodings.
TEST_F(StandardTextTest, ExportThenImportGivesTheTableBack) {
    std::vector<std::string> cells = {"a,b", "tab\there", "say \"hi\"",
                                      "\"",  "lf\nonly",  "two\r\nlines\r",
                                      "",    " padded ",  "#not a comment"};
    std::string piece;
    for (int b = 0x20; b <= 0xFF; ++b) {
        piece.push_back(static_cast<char>(b));
        // The 224 byte values make five pieces of 40 and a last one of 24, which only the test for
        // 0xFF adds to the list. With the nine texts above that is 15 cells, or five full records.
        if (piece.size() == 40 || b == 0xFF) {
            cells.push_back(piece);
            piece.clear();
        }
    }
    TRows rows = {{"Name", "Caf\xE9", "\"q\""}};
    for (std::size_t i = 0; i < cells.size(); i += 3) {
        rows.emplace_back();
        for (std::size_t j = i; j < i + 3; ++j)
            rows.back().push_back(j < cells.size() ? cells[j] : "");
    }
    // Twelve combinations of separator, encoding and line end. Line breaks inside cells have to
    // stay as they are whichever line end separates the records.
    for (char separator : {',', '\t', ';'})
        for (bool utf8 : {true, false})
            for (bool crlf : {false, true}) {
                SCOPED_TRACE(std::string(1, separator) + (utf8 ? " utf-8" : " cp1252") +
                             (crlf ? " crlf" : " lf"));
                TStandardTextOptions o = StandardTextDefaults(separator);
                o.Utf8 = utf8;
                o.CrLf = crlf;
                const std::string bytes = Export(rows, o);
                TImportReport report;
                // Read with the options it was written with, because in this call separator and
                // encoding come from the options.
                ASSERT_TRUE(Import(bytes, o, report)) << report.Refusal;
                EXPECT_EQ(Contents(Doc.Table), rows);
                EXPECT_TRUE(ImportLosses(report).empty());
            }
}

// What the editor's own Export writes keeps the editor's reading when
// opened by name; other programs' text is read as standard text, whatever
// the file's name.
TEST_F(StandardTextTest, OpeningByNameTellsTheEditorsExportFromOtherText) {
    // The name alone does not settle the reading: a.csv may hold commas or semicolons, UTF-8 or
    // code page 1252, and a.txt may have CR LF or LF. The last case opens bytes that are not
    // UTF-8, which the import with csv defaults refuses.
    const struct {
        const char* What;
        std::string Name, Bytes;
        TRows Table;
    } cases[] = {
        {"editor's comma export",
         "a.csv",
         "\"Name\",\"Note\"\r\n\"Ann\",\"x\"\r\n",
         {{"Name", "Note"}, {"Ann", "x"}}},
        // A cell holding a quote comes back as the editor's type reads it.
        {"editor's comma export of a quote",
         "a.csv",
         "\"Name\",\"Note\"\r\n\"Ann\",\"x\"y\"\r\n",
         {{"Name", "Note"}, {"Ann", "xy\""}}},
        {"editor's semicolon export, code page 1252",
         "a.csv",
         "\"Name\";\"Caf\xE9\"\r\n\"Ann\";\"1\"\r\n",
         {{"Name", "Caf\xE9"}, {"Ann", "1"}}},
        {"editor's tab export",
         "a.txt",
         "Name\tNote\r\nAnn\tx\r\n",
         {{"Name", "Note"}, {"Ann", "x"}}},
        {"a .tab file of tabs", "a.tab", "Name\tNote\nAnn\t1\n", {{"Name", "Note"}, {"Ann", "1"}}},
        {"LF only", "a.csv", "Name,Note\nAnn,\"x\"\"y\"\n", {{"Name", "Note"}, {"Ann", "x\"y"}}},
        // As spreadsheets on Windows write it: doubled quotes are quotes,
        // a quoted line break stays in its cell.
        {"Windows spreadsheet",
         "a.csv",
         "Name,Note,City\r\n\"He said \"\"hi\"\", then left\",\"two\r\nlines\",Oslo\r\n",
         {{"Name", "Note", "City"}, {"He said \"hi\", then left", "two\r\nlines", "Oslo"}}},
        {"CR LF with UTF-8",
         "a.csv",
         "Name,Caf\xC3\xA9\r\nAnn,1\r\n",
         {{"Name", "Caf\xE9"}, {"Ann", "1"}}},
        {"semicolons", "a.csv", "Name;Note\nAnn;1\n", {{"Name", "Note"}, {"Ann", "1"}}},
        {"tsv name", "a.tsv", "Name\tNote\nAnn\t1\n", {{"Name", "Note"}, {"Ann", "1"}}},
        {"txt without CR", "a.txt", "Name\tNote\nAnn\t1\n", {{"Name", "Note"}, {"Ann", "1"}}},
        {"LF only in code page 1252: no question, no refusal",
         "a.csv",
         "Name\nM\xFCller\n",
         {{"Name"}, {"M\xFCller"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string path = Write(c.Name, c.Bytes);
        // A port of its own for each case, so a message box or question is blamed on the file that
        // caused it.
        TFakeUserPort port;
        TDocument doc;
        ASSERT_TRUE(OpenNamedFile(doc, port, Hooks, path)) << port.LastText();
        EXPECT_TRUE(port.Boxes.empty()) << port.LastText();
        EXPECT_EQ(Contents(doc.Table), c.Table);
    }
}

// The two types through the editor's Import and Export dialogs.
TEST_F(StandardTextTest, EditorDialogsOfferBothTypes) {
    TDocument doc = MakeDocument({{"Name", "Note"}, {"Ann", "a,\"b\""}, {"Caf\xE9", "x"}});
    TTextDialogState exportState;
    const std::string csv = Dir.File("t.csv");
    const std::string tsv = Dir.File("t.tsv");
    // An existing file at the chosen path, so that the check for t.cs_ below means something:
    // without one there would be nothing to back up.
    WriteFileBytes(csv, "former");
    // Two answers for the two calls below, the csv path for the first and the tsv path for the
    // second.
    Port.DialogAnswers = {TFileDialogAnswer{csv, ExportCsvType},
                          TFileDialogAnswer{tsv, ExportTsvType}};
    ExportText(doc, Port, exportState);
    ExportText(doc, Port, exportState);
    EXPECT_EQ(ReadFileBytes(csv), "Name,Note\nAnn,\"a,\"\"b\"\"\"\nCaf\xC3\xA9,x\n");
    EXPECT_EQ(ReadFileBytes(tsv), "Name\tNote\nAnn\t\"a,\"\"b\"\"\"\nCaf\xC3\xA9\tx\n");
    EXPECT_FALSE(std::filesystem::exists(Dir.File("t.cs_"))); // no backup
    // The state keeps the type chosen last, here that of the second export.
    EXPECT_EQ(exportState.FilterIndex, ExportTsvType);
    EXPECT_TRUE(Port.Boxes.empty()) << Port.LastText();

    TTextDialogState importState;
    // Each file written above is read back with its matching import type into an empty document,
    // so the dialogs are tested as a round trip against the original table.
    for (const auto& [path, type] :
         {std::pair{csv, ImportCsvType}, std::pair{tsv, ImportTsvType}}) {
        SCOPED_TRACE(path);
        TDocument back;
        Port.DialogAnswers = {TFileDialogAnswer{path, type}};
        ImportText(back, Port, Hooks, importState);
        EXPECT_EQ(Contents(back.Table), Contents(doc.Table));
        EXPECT_EQ(importState.FilterIndex, type);
        EXPECT_TRUE(Port.Boxes.empty()) << Port.LastText();
    }

    // What does not fit is said in one box.
    std::string many = "a\n";
    // Each of the 5003 records has 200 characters, one too many. The message counts 5000 cut texts
    // and not 5003, because the three records left out are not counted a second time.
    for (int r = 0; r < 5003; ++r)
        many += std::string(200, 'x') + "\n";
    WriteFileBytes(csv, many);
    TDocument big;
    Port.DialogAnswers = {TFileDialogAnswer{csv, ImportCsvType}};
    ImportText(big, Port, Hooks, importState);
    // Has to stop the test when there is no box, since the next line reads the first one.
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text, "Not all of the file fits the table:\r3 records after the "
                                  "5000th left out.\r5000 texts cut to 199 characters.");
    // 5000 records and the row of names.
    EXPECT_EQ(big.Table.RowCount(), 5001);
}

} // namespace
