/*
 * Checks the JSON Lines export and import of a table down to exact bytes, cells, replacement
 * counts and refusal texts. A test either builds a document from rows of strings, field names
 * first, or writes raw bytes to a file in the fixture's temporary folder; it then runs the
 * exporter or importer and compares the result. Cells are byte strings in code page 1252 while the
 * files are UTF-8, so many cases turn on that conversion. A refused import must also leave the
 * table it was given as it was.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "FakeUserPort.h"
#include "TableSupport.h"
#include "TempDir.h"
#include "textio/JsonLines.h"

namespace {
using namespace std::string_literals;
using TRows = std::vector<std::vector<std::string>>;

// Row 0 gives the field names and the later rows the records. Column 0 is left out because it
// holds the record numbers, such as "0003", which the expected rows do not contain.
TRows RowsOf(const TCellTable& table) {
    TRows rows;
    for (int r = 0; r < table.RowCount(); ++r) {
        rows.emplace_back();
        for (int c = 1; c < table.ColCount(); ++c)
            rows.back().push_back(table.Cells(c, r));
    }
    return rows;
}

// GoogleTest builds a new fixture for each test, so folder and fakes start fresh there. Within one
// test they are shared, and repeated calls of a helper write over the same file.
class JsonLinesTest : public ::testing::Test {
protected:
    // Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot stand in a
    // function that returns a string. After a failed export the file is still read and the
    // comparison in the test runs as well.
    std::string Export(const TRows& rows) {
        const std::string path = Dir.File("out.jsonl");
        EXPECT_TRUE(ExportJsonLines(MakeDocument(rows), Port, path));
        return ReadFileBytes(path);
    }
    // Hands back the importer's own result without judging it, since the refusal tests want false.
    // The document and report belong to the caller, who can look at both after either outcome.
    bool Import(const std::string& bytes, TDocument& doc, TImportReport& report) {
        const std::string path = Dir.File("in.jsonl");
        WriteFileBytes(path, bytes);
        return ImportJsonLines(doc, Port, Hooks, path, report);
    }

    TTempDir Dir;
    TFakeUserPort Port;
    TFakeMainHooks Hooks;
};

// Every field of a repeated name gives way, the first one too: "A", "B", "A" becomes "Field 1",
// "B", "Field 3". Giving way can spread. In the last case the empty fields 3 and 4 take "Field 3"
// and "Field 4", so the first field loses its name "Field 3" and takes "Field 1", and that in turn
// pushes the second field from "Field 1" to "Field 2".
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
        TRows rows = {c.Names, std::vector<std::string>(c.Names.size())};
        EXPECT_EQ(JsonFieldKeys(MakeDocument(rows).Table), c.Keys) << c.Names[0];
    }
}

// Names that are or look like the keys made for other fields, in every
// order: the keys must stay distinct (an import refuses a repeated key), each
// the field's name or its own "Field N", and read back as the names.
TEST_F(JsonLinesTest, KeysStayDistinctWhateverOrderTheNamesComeIn) {
    const std::vector<std::vector<std::string>> sets = {
        {"Field 1", "Field 2", "Field 3", ""},
        {"Field 2", "Field 2", "", "Field 4"},
        {"Field 3", "", "", "X"},
        {"Field 1", "Field 1", "Field 5", ""},
    };
    for (std::vector<std::string> names : sets) {
        // next_permutation stops after the greatest order, so only a sorted start visits them all.
        // Equal names are not swapped with each other: the first set gives 24 orders, each of the
        // others 12.
        std::sort(names.begin(), names.end());
        do {
            std::string order;
            for (const std::string& n : names)
                order += "[" + n + "]";
            SCOPED_TRACE(order);
            const TDocument doc =
                MakeDocument({names, std::vector<std::string>(names.size(), "v")});
            const std::vector<std::string> keys = JsonFieldKeys(doc.Table);
            // The loops below index keys and names together, so a differing size has to end the
            // test here.
            ASSERT_EQ(keys.size(), names.size());
            for (std::size_t j = 0; j < keys.size(); ++j) {
                // j counts from 0 and field numbers from 1, hence j + 1. A key such as "Field 3"
                // on the second field passes only if that was its name.
                EXPECT_TRUE(keys[j] == names[j] || keys[j] == "Field " + std::to_string(j + 1))
                    << keys[j];
                for (std::size_t k = 0; k < j; ++k)
                    EXPECT_NE(keys[j], keys[k]);
            }
            const std::string path = Dir.File("keys.jsonl");
            ASSERT_TRUE(ExportJsonLines(doc, Port, path));
            TDocument back;
            TImportReport report;
            ASSERT_TRUE(ImportJsonLines(back, Port, Hooks, path, report)) << report.Refusal;
            // What comes back are the keys, not the names given: a field with an empty name
            // returns as "Field N".
            EXPECT_EQ(RowsOf(back.Table),
                      (TRows{keys, std::vector<std::string>(names.size(), "v")}));
        } while (std::next_permutation(names.begin(), names.end()));
    }
}

TEST_F(JsonLinesTest, ExportWritesOneObjectOfStringsPerRecord) {
    // An empty cell is still written, as an empty string, so each object carries all the fields.
    EXPECT_EQ(Export({{"Name", "Phone"}, {"Ann", "123"}, {"", "4\"5"}}),
              "{\"Name\":\"Ann\",\"Phone\":\"123\"}\n{\"Name\":\"\",\"Phone\":\"4\\\"5\"}\n");
    EXPECT_EQ(Export({{"Caf\xE9", ""}, {"a\\b\r\n\t\x01\x7F", "\x80\x81"}}),
              // DEL and the C1 controls as escapes, as every control character.
              "{\"Caf\xC3\xA9\":\"a\\\\b\\r\\n\\t\\u0001\\u007f\",\"Field "
              "2\":\"\xE2\x82\xAC\\u0081\"}\n");
    EXPECT_TRUE(Port.Boxes.empty());
}

TEST_F(JsonLinesTest, ExportThenImportGivesTheSameTable) {
    // Every byte but zero (which no cell of a file holds, and which comes
    // back as '?'), in pieces; quotes, backslashes, separators and line
    // breaks.
    std::vector<std::string> cells = {"say \"hi\"", "C:\\dir\\", "a,b;c\td", "x\r\ny\rz\n", ""};
    // Four pieces of 64 byte values, 1 to 63 in the first because std::max skips zero. With the
    // five texts above that makes nine cells, or three full records.
    for (int from = 0; from < 256; from += 64) {
        std::string piece;
        for (int b = std::max(from, 1); b < from + 64; ++b)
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
    // Nothing may be replaced on the way back, not even the bytes code page 1252 leaves undefined,
    // such as 0x81.
    EXPECT_EQ(report.Replaced, 0);
    EXPECT_EQ(RowsOf(back.Table), rows);
    // Import also fills what the file does not hold: the four-digit record numbers in column 0,
    // the column widths, and a database name taken from the file name without its extension.
    EXPECT_EQ(back.Table.Cells(0, 3), "0003");
    EXPECT_EQ(back.Table.ColWidths(0), 34);
    EXPECT_EQ(back.Table.ColWidths(2), 60);
    EXPECT_EQ(back.DatabaseName(), "round");
    EXPECT_FALSE(back.Modified());
    EXPECT_EQ(Hooks.TableOpenCalls, std::vector<bool>{true});
    EXPECT_TRUE(Port.Boxes.empty());
}

TEST_F(JsonLinesTest, ImportTakesKeysInAnyOrderAndTheUsualJson) {
    // Covers a byte-order mark, CR LF, an empty line, spaces around tokens and a last line without
    // a line end. The empty line makes no record, but "{}" makes an empty one. Key "C" first
    // appears in the second object, so it becomes a third field and the record before it gets an
    // empty cell there.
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

    // A lone half of a surrogate pair is one replaced character, and what
    // follows it stays, an escape included; a zero character has no place in
    // a cell and is replaced too.
    const struct {
        std::string Json, Cell;
        long long Replaced;
    } escapes[] = {
        {"\\ud800\\u0041", "?A", 1}, {"\\ud800A", "?A", 1},
        {"\\ud800\\n", "?\n", 1},    {"\\udbff\\ud800\\udc00", "??", 2},
        {"\\ud800", "?", 1},         {"\\udc00\\ud800\\u00e9", "??\xE9", 2},
        {"a\\u0000b", "a?b", 1},
    };
    for (const auto& e : escapes) {
        // The same report goes through all these imports, so the exact counts also show that an
        // import does not add to the count of the one before.
        ASSERT_TRUE(Import("{\"K\":\"" + e.Json + "\"}", doc, report)) << e.Json;
        EXPECT_EQ(RowsOf(doc.Table), (TRows{{"K"}, {e.Cell}})) << e.Json;
        EXPECT_EQ(report.Replaced, e.Replaced) << e.Json;
    }
    ASSERT_TRUE(Import("{\"a\\u0000\":\"x\"}", doc, report));
    EXPECT_EQ(RowsOf(doc.Table), (TRows{{"a?"}, {"x"}}));
    EXPECT_EQ(report.Replaced, 1);

    // Names that are all empty would make a file no Open reads.
    ASSERT_TRUE(Import("{\"\":\"x\"}\n", doc, report)) << report.Refusal;
    EXPECT_EQ(RowsOf(doc.Table), (TRows{{"Field 1"}, {"x"}}));

    // As other tools write it: numbers, true and false as their JSON text,
    // null as an empty cell. Replaced characters count where they are kept:
    // a name once, whatever its lines, and nothing past a cut.
    TImportReport values;
    ASSERT_TRUE(Import("{\"\xC5\x81\":-1.5e+3,\"b\":true,\"c\":null}\n"
                       "{\"\xC5\x81\":0, \"b\": false, \"c\":\"" +
                           std::string(199, 'x') + "\xC5\x81\"}\n",
                       doc, values))
        << values.Refusal;
    EXPECT_EQ(
        RowsOf(doc.Table),
        (TRows{{"?", "b", "c"}, {"-1.5e+3", "true", ""}, {"0", "false", std::string(199, 'x')}}));
    EXPECT_EQ(values.Replaced, 1);
}

TEST_F(JsonLinesTest, ImportRefusesWhatIsNotSuchJsonAndKeepsTheTable) {
    const std::string good = "{\"A\":\"1\"}\n";
    // One object with the keys "1" to "21", one more than a table takes.
    std::string tooMany = "{";
    for (int j = 1; j <= 21; ++j)
        tooMany += (j > 1 ? ",\"" : "\"") + std::to_string(j) + "\":\"\"";
    tooMany += "}";
    // Cut before the 21st key and closed again, this has exactly 20 fields. It is refused below
    // only because the line before it has already brought in "A".
    std::string twenty = tooMany.substr(0, tooMany.rfind(",\"21\"")) + "}";
    std::string repeatedLast = tooMany;
    // Still 21 members, but the last repeats "20". The repeated key has to be reported, not the
    // number of fields.
    repeatedLast.replace(repeatedLast.rfind("\"21\""), 4, "\"20\"");
    std::string tooLong;
    // Runs to 5000 inclusive and so gives 5001 records, one over the limit.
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
        {good + "[\"1\"]", "not a JSON object (line 2)"},
        {good + "{\"A\":{\"B\":\"1\"}}", "a nested object or array, which no cell holds (line 2)"},
        {good + "{\"A\":[1]}", "a nested object or array, which no cell holds (line 2)"},
        {good + "{\"A\":01}", "not valid JSON (line 2)"},
        {good + "{\"A\":1.}", "not valid JSON (line 2)"},
        {good + "{\"A\":tru}", "not valid JSON (line 2)"},
        {good + "{\"A\":\"1\",\"A\":\"2\"}", "a key repeated within one object (line 2)"},
        {tooMany, "more than 20 fields (line 1)"},
        {tooMany.substr(0, tooMany.size() - 1) + ",\"x\":1,", "more than 20 fields (line 1)"},
        {repeatedLast, "a key repeated within one object (line 1)"},
        {good + twenty, "more than 20 fields (line 2)"},
        {good + "{\"B\":\"\"}\n" + tooMany, "more than 20 fields (line 3)"},
        {tooLong, "more than 5000 records (line 5001)"},
        {"", "no records with fields"},
        {"{}\n{}\n", "no records with fields"},
    };
    for (const auto& c : cases) {
        // A new document for each case, already holding a record, so that a partly done import
        // would show as a changed table.
        TDocument doc = MakeDocument({{"Kept"}, {"x"}});
        TImportReport report;
        EXPECT_FALSE(Import(c.Text, doc, report)) << c.Refusal;
        EXPECT_EQ(report.Refusal, c.Refusal);
        EXPECT_EQ(RowsOf(doc.Table), (TRows{{"Kept"}, {"x"}})) << c.Refusal;
    }
    EXPECT_TRUE(Port.Boxes.empty());
}
} // namespace

namespace {
// Every control byte is written as an escape, never raw: a raw one is no
// JSON, and readers refuse the line.
TEST_F(JsonLinesTest, ExportEscapesEveryControlByte) {
    std::string cell;
    for (int b = 1; b < 0x20; ++b)
        cell += static_cast<char>(b);
    const std::string out = Export({{"K"}, {cell}});
    // The LF that ends the line is itself below 0x20 and would fail the check.
    const std::string body = out.substr(0, out.size() - 1); // the closing LF is the line's end
    EXPECT_TRUE(std::none_of(body.begin(), body.end(), [](char c) {
        // Where char is signed, a byte of 0x80 or more is negative and without the cast would pass
        // for a control byte.
        return static_cast<unsigned char>(c) < 0x20;
    })) << out;
    EXPECT_NE(out.find("\\u001f"), std::string::npos) << out;
    EXPECT_NE(out.find("\\b\\t\\n\\u000b\\f\\r"), std::string::npos) << out;
    TDocument doc;
    TImportReport report;
    ASSERT_TRUE(Import(out, doc, report)) << report.Refusal;
    EXPECT_EQ(RowsOf(doc.Table), (TRows{{"K"}, {cell}}));
}

// Keys that differ only in characters code page 1252 lacks name two fields,
// each with its own cells, though both names read "a?".
TEST_F(JsonLinesTest, KeysThatBecomeTheSameNameStayTwoFields) {
    TDocument doc;
    TImportReport report;
    // Fields are matched by the key as it stands in the file, before conversion. The second line
    // holds only the second key, so its "3" lands in the second field and the first stays empty.
    ASSERT_TRUE(
        Import("{\"a\xCE\xB1\":\"1\",\"a\xCE\xB2\":\"2\"}\n{\"a\xCE\xB2\":\"3\"}\n", doc, report))
        << report.Refusal;
    EXPECT_EQ(RowsOf(doc.Table), (TRows{{"a?", "a?"}, {"1", "2"}, {"", "3"}}));
}
} // namespace
