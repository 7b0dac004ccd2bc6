/*
 * Checks the conversion between code page 1252 and UTF-8, first on strings, then through files.
 * The string tests give Utf8ToAnsi every byte value, characters the code page lacks and broken
 * sequences, and look at what it reports: Valid, Replaced and BadLine. The file tests export a
 * table and read the bytes, or import them again and compare with what the code page route gives.
 * A refused import must leave the table alone and give its reason in the report, while a file that
 * cannot be opened shows a message box.
 */
#include <gtest/gtest.h>
#include <string>

#include "FakeUserPort.h"
#include "TempDir.h"
#include "document/Cp1252.h"
#include "textio/TextExchange.h"
#include "textio/Utf8Text.h"

namespace {
using namespace std::string_literals;

TEST(Utf8Text, EveryByteGoesOutAndComesBackStrictly) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    // Three bytes are the most one code page character takes: 0x80, the euro sign, becomes E2 82
    // AC. AnsiToUtf8 returns the end of what it wrote, and the buffer is cut there.
    std::string utf8(all.size() * 3, '\0');
    utf8.resize(
        static_cast<std::size_t>(AnsiToUtf8(all.data(), all.size(), utf8.data()) - utf8.data()));
    EXPECT_EQ(utf8, Cp1252ToUtf8(all));
    std::string back;
    const TUtf8Decoding d = Utf8ToAnsi(utf8, back);
    EXPECT_TRUE(d.Valid);
    // The five bytes that CodePageTable leaves out must come back as themselves too, not as
    // question marks.
    EXPECT_EQ(d.Replaced, 0);
    EXPECT_EQ(back, all);
}

TEST(Utf8Text, DecodingReplacesWhatCodePage1252Lacks) {
    // Replaced counts characters, not bytes: the four bytes F0 9F 98 80 give one question mark.
    // Some literals are split before a d because a hex escape would take that letter as a further
    // digit.
    const struct {
        const char* What;
        std::string Utf8;
        std::string Ansi;
        long long Replaced;
    } cases[] = {
        {"empty", "", "", 0},
        {"byte-order mark skipped", "\xEF\xBB\xBFKaf\xC3\xA9", "Kaf\xE9", 0},
        {"a second mark is a character", "\xEF\xBB\xBF\xEF\xBB\xBFx", "?x", 1},
        {"a control without a byte", "\xC2\x80", "?", 1},
        {"L with stroke",
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         "?\xF3"
         "d?",
         2},
        {"beyond 16 bits is one character", "a\xF0\x9F\x98\x80z", "a?z", 1},
        {"line ends stay", "a\r\nb\rc\n", "a\r\nb\rc\n", 0},
    };
    for (const auto& c : cases) {
        // Old text must be gone afterwards; in the empty case a decoder that appends would leave
        // "stale" behind.
        std::string ansi = "stale";
        const TUtf8Decoding d = Utf8ToAnsi(c.Utf8, ansi);
        // A character the code page lacks is a loss to count, not an error, so Valid stays true.
        EXPECT_TRUE(d.Valid) << c.What;
        EXPECT_EQ(ansi, c.Ansi) << c.What;
        EXPECT_EQ(d.Replaced, c.Replaced) << c.What;
    }
}

TEST(Utf8Text, BytesThatAreNotUtf8AreFoundWithTheirLine) {
    const struct {
        const char* What;
        std::string Utf8;
        long long Line;
    } cases[] = {
        // Which sequences are broken is the codec's (Cp1252Test); here,
        // where they are found.
        {"a lone high byte", "ab\xFF", 1},
        {"lines by CR LF, CR and LF", "a\r\nb\nc\rd\x80", 4},
        {"a line end right before", "x\n\xC3", 2},
        {"a surrogate", "ok\n\xED\xA0\x80", 2},
        {"the mark alone is fine, a broken one is not", "\xEF\xBB", 1},
    };
    for (const auto& c : cases) {
        std::string ansi;
        const TUtf8Decoding d = Utf8ToAnsi(c.Utf8, ansi);
        EXPECT_FALSE(d.Valid) << c.What;
        EXPECT_EQ(d.BadLine, c.Line) << c.What;
    }
}

// Cells with every byte 0x20..0xFF that code page 1252 defines (in pieces
// of at most 199), commas, tabs, line feeds and, when asked, the quote and
// carriage returns that the separated text cannot carry back.
TDocument CodePageTable(bool withQuoteAndCr) {
    // Without the five undefined bytes 219 of the 224 remain, or 218 without the quote. Pieces of
    // 60 make three full cells and a last one of 39 or 38, so with the two cells added below there
    // are six either way.
    std::vector<std::string> cells;
    std::string piece;
    for (int b = 0x20; b <= 0xFF; ++b) {
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D ||
            (b == '"' && !withQuoteAndCr))
            continue;
        piece.push_back(static_cast<char>(b));
        if (piece.size() == 60) {
            cells.push_back(piece);
            piece.clear();
        }
    }
    cells.push_back(piece);
    cells.push_back("a,b\tc\nd");
    cells.push_back(withQuoteAndCr ? "say \"hi\"\r\nbye\r" : "");
    TDocument doc;
    doc.Table.SetColCount(4);
    doc.Table.SetRowCount(4);
    for (int c = 1; c <= 3; ++c)
        doc.Table.SetCell(c, 0, "F\xE9ld " + std::to_string(c));
    // Fills columns 1 to 3 row by row under the field names: index 4 goes to column 2, row 2. Row
    // 3 stays empty, so a blank record makes the trip as well.
    for (std::size_t i = 0; i < cells.size(); ++i)
        doc.Table.SetCell(static_cast<int>(i % 3) + 1, static_cast<int>(i / 3) + 1, cells[i]);
    // Export leaves column 0 out, yet ExpectSameCells compares it, so the source table needs its
    // record numbers too.
    WriteRecordNumbers(doc.Table);
    return doc;
}

// The sizes are asserted first, since the loops index both tables by the size of a. A failed
// assertion leaves this helper but not the test that called it.
void ExpectSameCells(const TCellTable& a, const TCellTable& b) {
    ASSERT_EQ(a.ColCount(), b.ColCount());
    ASSERT_EQ(a.RowCount(), b.RowCount());
    for (int r = 0; r < a.RowCount(); ++r)
        for (int c = 0; c < a.ColCount(); ++c)
            EXPECT_EQ(a.Cells(c, r), b.Cells(c, r)) << c << "," << r;
}

class Utf8ExchangeTest : public ::testing::Test {
protected:
    TTempDir Dir;
    TFakeUserPort Port;
    TFakeMainHooks Hooks;
};

TEST_F(Utf8ExchangeTest, ExportWritesUtf8WithOrWithoutAMark) {
    TDocument doc;
    doc.Table.SetColCount(2);
    doc.Table.SetRowCount(2);
    doc.Table.SetCell(1, 0, "\x80 \xE9");
    const std::string path = Dir.File("out.csv");
    ASSERT_TRUE(ExportTextFile(doc, Port, path, 1, TTextEncoding::Utf8));
    EXPECT_EQ(ReadFileBytes(path), "\"\xE2\x82\xAC \xC3\xA9\"\r\n\"\"\r\n");
    // Type 3 writes no quotes, so the empty record is a bare line end. The path is used again, and
    // the file must hold the second export alone.
    ASSERT_TRUE(ExportTextFile(doc, Port, path, 3, TTextEncoding::Utf8WithBom));
    EXPECT_EQ(ReadFileBytes(path), "\xEF\xBB\xBF\xE2\x82\xAC \xC3\xA9\r\n\r\n");
    EXPECT_TRUE(Port.Boxes.empty());
}

TEST_F(Utf8ExchangeTest, ExportThenImportGivesTheTableTheCodePageGives) {
    for (const bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "with quotes and carriage returns" : "plain");
        for (int type = 1; type <= 3; ++type) {
            SCOPED_TRACE(type);
            TDocument doc = CodePageTable(hard);
            const std::string ansiPath = Dir.File("ansi.txt");
            const std::string utf8Path = Dir.File("utf8.txt");
            ASSERT_TRUE(ExportTextFile(doc, Port, ansiPath, type));
            // The code page file is the reference for both encodings. This comparison also works
            // for the hard cells, where one with doc would not.
            for (const TTextEncoding encoding : {TTextEncoding::Utf8, TTextEncoding::Utf8WithBom}) {
                ASSERT_TRUE(ExportTextFile(doc, Port, utf8Path, type, encoding));
                TDocument viaAnsi, viaUtf8;
                ASSERT_TRUE(ImportTextFile(viaAnsi, Port, Hooks, ansiPath, type));
                TImportReport report;
                ASSERT_TRUE(ImportUtf8TextFile(viaUtf8, Port, Hooks, utf8Path, type, report));
                EXPECT_EQ(report.Replaced, 0);
                ExpectSameCells(viaUtf8.Table, viaAnsi.Table);
                // What the separated text can carry comes back unchanged
                // (type 3 has no quotes, so a tab in a cell splits it).
                if (!hard && type != 3)
                    ExpectSameCells(viaUtf8.Table, doc.Table);
            }
        }
    }
}

TEST_F(Utf8ExchangeTest, ImportRefusesAFileThatIsNotUtf8AndKeepsTheTable) {
    const std::string path = Dir.File("bad.csv");
    WriteFileBytes(path, "Name,Town\r\nAnn,K\xC3\xB6ln\r\nBob,M\xFCnchen\r\n");
    TDocument doc = CodePageTable(false);
    const TDocument before = doc;
    TImportReport report;
    // The document already holds cells, so an import that cleared or partly filled it before
    // refusing would show below.
    EXPECT_FALSE(ImportUtf8TextFile(doc, Port, Hooks, path, 1, report));
    EXPECT_EQ(report.Refusal, "not valid UTF-8 (line 3)");
    EXPECT_TRUE(Port.Boxes.empty());
    ExpectSameCells(doc.Table, before.Table);

    // A file that cannot be opened is told by a box, with Refusal left empty, so a caller cannot
    // take an empty Refusal for success.
    TImportReport missing;
    EXPECT_FALSE(ImportUtf8TextFile(doc, Port, Hooks, Dir.File("none.csv"), 1, missing));
    EXPECT_EQ(missing.Refusal, "");
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text,
              "There was an error opening the file. This may caused by an invalid filename or "
              "path, or the file may be in use by another application.");
}

TEST_F(Utf8ExchangeTest, ImportCountsTheCharactersThatBecameQuestionMarks) {
    const std::string path = Dir.File("list.csv");
    WriteFileBytes(path, "\xEF\xBB\xBFName,Town\r\n\xC5\x81\xC3\xB3\x64\xC5\xBA,\xE2\x82\xAC\r\n");
    TDocument doc;
    TImportReport report;
    ASSERT_TRUE(ImportUtf8TextFile(doc, Port, Hooks, path, 1, report));
    // The L with stroke and the z with acute count; the o with acute and the euro sign have the
    // bytes F3 and 80 and do not.
    EXPECT_EQ(report.Replaced, 2);
    EXPECT_EQ(doc.Table.Cells(1, 0), "Name");
    EXPECT_EQ(doc.Table.Cells(1, 1), "?\xF3"
                                     "d?");
    EXPECT_EQ(doc.Table.Cells(2, 1), "\x80");
    EXPECT_EQ(doc.DatabaseName(), "list");
    EXPECT_EQ(doc.FileName(), path);
    EXPECT_FALSE(doc.Modified());
    EXPECT_TRUE(Port.Boxes.empty());
}
} // namespace
