/*
 * Checks how table cells survive the clipboard as tab-separated text and as an HTML table. The
 * helpers turn a cell range, a parsed HTML block and a finished paste into the same rows of
 * strings, so results compare directly. HTML reading and cell writing are tested alone, then text
 * and HTML made from one random range must agree, and last TPasteSource gets one or both flavours
 * and must settle which of them gives the cells. HTML and pasted text go in as UTF-8, while cells
 * come out in code page 1252.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "document/Cp1252.h"
#include "document/HtmlTable.h"
#include "document/PasteSource.h"
#include "document/TabText.h"

namespace {

using TRows = std::vector<std::vector<std::string>>;

// Binary mode keeps line ends and high bytes as they are in the file, on platforms that would
// translate them too. A file that does not open fails the test by name, but the helper goes on and
// returns an empty string.
std::string ReadData(const char* name) {
    std::ifstream in(std::string(VELMO_TEST_DATA) + "/clipboard/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// fields x records of empty cells.
TCellTable EmptyTable(int fields, int records) {
    TCellTable t;
    // Row 0 holds the field names and column 0 the record numbers, so the table is one larger each
    // way and its data cells start at (1, 1).
    t.SetColCount(fields + 1);
    t.SetRowCount(records + 1);
    return t;
}

// Both ends of the range belong to it: {2, 3, 6, 30} is left, top, right, bottom and gives 28 rows
// of 5 cells. Cells takes column before row, while the result is indexed by row first.
TRows Cells(const TCellTable& t, const TCellRange& range) {
    TRows rows;
    for (int r = range.Top; r <= range.Bottom; ++r) {
        rows.emplace_back();
        for (int c = range.Left; c <= range.Right; ++c)
            rows.back().push_back(t.Cells(c, r));
    }
    return rows;
}

// An HTML without a table comes back as the single cell "no table", so a failed read shows up as a
// readable difference instead of a look into an empty optional.
TRows HtmlRows(std::string_view html, std::size_t limit = kPastedCellLimit) {
    const auto block = ReadHtmlTable(html, limit);
    return block ? block->Rows : TRows{{"no table"}};
}

// What a paste from the two flavours puts into a table of empty cells.
TRows Pasted(std::optional<std::string_view> text, std::optional<std::string_view> html) {
    TPasteSource source(text, html);
    TCellTable t = EmptyTable(5, 5);
    // A source of one cell does not go through the table here: its text is asked for directly, cut
    // to the limit for pasted cells.
    if (source.OneCell())
        return {{source.CellText(kPastedCellLimit)}};
    // The table is passed by reference, so Cells reads it after PasteAt has filled it. Reading
    // back just the filled range makes a block of the wrong shape fail as well as one with wrong
    // texts.
    return Cells(t, source.PasteAt(t, 1, 1).Filled);
}

// The cells LibreOffice Calc 7.4 was given for tests/data/clipboard: a
// blank-padded text, a tab, a line break, quotes, an empty cell and a cell
// merged across two columns.
const TRows kCalcCells = {
    {"  pad  ", "a\tb", "two\r\nlines"}, {"say \"hi\"", "", "x"}, {"wide", "", "end"}};

} // namespace

// A place covered by a span comes out as an empty cell, so later cells keep their column: "tall"
// over two rows leaves {"", "y"} below it. The last line break of a cell adds no line, so
// "c<br><br>" gives "c" and one \r\n. An entity that is not known stays as written, and a letter
// that code page 1252 lacks becomes "?".
TEST(HtmlTable, ReadsCellsAsABrowserShowsThem) {
    const struct {
        const char* Name;
        const char* Html;
        TRows Rows;
    } cases[] = {
        {"paragraphs and a second line break",
         "<table><tr><td><p>a</p><p>b</p></td><td>c<br><br></td></tr></table>",
         {{"a\r\nb", "c\r\n"}}},
        {"a cell spanning two rows",
         "<table><tr><td rowspan=2>tall</td><td>x</td></tr><tr><td>y</td></tr></table>",
         {{"tall", "x"}, {"", "y"}}},
        {"spans of both kinds",
         "<TABLE><TR><TD COLSPAN=\"2\" ROWSPAN='2'>big</TD><TD>c</TD></TR>"
         "<TR><TD>f</TD></TR><TR><TD>g</TD><TD>h</TD><TD>i</TD></TR></TABLE>",
         {{"big", "", "c"}, {"", "", "f"}, {"g", "h", "i"}}},
        {"the first table of a page",
         "<p>before</p><table><tr><td>1</td></tr></table><table><tr><td>2</td></tr></table>",
         {{"1"}}},
        {"blanks and line ends of the source fold",
         "<table>\n <tr>\n  <td>\n   two   words\n  </td>\n  <td> a <br> b </td>\n </tr>\n</table>",
         {{"two words", "a\r\nb"}}},
        {"a lone tab between words stays, others fold",
         "<table><tr><td>a\tb</td><td>\tc\t</td><td>d\t e</td></tr></table>",
         {{"a\tb", "c", "d e"}}},
        {"non-breaking blanks stay",
         "<table><tr><td>&nbsp;&nbsp;pad&nbsp; x&nbsp;</td></tr></table>",
         {{"  pad  x "}}},
        {"a style that keeps white space",
         "<table style=\"white-space: pre-wrap\"><tr><td>  a\t b  </td></tr>\n</table>",
         {{"  a\t b  "}}},
        {"entities, UTF-8 in, code page 1252 out",
         "<table><tr><td>&quot;q&quot; &amp; &lt;b&gt; &#233;&#x20AC; &euro; &bogus; caf\xC3\xA9 "
         "\xCE\xA9</td></tr></table>",
         {{"\"q\" & <b> \xE9\x80 \x80 &bogus; caf\xE9 ?"}}},
        {"comments, scripts and styles hold no table",
         "<!-- <table><tr><td>no</td></tr></table> --><script>\"<table>\"</script>"
         "<style>table{}</style><table><tr><td>yes<!-- no --></td></tr></table>",
         {{"yes"}}},
        {"an inner table's text joins its cell",
         "<table><tr><td>a<table><tr><td>b</td><td>c</td></tr></table></td><td>d</td></tr>"
         "</table>",
         {{"a b c", "d"}}},
        {"header cells and sections",
         "<table><thead><tr><th>N</th></tr></thead><tbody><tr><td>1</td></tr></tbody></table>",
         {{"N"}, {"1"}}},
        {"cells of rows without end tags",
         "<table><tr><td>a<td>b<tr><td>c</table>",
         {{"a", "b"}, {"c"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlRows(c.Html), c.Rows) << c.Name;
    // A table without rows counts as no table, just like one inside a comment: the result is an
    // empty optional, not a block of no cells.
    for (const char* none : {"<p>no table <b>here</b></p>", "", "<table></table>",
                             "<!-- <table><tr><td>x</td></tr></table> -->"})
        EXPECT_FALSE(ReadHtmlTable(none, 100)) << none;
}

// A flood keeps no more than a table holds: 20000 rows of 30 cells keep
// 5000 rows of 20, a huge cell its first characters.
TEST(HtmlTable, KeepsNoMoreThanATableHolds) {
    std::string html = "<table>";
    for (int r = 0; r < 20000; ++r) {
        html += "<tr>";
        for (int c = 0; c < 30; ++c)
            html += r == 0 && c == 0 ? "<td>" + std::string(100000, 'x') + "</td>" : "<td>y</td>";
        html += "</tr>\n";
    }
    html += "</table>";
    const auto block = ReadHtmlTable(html, 1000);
    ASSERT_TRUE(block);
    // Height and Width give the size of the table as it came, while Rows holds the part that was
    // kept.
    EXPECT_EQ(block->Height, 20000);
    EXPECT_EQ(block->Width, 30);
    // This has to stop the test when it fails, since Rows[4999] is read below.
    ASSERT_EQ(block->Rows.size(), 5000u);
    for (const auto& row : block->Rows)
        EXPECT_EQ(row.size(), 20u);
    EXPECT_EQ(block->Rows[0][0], std::string(1000, 'x'));
    EXPECT_EQ(block->Rows[4999][19], "y");
}

// Blanks at either end of a line, in a run or next to a tab are written as &nbsp;, because a
// reader folds such runs: "d\t e" is read as "d e" in the test above. A single blank or tab
// between words can stay. A line break at the very end needs a second <br>, since the reader drops
// the last one.
TEST(HtmlTable, CellTextSurvivesReadersThatFoldBlanks) {
    const struct {
        const char* Text;
        const char* Html;
    } cases[] = {
        {"a b", "a b"},
        {"  pad  ", "&nbsp;&nbsp;pad&nbsp;&nbsp;"},
        {"a  b", "a&nbsp;&nbsp;b"},
        {"a\tb", "a\tb"},
        {"a \tb", "a&nbsp;\tb"},
        {"one\r\ntwo\nthree", "one<br>two<br>three"},
        {"end \r\n start", "end&nbsp;<br>&nbsp;start"},
        {"last\n", "last<br><br>"},
        {"<b>&\"", "&lt;b&gt;&amp;&quot;"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        std::string html;
        AppendHtmlCellText(html, c.Text);
        EXPECT_EQ(html, c.Html) << c.Text;
        // and a reader that folds blanks reads the cell back
        const std::string table = "<table><tr><td>" + html + "</td></tr></table>";
        std::string want = c.Text;
        if (want == "last\n")
            want = "last\r\n";
        // The reader gives \r\n for each <br>, so lone line feeds in the wanted text get their \r.
        // In "one\r\ntwo\nthree" the first is left alone and the second, at 8, moves to 9; the
        // search goes on at 10 and does not meet it again.
        for (std::size_t i = want.find('\n'); i != std::string::npos; i = want.find('\n', i + 2))
            if (i == 0 || want[i - 1] != '\r')
                want.insert(i, "\r");
        // The writer takes UTF-8 and the reader returns code page 1252, so the wanted text is
        // converted before the two are compared.
        EXPECT_EQ(HtmlRows(table), (TRows{{Utf8ToCp1252(want)}})) << c.Text;
    }
}

TEST(TabText, CopiedTextAndItsHtmlGiveTheSameCells) {
    // A fixed seed gives the same cells in each run. The pieces are what quoting, escaping and
    // folding have to deal with: blanks single and double, tabs, line ends, quotes, markup signs
    // and two bytes above ASCII.
    std::mt19937 rng(5);
    const std::string pieces[] = {"a",  "Z", " ", "  ",   "\t",  "\r\n",
                                  "\"", "&", "<", "\xE9", "\x80"};
    TCellTable t = EmptyTable(6, 30);
    for (int r = 1; r <= 30; ++r)
        for (int c = 1; c <= 6; ++c) {
            std::string cell;
            // A cell gets 0 to 5 pieces, so some are empty and none is longer than 10 characters,
            // far below the limit of a cell.
            for (int k = rng() % 6; k > 0; --k)
                cell += pieces[rng() % std::size(pieces)];
            t.SetCell(c, r, cell);
        }
    // The range leaves out field 1 and records 1 and 2, while the paste below goes in at (1, 1).
    // The texts must agree although they sit in other cells than those they came from.
    const TCellRange range{2, 3, 6, 30};
    const std::string text = RangeToText(t, range);
    EXPECT_EQ(HtmlRows(TabTextToHtml(text)), Cells(t, range));
    TCellTable pasted = EmptyTable(6, 30);
    EXPECT_EQ(Cells(pasted, PasteTabText(pasted, 1, 1, text).Filled), Cells(t, range));
}

TEST(PasteSource, CalcsFlavoursGiveItsCellsExactly) {
    const std::string text = ReadData("calc-range.txt"), html = ReadData("calc-range.html");
    // Each flavour alone loses something...
    EXPECT_NE(Pasted(text, std::nullopt), kCalcCells);
    EXPECT_NE(Pasted(std::nullopt, html), kCalcCells);
    // ... together they hold every cell.
    EXPECT_EQ(Pasted(text, html), kCalcCells);
    EXPECT_EQ(Pasted(ReadData("calc-cell.txt"), ReadData("calc-cell.html")), (TRows{{"  pad  "}}));
}

// With equal shapes the choice is made cell by cell: "  x  " and "x" differ in blanks alone, so
// the text's cell is taken, while "y" and "other" differ in more and the HTML's is. The unquoted
// line break in "two\nlines" gives the text two rows against the HTML's one, so there the HTML is
// used for the whole block and x comes without its blanks.
TEST(PasteSource, TakesTheFlavourThatHoldsTheCells) {
    const struct {
        const char* Name;
        std::optional<std::string_view> Text, Html;
        TRows Rows;
    } cases[] = {
        {"text only", "a\tb\n", std::nullopt, {{"a", "b"}}},
        {"HTML only", std::nullopt, "<table><tr><td>a</td><td>b</td></tr></table>", {{"a", "b"}}},
        {"HTML without a table", "a\tb", "<p>a b</p>", {{"a", "b"}}},
        {"shapes differ: the HTML whole",
         "two\nlines\t  x  \n",
         "<table><tr><td>two<br>lines</td><td>x</td></tr></table>",
         {{"two\r\nlines", "x"}}},
        {"same shape: the text where only blanks differ",
         "  x  \ty\n",
         "<table><tr><td>x</td><td>other</td></tr></table>",
         {{"  x  ", "other"}}},
        {"one line goes in whole, quotes and all", "\"q\" x", std::nullopt, {{"\"q\" x"}}},
        {"one cell of a block", "\"a\tb\"\n", std::nullopt, {{"a\tb"}}},
        {"an empty text empties the cell", "", std::nullopt, {{""}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Pasted(c.Text, c.Html), c.Rows) << c.Name;
    // A missing text is not an empty one: "" above still empties a cell, while no text, with no
    // HTML or an HTML without a table, leaves nothing to paste.
    EXPECT_TRUE(TPasteSource(std::nullopt, std::nullopt).Empty());
    EXPECT_TRUE(TPasteSource(std::nullopt, "<p>x</p>").Empty());
    // The program's own copy: its text, the HTML not read.
    EXPECT_EQ(TPasteSource("  a  ", "<table><tr><td>b</td></tr></table>", true).CellText(99),
              "  a  ");
}

// One line of any length fills a cell with its first characters only.
TEST(PasteSource, AHugeCellKeepsItsFirstCharacters) {
    // The limit counts characters after conversion. The accented letter is two bytes in UTF-8 but
    // one in code page 1252, so it leaves room for kPastedCellLimit - 1 letters x, and a limit of
    // 5 gives it and four of them.
    const std::string huge = "\xC3\xA9" + std::string(3 * kPastedCellLimit, 'x');
    EXPECT_EQ(TPasteSource(huge, std::nullopt).CellText(kPastedCellLimit),
              "\xE9" + std::string(kPastedCellLimit - 1, 'x'));
    EXPECT_EQ(TPasteSource(huge + "\n", std::nullopt).CellText(5), "\xE9xxxx");
}

TEST(PasteSource, FillSetsEveryDataCellOfTheRangeAsOneChange) {
    TCellTable t = EmptyTable(3, 3);
    t.SetCell(3, 3, "keep");
    // The range starts in column 0, which holds no data and must stay as it is: only columns 1 and
    // 2 are filled, each text cut from 300 to 199 characters. Column 3 lies just outside, so
    // "keep" survives in the range's last row.
    FillRange(t, TCellRange{0, 1, 2, 3}, std::string(300, 'f'));
    EXPECT_EQ(Cells(t, TCellRange{0, 1, 3, 1}),
              (TRows{{"", std::string(199, 'f'), std::string(199, 'f'), ""}}));
    EXPECT_EQ(t.Cells(2, 3), std::string(199, 'f'));
    EXPECT_EQ(t.Cells(3, 3), "keep");
}
