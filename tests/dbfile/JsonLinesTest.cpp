/*
 * Checks that a table exported as JSON Lines, one object of strings per record, has exact bytes,
 * and that importing such text rebuilds a table or refuses it untouched. The fixture sends both
 * directions through files in a temporary folder, with a fake user port and fake hooks that record
 * what was shown and called. Row 0 of a table holds the field names and column 0 the record
 * numbers, so expected tables are written as plain rows without that column. Export and import are
 * first pinned separately against literal text, then joined in a round trip.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "FakeUserPort.h"
#include "TableSupport.h"
#include "TempDir.h"
#include "dbfile/JsonLines.h"

namespace {
using namespace std::string_literals;
using TRows = std::vector<std::vector<std::string>>;

// Flattens a table for comparison, field names first. Column 0 is skipped because it holds
// generated record numbers such as "0003", which the expected rows do not list.
TRows RowsOf(const TCellTable& table) {
    TRows rows;
    for (int r = 0; r < table.RowCount(); ++r) {
        rows.emplace_back();
        for (int c = 1; c < table.ColCount(); ++c)
            rows.back().push_back(table.Cells(c, r));
    }
    return rows;
}

class JsonLinesTest : public ::testing::Test {
protected:
    // Writes the rows out and returns the raw bytes of the file, so escapes and line ends can be
    // compared exactly. EXPECT is used since a gtest ASSERT cannot return from a function that
    // yields a value.
    std::string Export(const TRows& rows) {
        const std::string path = Dir.File("out.jsonl");
        EXPECT_TRUE(ExportJsonLines(MakeDocument(rows), Port, path));
        return ReadFileBytes(path);
    }
    // The outcome is returned rather than asserted, because the refusal test needs it to be false.
    // doc is the caller's, so what an import does to a table already there can be seen.
    bool Import(const std::string& bytes, TDocument& doc, TImportReport& report) {
        const std::string path = Dir.File("in.jsonl");
        WriteFileBytes(path, bytes);
        return ImportJsonLines(doc, Port, Hooks, path, report);
    }

    TTempDir Dir;
    TFakeUserPort Port;
    TFakeMainHooks Hooks;
};

// A field whose name is empty or repeated gets the key "Field n", n being its position from 1. In
// the last case fields 3 and 4 are empty and take "Field 3" and "Field 4"; that pushes the first
// field off "Field 3" to "Field 1", which in turn pushes the second to "Field 2".
TEST_F(JsonLinesTest, KeysAreTheNamesUnlessEmptyOrRepeated) {
    const struct {
        std::vector<std::string> Names, Keys;
    } cases[] = {
        {{"Name", "Phone"}, {"Name", "Phone"}},
        {{"", "Phone"}, {"Field 1", "Phone"}},
        {{"A", "B", "A"}, {"Field 1", "B", "Field 3"}},
        {{"Field 1", ""}, {"Field 1", "Field 2"}},
        // A name that another field's key already is gives way.
        {{"Field 2", ""}, {"Field 1", "Field 2"}},
        {{"Field 3", "Field 1", "", ""}, {"Field 1", "Field 2", "Field 3", "Field 4"}},
    };
    for (const auto& c : cases) {
        // One blank record as wide as the names goes with them; only the names matter for the
        // keys.
        TRows rows = {c.Names, std::vector<std::string>(c.Names.size())};
        EXPECT_EQ(JsonFieldKeys(MakeDocument(rows).Table), c.Keys) << c.Names[0];
    }
}

TEST_F(JsonLinesTest, ExportWritesOneObjectOfStringsPerRecord) {
    EXPECT_EQ(Export({{"Name", "Phone"}, {"Ann", "123"}, {"", "4\"5"}}),
              "{\"Name\":\"Ann\",\"Phone\":\"123\"}\n{\"Name\":\"\",\"Phone\":\"4\\\"5\"}\n");
    EXPECT_EQ(
        Export({{"Caf\xE9", ""}, {"a\\b\r\n\t\x01\x7F", "\x80\x81"}}),
        "{\"Caf\xC3\xA9\":\"a\\\\b\\r\\n\\t\\u0001\x7F\",\"Field 2\":\"\xE2\x82\xAC\xC2\x81\"}\n");
    EXPECT_TRUE(Port.Boxes.empty());
}

TEST_F(JsonLinesTest, ExportThenImportGivesTheSameTable) {
    // Every byte, in pieces; quotes, backslashes, separators and line breaks.
    std::vector<std::string> cells = {"say \"hi\"", "C:\\dir\\", "a,b;c\td", "x\r\ny\rz\n", ""};
    // Four pieces of 64 bytes cover 0 to 255, zero byte included. With the five cells above that
    // makes nine, so three records of three fields.
    for (int from = 0; from < 256; from += 64) {
        std::string piece;
        for (int b = from; b < from + 64; ++b)
            piece.push_back(static_cast<char>(b));
        cells.push_back(piece);
    }
    TRows rows = {{"N\xE4me", "\"Quoted\"", "Back\\slash"}};
    for (std::size_t i = 0; i < cells.size(); i += 3) {
        rows.emplace_back();
        for (std::size_t j = i; j < i + 3; ++j)
            rows.back().push_back(j < cells.size() ? cells[j] : "");
    }
    const std::string path = Dir.File("round.jsonl");
    const TDocument doc = MakeDocument(rows);
    ASSERT_TRUE(ExportJsonLines(doc, Port, path));
    TDocument back;
    TImportReport report;
    ASSERT_TRUE(ImportJsonLines(back, Port, Hooks, path, report)) << report.Refusal;
    // Nothing may be replaced: each byte value must have a character of its own in the file and
    // come back from it.
    EXPECT_EQ(report.Replaced, 0);
    EXPECT_EQ(RowsOf(back.Table), rows);
    // Import also fills what the file does not carry: record numbers, column widths and a database
    // name taken from the file name, "round.jsonl" giving "round".
    EXPECT_EQ(back.Table.Cells(0, 3), "0003");
    EXPECT_EQ(back.Table.ColWidths(0), 34);
    EXPECT_EQ(back.Table.ColWidths(2), 60);
    EXPECT_EQ(back.DatabaseName(), "round");
    EXPECT_FALSE(back.Modified());
    EXPECT_EQ(Hooks.TableOpenCalls, std::vector<bool>{true});
    EXPECT_TRUE(Port.Boxes.empty());
}

// The fields are the keys in order of first appearance: B and A from the first record, C from the
// third line. A key absent from a record gives an empty cell, so "{}" still makes a record, while
// the blank line makes none.
TEST_F(JsonLinesTest, ImportTakesKeysInAnyOrderAndTheUsualJson) {
    const std::string text = "\xEF\xBB\xBF{\"B\": \"1\", \"A\" : \"2\"}\r\n"
                             "\n"
                             "  {\"A\":\"caf\\u00e9 \\u20ac\\/\",\"C\":\"new\"}\n"
                             "{}\n"
                             "{\"B\":\"\\ud83d\\ude00 \\udc00 \xC5\x81\",\"A\":\"" +
                             std::string(250, 'x') + "\"}";
    TDocument doc;
    TImportReport report;
    ASSERT_TRUE(Import(text, doc, report)) << report.Refusal;
    EXPECT_EQ(RowsOf(doc.Table), (TRows{{"B", "A", "C"},
                                        {"1", "2", ""},
                                        {"", "caf\xE9 \x80/", "new"},
                                        {"", "", ""},
                                        {"? ? ?", std::string(199, 'x'), ""}}));
    EXPECT_EQ(report.Replaced, 3);

    // Names that are all empty would make a file no Open reads.
    ASSERT_TRUE(Import("{\"\":\"x\"}\n", doc, report)) << report.Refusal;
    EXPECT_EQ(RowsOf(doc.Table), (TRows{{"Field 1"}, {"x"}}));
}

TEST_F(JsonLinesTest, ImportRefusesWhatIsNotSuchJsonAndKeepsTheTable) {
    const std::string good = "{\"A\":\"1\"}\n";
    std::string tooMany = "{";
    // Builds 21 distinct keys, one past the limit of 20; no comma goes before the first.
    for (int j = 1; j <= 21; ++j)
        tooMany += (j > 1 ? ",\"" : "\"") + std::to_string(j) + "\":\"\"";
    tooMany += "}";
    std::string tooLong;
    for (int r = 0; r <= 5000; ++r)
        tooLong += good;
    const struct {
        std::string Text, Refusal;
    } cases[] = {
        {good + "{\"A\":\"1\"", "not valid JSON (line 2)"},
        {good + "{\"A\":\"1\"} x", "not valid JSON (line 2)"},
        {good + "{\"A\" \"1\"}", "not valid JSON (line 2)"},
        {good + "{\"A\":\"1\",}", "not valid JSON (line 2)"},
        {good + "{\"A\":\"\\x\"}", "not valid JSON (line 2)"},
        {good + "{\"A\":\"\\u12g4\"}", "not valid JSON (line 2)"},
        {good + "{\"A\":\"a\tb\"}", "not valid JSON (line 2)"},
        {good + "{\"A\":\"1\"}{\"A\":\"2\"}", "not valid JSON (line 2)"},
        {good + "\n{\"A\":\"M\xFC\"}", "not valid UTF-8 (line 3)"},
        {good + "[\"1\"]", "not an object of strings (line 2)"},
        {good + "{\"A\":1}", "not an object of strings (line 2)"},
        {good + "{\"A\":null}", "not an object of strings (line 2)"},
        {good + "{\"A\":\"1\",\"A\":\"2\"}", "a key repeated within one object (line 2)"},
        {tooMany, "more than 20 fields (line 1)"},
        {tooLong, "more than 5000 records (line 5001)"},
        {"", "no records with fields"},
        {"{}\n{}\n", "no records with fields"},
    };
    for (const auto& c : cases) {
        // A fresh table for each case, so damage done by one refusal cannot hide behind another.
        TDocument doc = MakeDocument({{"Kept"}, {"x"}});
        TImportReport report;
        EXPECT_FALSE(Import(c.Text, doc, report)) << c.Refusal;
        EXPECT_EQ(report.Refusal, c.Refusal);
        EXPECT_EQ(RowsOf(doc.Table), (TRows{{"Kept"}, {"x"}})) << c.Refusal;
    }
    // Refusals come back in the report only; import itself shows no message.
    EXPECT_TRUE(Port.Boxes.empty());
}
} // namespace
