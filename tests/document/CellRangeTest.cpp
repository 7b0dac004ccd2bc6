/*
 * Tests how blocks of cells travel to and from the clipboard as text: copying a range to
 * tab-separated UTF-8, reading such text back into a table, turning it into HTML and clearing a
 * range. Cells hold code page 1252 bytes, so both directions convert as well as quote. The helpers
 * turn tables into nested rows that compare directly, and expected paste results come from pasting
 * the same text into a roomy empty table. Ranges include both corners, and row 0 and column 0 are
 * headers.
 */
#include <gtest/gtest.h>

#include <random>

#include "document/CellRange.h"
#include "document/TabText.h"

namespace {

using TRows = std::vector<std::vector<std::string>>;

// fields x records, cells "c<c>r<r>", field names "F<c>".
TCellTable MakeTable(int fields, int records) {
    // One extra column and row for the headers, so fields and records count from 1.
    TCellTable t;
    t.SetColCount(fields + 1);
    t.SetRowCount(records + 1);
    for (int c = 1; c <= fields; ++c) {
        t.SetCell(c, 0, "F" + std::to_string(c));
        for (int r = 1; r <= records; ++r)
            t.SetCell(c, r, "c" + std::to_string(c) + "r" + std::to_string(r));
    }
    WriteRecordNumbers(t);
    return t;
}

// Both ends are inclusive, so a range whose Bottom is less than its Top gives no rows at all, as
// for a paste of empty text.
TRows Cells(const TCellTable& t, const TCellRange& range) {
    TRows rows;
    for (int r = range.Top; r <= range.Bottom; ++r) {
        rows.emplace_back();
        for (int c = range.Left; c <= range.Right; ++c)
            rows.back().push_back(t.Cells(c, r));
    }
    return rows;
}

// The cells a paste of text puts into a table of empty cells, from (1, 1).
TRows Read(std::string_view text) {
    TCellTable t;
    // Room for 20 fields and 100 records; text beyond that would be cut off and compare wrongly.
    t.SetColCount(21);
    t.SetRowCount(101);
    // Cells takes the table by reference, so it reads the state after the paste that supplies its
    // second argument.
    return Cells(t, PasteTabText(t, 1, 1, text).Filled);
}

TRows AllCells(const TCellTable& t) {
    return Cells(t, TCellRange{0, 0, t.ColCount() - 1, t.RowCount() - 1});
}

} // namespace

TEST(RangeText, CopyQuotesOnlyCellsThatNeedItAndWritesUtf8) {
    TCellTable t = MakeTable(4, 3);
    // A tab, a quote or a line break makes a cell need quotes, and quotes inside are doubled. An
    // accented letter does not: byte E9 just becomes the two bytes C3 A9.
    t.SetCell(2, 2, "tab\there");
    t.SetCell(3, 2, "say \"hi\"");
    t.SetCell(4, 2, "two\r\nlines");
    t.SetCell(2, 3, "caf\xE9 \x80");
    t.SetCell(3, 3, "");
    t.SetCell(4, 3, "a\"");
    EXPECT_EQ(RangeToText(t, TCellRange{2, 2, 4, 3}),
              "\"tab\there\"\t\"say \"\"hi\"\"\"\t\"two\r\nlines\"\n"
              "caf\xC3\xA9 \xE2\x82\xAC\t\t\"a\"\"\"\n");
    EXPECT_EQ(RangeToText(t, TCellRange{1, 1, 1, 1}), "c1r1\n");
}

TEST(RangeText, PasteReadsWhatOfficeSuitesPutThere) {
    // A final line break ends the last row and does not start another, so "a\tb\nc\td" reads the
    // same with or without it. A final tab does open one more, empty cell. The Omega in the last
    // case has no place in code page 1252 and turns into "?".
    const struct {
        const char* Name;
        std::string Text;
        TRows Rows;
    } cases[] = {
        {"CR LF and a trailing line break", "a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
        {"LF, no trailing line break", "a\tb\nc\td", {{"a", "b"}, {"c", "d"}}},
        {"CR alone", "a\rb\r", {{"a"}, {"b"}}},
        {"quoted line breaks, tab and quotes",
         "\"two\r\nlines\"\t\"x\ty\"\r\n\"say \"\"hi\"\"\"\t\"\"\r\n",
         {{"two\r\nlines", "x\ty"}, {"say \"hi\"", ""}}},
        {"empty cells at the ends", "\ta\t\n\t\t\n", {{"", "a", ""}, {"", "", ""}}},
        {"a tab at the very end: an empty last cell", "a\tb\t", {{"a", "b", ""}}},
        {"a blank line inside", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        {"only a line break", "\n", {{""}}},
        {"nothing", "", {}},
        {"a quote inside a cell is text", "5\" disk\tx\"y\n", {{"5\" disk", "x\"y"}}},
        {"text after the closing quote", "\"ab\"cd\te\n", {{"abcd", "e"}}},
        {"a quote never closed", "x\t\"open\tstill\nopen", {{"x", "open\tstill\nopen"}}},
        {"rows of different lengths", "a\nb\tc\td\n", {{"a", "", ""}, {"b", "c", "d"}}},
        {"UTF-8 in, code page 1252 out",
         "caf\xC3\xA9\t\xE2\x82\xAC\t\xCE\xA9\n",
         {{"caf\xE9", "\x80", "?"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.Text), c.Rows) << c.Name;
}

TEST(RangeText, WhatCopyWritesPasteReadsBack) {
    // The fixed seed gives the same cells on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    // A mix of plain characters, those that force quoting, bytes above 127 and a zero byte. The
    // array is built from single characters, so it has no terminator and sizeof is exactly the
    // number of choices.
    const char pieces[] = {'a', 'Z', ' ', '\t', '\r', '\n', '"', '\xE9', '\x80', '\x9D', '\0'};
    TCellTable t = MakeTable(6, 40);
    for (int r = 1; r <= 40; ++r)
        for (int c = 1; c <= 6; ++c) {
            // Lengths run from 0 to 7, so empty cells take part as well.
            std::string cell(rng() % 8, ' ');
            for (char& ch : cell)
                ch = pieces[rng() % sizeof pieces];
            t.SetCell(c, r, cell);
        }
    const TCellRange range{2, 3, 6, 40};
    EXPECT_EQ(Read(RangeToText(t, range)), Cells(t, range));
}

TEST(RangeText, HtmlTableKeepsCellsApartAndEscapes) {
    TCellTable t = MakeTable(2, 2);
    t.SetCell(1, 1, "a<b & \"c\"");
    t.SetCell(2, 1, "one\r\ntwo\nthree");
    t.SetCell(1, 2, "\xE9");
    t.SetCell(2, 2, "");
    // The HTML is made from the copied text and not from the table, so its input is already quoted
    // and in UTF-8.
    const std::string html = TabTextToHtml(RangeToText(t, TCellRange{1, 1, 2, 2}));
    // CR LF and a lone LF each become one <br>, and the quotes added for copying are gone again.
    EXPECT_NE(html.find("<table style=\"white-space:pre-wrap\">\n"
                        "<tr><td>a&lt;b &amp; &quot;c&quot;</td><td>one<br>two<br>three</td></tr>\n"
                        "<tr><td>\xC3\xA9</td><td></td></tr>\n"
                        "</table>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("charset=\"utf-8\""), std::string::npos);
}

TEST(RangeText, BlockTextHasATabOrALineBreak) {
    // Quotes alone do not make a block: what counts is a tab or either kind of line break.
    const std::pair<const char*, bool> cases[] = {
        {"plain", false}, {"", false},      {"\"quoted\"", false}, {"a\tb", true},
        {"a\n", true},    {"a\r\nb", true}, {"a\r", true},
    };
    for (auto [text, block] : cases)
        EXPECT_EQ(IsBlockText(text), block) << text;
}

TEST(CellRange, PasteFillsFromTheCornerAndLeavesOutWhatDoesNotFit) {
    // LeftOut counts the cells of the text's block that fall outside the table. Pasting 2 by 2 at
    // (4, 4) into four fields and four records fits one cell and leaves out 3. In the last case
    // "a" is one cell in a block three wide, so the two cells beside it are emptied.
    const struct {
        const char* Name;
        int Col, Row;
        std::string Text;
        TCellRange Filled;
        long long LeftOut;
    } cases[] = {
        {"fits", 2, 2, "a\tb\nc\td\n", {2, 2, 3, 3}, 0},
        {"beyond the last field", 3, 1, "a\tb\tc\n", {3, 1, 4, 1}, 1},
        {"beyond the last record", 1, 3, "a\tb\nc\td\ne\tf\n", {1, 3, 2, 4}, 2},
        {"beyond both", 4, 4, "a\tb\nc\td\n", {4, 4, 4, 4}, 3},
        {"short rows fill the block", 1, 1, "a\nb\tc\td\n", {1, 1, 3, 2}, 0},
    };
    for (const auto& c : cases) {
        TCellTable t = MakeTable(4, 4);
        const TCellTable before = t;
        const TRows pasted = Read(c.Text);
        const TPasteResult result = PasteTabText(t, c.Col, c.Row, c.Text);
        EXPECT_EQ(result.Filled, c.Filled) << c.Name;
        EXPECT_EQ(result.LeftOut, c.LeftOut) << c.Name;
        EXPECT_EQ(t.ColCount(), 5) << c.Name;
        EXPECT_EQ(t.RowCount(), 5) << c.Name;
        for (int r = 0; r <= 4; ++r)
            for (int col = 0; col <= 4; ++col) {
                const bool in = col >= c.Filled.Left && col <= c.Filled.Right &&
                                r >= c.Filled.Top && r <= c.Filled.Bottom;
                // Outside the filled block the old content is expected, headers included; inside
                // it, the cell at the same offset from the block's corner.
                std::string want = before.Cells(col, r);
                if (in) {
                    const auto& row = pasted[r - c.Filled.Top];
                    const std::size_t i = col - c.Filled.Left;
                    want = i < row.size() ? row[i] : std::string();
                }
                EXPECT_EQ(t.Cells(col, r), want) << c.Name << " at " << col << "," << r;
            }
    }
}

TEST(CellRange, PastedCellsAreCutTo199Characters) {
    TCellTable t = MakeTable(2, 1);
    // One cell well over the limit and one exactly at it, which must stay whole.
    PasteTabText(t, 1, 1, std::string(250, 'x') + "\t" + std::string(199, 'y') + "\n");
    EXPECT_EQ(t.Cells(1, 1), std::string(199, 'x'));
    EXPECT_EQ(t.Cells(2, 1), std::string(199, 'y'));
}

// Millions of empty cells cost a byte each in the text; only what a table
// could hold is kept, and the rest is counted as left out.
TEST(CellRange, AFloodOfCellsKeepsNoMoreThanATableHolds) {
    std::string text = "a" + std::string(3'000'000, '\t') + "b\n";
    for (int r = 0; r < 1'000'000; ++r)
        text += "\t\n";
    // The first row has 3,000,000 tabs and so 3,000,001 cells, which sets the width of the block;
    // with the million short rows there are 1,000,001 rows.
    EXPECT_EQ(ShapeOfTabText(text), (TTextShape{1'000'001, 3'000'001}));

    TCellTable t = MakeTable(20, 5000);
    const TPasteResult result = PasteTabText(t, 1, 1, text);
    EXPECT_EQ(result.Filled, (TCellRange{1, 1, 20, 5000}));
    // Short rows count at full block width. The product is about 3 * 10^12, too large for 32 bits,
    // hence the LL.
    EXPECT_EQ(result.LeftOut, 3'000'001LL * 1'000'001 - 20 * 5000);
    EXPECT_EQ(t.Cells(1, 1), "a");
    // This cell held "c2r1" before, so finding it empty shows that blank cells in the text
    // overwrite old content.
    EXPECT_EQ(t.Cells(2, 1), "");
    EXPECT_EQ(t.Cells(20, 5000), "");
}

TEST(CellRange, ClearEmptiesOnlyDataCellsOfTheRange) {
    TCellTable t = MakeTable(4, 4);
    TCellTable want = t;
    // The range starts at the header corner, yet the expected changes begin at (1, 1): fields 1
    // and 2 in records 1 to 3.
    ClearRange(t, TCellRange{0, 0, 2, 3}); // headers are never part of it
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 2; ++c)
            want.SetCell(c, r, "");
    // Compares the headers along with the data, so clearing a field name or a record number would
    // be noticed.
    EXPECT_EQ(AllCells(t), AllCells(want));
}
