/*
 * Writes small byte strings to a temporary file, imports them by guess and compares the table, the
 * guess, its summary line and the import report with what the bytes should give. Most tests go
 * through the fixture's Import, which fills one document again and again, so a later import in the
 * same test runs on the table an earlier one left. The size limit test calls the readers directly
 * with documents of its own, and the last test uses the reading that takes neither port nor hooks.
 * Expected cell texts are code page 1252 bytes, whatever encoding the input had.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "FakeUserPort.h"
#include "TempDir.h"
#include "textio/GuessedImport.h"
#include "textio/JsonLines.h"

// A text file imported as its bytes say: the reader the guess picks, and
// what that reader makes of the bytes.

namespace {
using namespace std::string_literals;
using TRows = std::vector<std::vector<std::string>>;

// Column 0 is passed over because fields start at column 1. Row 0, the field names, is kept, so
// the first expected row in a case is the header.
TRows Contents(const TCellTable& t) {
    TRows rows;
    for (int r = 0; r < t.RowCount(); ++r) {
        rows.emplace_back();
        for (int c = 1; c < t.ColCount(); ++c)
            rows.back().push_back(t.Cells(c, r));
    }
    return rows;
}

// text in UTF-16, little- or big-endian, with its mark; ASCII and Latin-1
// only, which is all the cases need.
std::string Utf16(const std::string& latin1, bool little) {
    // Neither mark holds a zero byte, so building the string from a plain literal loses nothing.
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    // A Latin-1 byte is its own code point, so the other byte of each unit is zero: \xF8 becomes
    // F8 00 in little-endian and 00 F8 in big-endian.
    for (unsigned char c : latin1) {
        out += little ? static_cast<char>(c) : '\0';
        out += little ? '\0' : static_cast<char>(c);
    }
    return out;
}

class GuessedImportTest : public ::testing::Test {
protected:
    // Each call overwrites the same in.txt. The guess and the report are the caller's, so they can
    // still be examined when the import returns false.
    bool Import(const std::string& bytes, TTextGuess& guess, TImportReport& report,
                const TGuessedImportOptions& options = {}) {
        const std::string path = Dir.File("in.txt");
        WriteFileBytes(path, bytes);
        return ImportGuessedText(Doc, Port, Hooks, path, options, guess, report);
    }

    // GoogleTest builds a new fixture for each test, so these members carry over between the cases
    // of one test but not between tests.
    TTempDir Dir;
    TDocument Doc;
    TFakeUserPort Port;
    TFakeMainHooks Hooks;
};

TEST_F(GuessedImportTest, EachReaderGivesTheTableAndTheLineSaysWhatWasTaken) {
    const std::string quotes = std::string(300, 'x');
    // 130 letters with 129 blanks between them make 259 characters, well past the 199 a cell
    // keeps. The case counts one cut text, not one for each word.
    std::string rest;
    for (int i = 0; i < 130; ++i)
        rest += i ? " y" : "y";
    // Some literals are split after a hex escape, because an escape takes in every hex digit that
    // follows and would swallow the "a" of "anga". The zero byte case needs the s suffix, as a
    // plain literal would end at the zero. With leading comments skipped, the first line left
    // becomes the header, which is why that case has two rows but one record.
    const struct {
        const char* What;
        std::string Bytes;
        TRows Table;
        const char* Summary;
    } cases[] = {
        {"utf-8, semicolons",
         "Name;City\nAnn;Ribeir\xC3\xA3o\nBob;Pa\xE2\x80\x99"
         "anga\n",
         {{"Name", "City"},
          {"Ann", "Ribeir\xE3o"},
          {"Bob", "Pa\x92"
                  "anga"}},
         "csv, UTF-8, separator ';', header, 2 records x 2 fields"},
        {"utf-16le",
         Utf16("\"alpha_2\",\"name\"\r\n\"NO\",\"Norge \xF8\"\r\n", true),
         {{"alpha_2", "name"}, {"NO", "Norge \xF8"}},
         "type 1, UTF-16LE with byte-order mark, separator ',', header, 1 record x 2 fields"},
        {"utf-16be, tabs",
         Utf16("a\tb\n1\t2\n", false),
         {{"a", "b"}, {"1", "2"}},
         "csv, UTF-16BE with byte-order mark, separator tab, header, 1 record x 2 fields"},
        {"code page 1252",
         "a;b\n\xE9t\xE9;x\n",
         {{"a", "b"}, {"\xE9t\xE9", "x"}},
         "csv, cp1252, separator ';', header, 1 record x 2 fields"},
        {"doubled quotes",
         "\"Name\",\"Mail\"\r\n\"\"\"Alberto\"\" <a@b>\",\"x\"\r\n",
         {{"Name", "Mail"}, {"\"Alberto\" <a@b>", "x"}},
         "csv, UTF-8, separator ',', header, 1 record x 2 fields"},
        {"leading comments",
         "# zone table\n# code\tname\nNO\tOslo\nSE\tStockholm\n",
         {{"NO", "Oslo"}, {"SE", "Stockholm"}},
         "csv, UTF-8, separator tab, 2 comment lines skipped, header, 1 record x 2 fields"},
        // A '#' line after the data is data.
        {"a comment line after data",
         "# x\na|b\n#c|d\n",
         {{"a", "b"}, {"#c", "d"}},
         "csv, UTF-8, separator '|', 1 comment line skipped, header, 1 record x 2 fields"},
        {"blank columns: the last takes the rest",
         "USER   PID COMMAND\nroot     1 /sbin/init splash\nroot     2 [kthreadd]\n",
         {{"USER", "PID", "COMMAND"},
          {"root", "1", "/sbin/init splash"},
          {"root", "2", "[kthreadd]"}},
         "csv, UTF-8, separator blanks, header, 2 records x 3 fields"},
        {"blank columns: a longer header",
         "Filesystem  Size Mounted on\n/dev/sda1   9G   /\ntmpfs       1G   /run\n",
         {{"Filesystem", "Size", "Mounted on"}, {"/dev/sda1", "9G", "/"}, {"tmpfs", "1G", "/run"}},
         "csv, UTF-8, separator blanks, header, 2 records x 3 fields"},
        // The rest of a line is one text, cut and counted as one.
        {"blank columns: a long rest",
         "A  B\nx  " + rest + "\n",
         {{"A", "B"}, {"x", rest.substr(0, 199)}},
         "csv, UTF-8, separator blanks, header, 1 record x 2 fields, 1 text cut"},
        {"json lines of numbers",
         "{\"a\":1,\"b\":true}\n{\"a\":2.5,\"b\":null}\n",
         {{"a", "b"}, {"1", "true"}, {"2.5", ""}},
         "json, UTF-8, 2 records x 2 fields"},
        // A zero byte is a replaced character, counted.
        {"zero byte",
         "a,b\nx\0y,z\n"s,
         {{"a", "b"}, {"x?y", "z"}},
         "csv, UTF-8, separator ',', header, 1 record x 2 fields, 1 character replaced"},
        // What is cut away is not counted as replaced.
        {"replaced past a cut",
         "a\n" + quotes + "\xC5\x81\n",
         {{"a"}, {std::string(199, 'x')}},
         "csv, UTF-8, separator ',', header, 1 record x 1 field, 1 text cut"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TTextGuess guess;
        TImportReport report;
        ASSERT_TRUE(Import(c.Bytes, guess, report)) << report.Refusal << Port.LastText();
        // The whole table is compared, so a row or column left from the case before would show
        // here.
        EXPECT_EQ(Contents(Doc.Table), c.Table);
        EXPECT_EQ(GuessSummary(guess, Doc.Table, report), c.Summary);
    }
}

TEST_F(GuessedImportTest, TheEditorsOwnExportsReadAsTheirTypeDoes) {
    // Fields past the 20th end in the last column, as only the editor's
    // types do; a cell of a tab export may hold a line feed.
    std::string wide;
    for (int f = 1; f <= 20; ++f)
        wide += (f > 1 ? "," : "") + ("\"F" + std::to_string(f) + "\"");
    // The right side is built before anything is appended, so the result is the same 20-field line
    // twice: a header and one record.
    wide += "\r\n" + wide + "\r\n";
    // In the tab case the lone line feed stays inside the cell, and only the carriage return with
    // line feed ends the record.
    const struct {
        const char* What;
        std::string Bytes;
        int Type;
        TRows Table;
    } cases[] = {
        {"comma",
         "\"Name\",\"Phone\"\r\n\"Ann\",\"123\"\r\n",
         1,
         {{"Name", "Phone"}, {"Ann", "123"}}},
        {"semicolon",
         "\"Name\";\"Phone\"\r\n\"Ann\";\"\"\r\n",
         2,
         {{"Name", "Phone"}, {"Ann", ""}}},
        {"tab", "Name\tPhone\r\nAnn\tline\none\r\n", 3, {{"Name", "Phone"}, {"Ann", "line\none"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TTextGuess guess;
        TImportReport report;
        ASSERT_TRUE(Import(c.Bytes, guess, report)) << report.Refusal << Port.LastText();
        EXPECT_EQ(guess.EditorType, c.Type);
        EXPECT_EQ(Contents(Doc.Table), c.Table);
    }
    TTextGuess guess;
    TImportReport report;
    ASSERT_TRUE(Import(wide, guess, report));
    EXPECT_EQ(guess.EditorType, 1);
    // 20 fields and column 0.
    EXPECT_EQ(Doc.Table.ColCount(), 21);
    // The port is shared by the whole test, so this covers the three cases above as well as the
    // wide import.
    EXPECT_TRUE(Port.Boxes.empty()) << Port.LastText();
}

TEST_F(GuessedImportTest, RefusalsSayWhyAndKeepTheTable) {
    // A small table with one marked cell, to be found unchanged after each refusal.
    Doc.Table.SetColCount(2);
    Doc.Table.SetRowCount(2);
    Doc.Table.SetCell(1, 0, "Kept");
    std::string lateLatin = "a,b\n";
    // Fills the guess's sample and a little more with valid UTF-8, so that the single \xE9 added
    // afterwards lies beyond it. Followed by a comma, that byte cannot be UTF-8.
    while (lateLatin.size() < kGuessSample + 10)
        lateLatin += "caf\xC3\xA9,x\n";
    lateLatin += "\xE9,y\n";
    // With the character set given, invalid UTF-8 is refused instead of being read as code page
    // 1252.
    TGuessedImportOptions utf8;
    utf8.Given.Charset = TTextCharset::Utf8;
    const struct {
        const char* What;
        std::string Bytes;
        TGuessedImportOptions Options;
        std::string Refusal;
    } cases[] = {
        {"two separators equally good",
         "a,b;c\nd,e;f\n",
         {},
         "cannot tell the separator (comma gives 2 fields a record, semicolon 2)"},
        {"utf-8 given, not utf-8", "a,b\n\xE9,x\n", utf8,
         "not valid UTF-8 (line 2); --encoding cp1252 reads it as code page 1252"},
        {"half a utf-16 unit", Utf16("a,b\n", true) + "x", {}, "not valid UTF-16 (line 2)"},
        {"nested json",
         "{\"a\":[1]}\n",
         {},
         "a nested object or array, which no cell holds (line 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TTextGuess guess;
        TImportReport report;
        EXPECT_FALSE(Import(c.Bytes, guess, report, c.Options));
        EXPECT_EQ(report.Refusal, c.Refusal);
        EXPECT_EQ(Doc.Table.Cells(1, 0), "Kept");
    }
    // UTF-8 in the first 64 KiB, code page 1252 later: the whole file decides.
    TTextGuess guess;
    TImportReport report;
    // This import succeeds and replaces the marked table, so it has to come after the refusals.
    ASSERT_TRUE(Import(lateLatin, guess, report)) << report.Refusal;
    EXPECT_EQ(guess.Charset, TTextCharset::Cp1252);
    // The whole file is read as code page 1252, so the two UTF-8 bytes of the accented letter stay
    // two characters instead of becoming \xE9.
    EXPECT_EQ(Doc.Table.Cells(1, 1), "caf\xC3\xA9");
}

// Records left out are not counted again as replaced characters.
TEST_F(GuessedImportTest, ReplacedCharactersCountOnlyWhatIsKept) {
    // Each record is one character that code page 1252 lacks, written as two UTF-8 bytes. It
    // counts as one replacement, so the 5000 records kept give 5000 and the other three give none.
    std::string text = "a\n";
    for (int r = 0; r < 5003; ++r)
        text += "\xC5\x81\n";
    TTextGuess guess;
    TImportReport report;
    ASSERT_TRUE(Import(text, guess, report));
    EXPECT_EQ(report.RecordsLeftOut, 3);
    EXPECT_EQ(report.Replaced, 5000);
}

// Every reader takes a file of exactly 256 MiB and refuses one byte more,
// at once and before the table is touched (the files are sparse: zeros).
TEST_F(GuessedImportTest, EachReaderTakesExactlyTheSizeLimit) {
    const std::string path = Dir.File("big.txt");
    using TReader = std::function<bool(TDocument&, TImportReport&)>;
    // The readers differ in their parameters, so each is wrapped to take just a document and a
    // report. The wrappers hold path and the fixture by reference and run only within this test.
    const struct {
        const char* What;
        TReader Read;
    } readers[] = {
        {"type 1", [&](TDocument& d,
                       TImportReport& r) { return ImportTextFile(d, Port, Hooks, path, 1, &r); }},
        {"type 3, UTF-8",
         [&](TDocument& d, TImportReport& r) {
             return ImportUtf8TextFile(d, Port, Hooks, path, 3, r);
         }},
        {"csv",
         [&](TDocument& d, TImportReport& r) {
             return ImportStandardText(d, Port, Hooks, path, StandardTextDefaults(','), r);
         }},
        {"json",
         [&](TDocument& d, TImportReport& r) { return ImportJsonLines(d, Port, Hooks, path, r); }},
        {"guessed",
         [&](TDocument& d, TImportReport& r) {
             TTextGuess guess;
             return ImportGuessedText(d, Port, Hooks, path, {}, guess, r);
         }},
    };
    constexpr std::uintmax_t kLimit = std::uintmax_t{256} << 20;
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.What);
        for (const std::uintmax_t size : {kLimit, kLimit + 1}) {
            // Emptying the file first means that resizing fills all of it with zeros, with nothing
            // left from the previous round.
            WriteFileBytes(path, "");
            std::filesystem::resize_file(path, size);
            TDocument doc;
            TImportReport report;
            const bool read = reader.Read(doc, report);
            if (size > kLimit) {
                EXPECT_FALSE(read);
                EXPECT_EQ(report.Refusal, "larger than 256 MiB");
                // A refused document must still have as many columns as a newly made one.
                EXPECT_EQ(doc.Table.ColCount(), TDocument().Table.ColCount());
            } else {
                // A file of nothing but zeros may be refused for some other reason, so only the
                // size refusal is ruled out and the result itself is not checked.
                EXPECT_NE(report.Refusal, "larger than 256 MiB");
            }
        }
    }
}

// A text cut in a field or a record that is left out does not count as cut.
TEST_F(GuessedImportTest, TextsCutCountOnlyWhereKept) {
    // The only overlong text in the first record stands in field 21, one past the 20 that are
    // kept.
    std::string names, wide;
    for (int f = 1; f <= 21; ++f) {
        names += (f > 1 ? "," : "") + ("F" + std::to_string(f));
        wide += (f > 1 ? "," : "") + std::string(f == 21 ? 250 : 1, 'x');
    }
    std::string text = names + "\n" + wide + "\n";
    // 4999 short records and the wide one before them fill the 5000 that are kept, so all that
    // follows is left out.
    for (int r = 1; r < 5000; ++r)
        text += "a\n";
    text += std::string(250, 'y') + "\r\n\r\n"; // the 5001st record, an empty line
    text += "\"q,\"\"x\",2\n";                  // one with quotes
    for (int f = 1; f <= 22; ++f)               // and one wider than any before
        text += (f > 1 ? ";," : "") + std::to_string(f);
    text += "\n";
    TTextGuess guess;
    TImportReport report;
    ASSERT_TRUE(Import(text, guess, report)) << report.Refusal;
    // The widest record sets this number even though it is left out itself: 22 fields less 20. The
    // three records left out are the long text, the quoted one and the widest; the empty line is
    // not counted.
    EXPECT_EQ(report.FieldsLeftOut, 2);
    EXPECT_EQ(report.RecordsLeftOut, 3);
    EXPECT_EQ(report.TextsCut, 0);
}

// The plain reading for callers without windows: the format question of
// the editor's types is a refusal.
TEST_F(GuessedImportTest, ReadTextAsImportNeedsNoWindow) {
    const std::string path = Dir.File("t.csv");
    WriteFileBytes(path, "x;y\n1;2\n");
    TDocument doc;
    TTextGuess guess;
    TImportReport report;
    ASSERT_TRUE(ReadTextAsImport(path, {}, doc, guess, report));
    // The extra parentheses keep the macro from taking the commas inside the braces as separators
    // between its arguments.
    EXPECT_EQ(Contents(doc.Table), (TRows{{"x", "y"}, {"1", "2"}}));
    EXPECT_EQ(guess.Separator, ';');

    // A file that does not exist has to give a refusal with some text, not just false; the wording
    // is left open.
    TDocument none;
    TImportReport missing;
    EXPECT_FALSE(ReadTextAsImport(Dir.File("none.csv"), {}, none, guess, missing));
    EXPECT_NE(missing.Refusal, "");
}
} // namespace
