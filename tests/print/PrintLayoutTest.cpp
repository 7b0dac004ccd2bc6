/*
 * Checks how a table is split into printed pages, without a printer or real fonts. MakeTable fills
 * cells that name their own place, kMeasure gives fixed text widths, and LayoutPrintPages turns
 * both into pages of placed texts, which TextAt looks up by position. Other tests take the steps
 * around it one at a time: the column width, the cut of a text, the print area and the grouping of
 * pages into jobs. Positions are in tenths of a millimetre.
 */
#include <gtest/gtest.h>

#include <map>

#include "print/PrintLayout.h"

namespace {

// Every character 10 units wide, "~" 15; the heading font three times as
// wide. Plain numbers keep the expected cuts easy to follow.
class TFixedMeasure : public TTextMeasure {
public:
    int TextWidth(TPrintFont font, const std::string& text) const override {
        int w = 0;
        for (char ch : text)
            w += ch == '~' ? 15 : 10;
        return font == TPrintFont::Heading ? 3 * w : w;
    }
};

TCellTable MakeTable(int fields, int records, int width) {
    TCellTable t;
    t.SetColCount(fields + 1);
    t.SetRowCount(records + 1);
    t.SetColWidth(0, 34);
    for (int c = 1; c <= fields; ++c) {
        t.SetColWidth(c, width);
        t.SetCell(c, 0, "F" + std::to_string(c));
        // Column, slash, record: "12/51" found at some position proves which cell was put there.
        for (int r = 1; r <= records; ++r)
            t.SetCell(c, r, std::to_string(c) + "/" + std::to_string(r));
    }
    WriteRecordNumbers(t);
    return t;
}

// The text placed at (x, y), or "<none>".
std::string TextAt(const TPrintPage& page, int x, int y) {
    for (const auto& t : page.Texts)
        if (t.X == x && t.Y == y)
            return t.Text;
    return "<none>";
}

int CountText(const TPrintPage& page, const std::string& text) {
    int n = 0;
    for (const auto& t : page.Texts)
        n += t.Text == text;
    return n;
}

const TFixedMeasure kMeasure;
// The area that PrintAreaFromMillimetres gives for 200 by 287 mm.
const TPrintArea kA4{2000, 2770};

} // namespace

TEST(PrintLayout, WorkedExampleGivesSixPagesOfColumnGroupsAndRowBands) {
    // A field of 64 prints 142 wide, and fields start at 320. Eleven end at 1882, a twelfth would
    // end at 2024, past 2000, so 20 fields make groups of 11 and 9. Records are 50 apart from 200
    // on, with 51 to a full page: 51 + 51 + 18 = 120. Three bands times two groups give six pages,
    // both groups of a band before the next band.
    const TCellTable table = MakeTable(20, 120, 64);
    const auto pages = LayoutPrintPages(table, "Members", kMeasure, kA4);
    ASSERT_EQ(pages.size(), 6u);

    struct Want {
        const char* Title;
        int FirstRow, LastRow, FirstCol, LastCol;
    };
    const Want want[] = {
        {"Velmo-PC Page 1.1", 1, 51, 1, 11},    {"Velmo-PC Page 1.2", 1, 51, 12, 20},
        {"Velmo-PC Page 2.1", 52, 102, 1, 11},  {"Velmo-PC Page 2.2", 52, 102, 12, 20},
        {"Velmo-PC Page 3.1", 103, 120, 1, 11}, {"Velmo-PC Page 3.2", 103, 120, 12, 20},
    };
    for (std::size_t i = 0; i < 6; ++i) {
        const TPrintPage& p = pages[i];
        SCOPED_TRACE(want[i].Title);
        EXPECT_EQ(p.Title, want[i].Title);
        EXPECT_EQ(p.FirstRow, want[i].FirstRow);
        EXPECT_EQ(p.LastRow, want[i].LastRow);
        EXPECT_EQ(p.FirstCol, want[i].FirstCol);
        EXPECT_EQ(p.LastCol, want[i].LastCol);
        EXPECT_EQ(TextAt(p, 200, 50), "Members");
        // The heading shows the title without its first nine characters, "Velmo-PC ".
        EXPECT_EQ(TextAt(p, 1500, 50), std::string(want[i].Title).substr(9));
        // Field names and the first and last record of the page, 142 apart.
        const int lastX = 320 + (want[i].LastCol - want[i].FirstCol) * 142;
        EXPECT_EQ(TextAt(p, 320, 150), "F" + std::to_string(want[i].FirstCol));
        EXPECT_EQ(TextAt(p, lastX, 150), "F" + std::to_string(want[i].LastCol));
        EXPECT_EQ(TextAt(p, lastX + 142, 150), "<none>");
        // 51 records reach 200 + 50 * 50 = 2700; the last 18 reach 1050.
        const int lastY = 200 + (want[i].LastRow - want[i].FirstRow) * 50;
        EXPECT_EQ(TextAt(p, 200, 200), RecordNumberText(want[i].FirstRow));
        EXPECT_EQ(TextAt(p, 200, lastY), RecordNumberText(want[i].LastRow));
        EXPECT_EQ(TextAt(p, lastX, lastY),
                  std::to_string(want[i].LastCol) + "/" + std::to_string(want[i].LastRow));
        EXPECT_EQ(TextAt(p, 0, 150), "<none>"); // no corner cell
        // The closing line appears once, after the last record of the last page. Titles are not
        // among the texts, and the heading lacks the name, so neither is counted.
        EXPECT_EQ(CountText(p, "Velmo-PC"), i == 5 ? 1 : 0);
    }
    // Record numbers are repeated on the second column group, so its rows can be told apart too.
    EXPECT_EQ(TextAt(pages[1], 200, 2700), "0051");
    EXPECT_EQ(TextAt(pages[5], 200, 1050), "0120");
    // Two lines below the last record: 1050 + 100, with 1100 left blank.
    EXPECT_EQ(TextAt(pages[5], 200, 1150), "Velmo-PC");
    EXPECT_EQ(TextAt(pages[5], 200, 1100), "<none>");
    EXPECT_EQ(pages[5].Texts.back().Font, TPrintFont::Body);
}

TEST(PrintLayout, OneRecordOneFieldIsOnePage) {
    TCellTable table = MakeTable(1, 1, 60);
    const auto pages = LayoutPrintPages(table, "X", kMeasure, kA4);
    ASSERT_EQ(pages.size(), 1u);
    const TPrintPage& p = pages[0];
    EXPECT_EQ(p.Title, "Velmo-PC Page 1.1");
    ASSERT_EQ(p.Texts.size(), 6u);
    // The order counts as well: heading, field names, records with their number first, closing
    // line.
    const std::tuple<int, int, TPrintFont, std::string> want[] = {
        {200, 50, TPrintFont::Heading, "X"}, {1500, 50, TPrintFont::Heading, "Page 1.1"},
        {320, 150, TPrintFont::Body, "F1"},  {200, 200, TPrintFont::Body, "0001"},
        {320, 200, TPrintFont::Body, "1/1"}, {200, 300, TPrintFont::Body, "Velmo-PC"},
    };
    for (std::size_t i = 0; i < 6; ++i) {
        auto [x, y, font, text] = want[i];
        EXPECT_EQ(p.Texts[i].X, x) << i;
        EXPECT_EQ(p.Texts[i].Y, y) << i;
        EXPECT_EQ(p.Texts[i].Font, font) << i;
        EXPECT_EQ(p.Texts[i].Text, text) << i;
    }
}

TEST(PrintLayout, ColumnWiderThanThePageGetsAPageOfItsOwn) {
    TCellTable table = MakeTable(3, 2, 64);
    // 2220 less 20 leaves 2200 for text. 218 characters and "~" take 2195; one more would take
    // 2205. The fields beside it get pages of their own because neither fits next to it.
    table.SetColWidth(2, 1000); // 2220 units, more than W
    table.SetCell(2, 0, std::string(300, 'n'));
    table.SetCell(2, 1, std::string(300, 'c'));
    const auto pages = LayoutPrintPages(table, "Wide", kMeasure, kA4);
    ASSERT_EQ(pages.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pages[i].FirstCol, i + 1);
        EXPECT_EQ(pages[i].LastCol, i + 1);
    }
    // Cut to the column's own width, not to the page.
    EXPECT_EQ(TextAt(pages[1], 320, 150), std::string(218, 'n') + "~");
    EXPECT_EQ(TextAt(pages[1], 320, 200), std::string(218, 'c') + "~");
    EXPECT_EQ(TextAt(pages[1], 320, 250), "2/2");
}

TEST(PrintLayout, ColumnsAreTakenWhileTheyEndBeforeTheRightEdge) {
    // 320 + 142 * 11 = 1882: a twelfth column would end at 2024.
    TCellTable table = MakeTable(12, 1, 64);
    // The twelfth column ends at exactly 2024 and is refused there; one unit more lets it in, so
    // the comparison is strict.
    EXPECT_EQ(LayoutPrintPages(table, "", kMeasure, {2024, 2770})[0].LastCol, 11);
    EXPECT_EQ(LayoutPrintPages(table, "", kMeasure, {2025, 2770})[0].LastCol, 12);
}

TEST(PrintLayout, EveryPageHoldsAtLeastOneRecord) {
    TCellTable table = MakeTable(1, 3, 64);
    // With no height at all, a page still takes one record. A page that took none would leave the
    // same records for the next, without end.
    const auto pages = LayoutPrintPages(table, "", kMeasure, {2000, 0});
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[2].Title, "Velmo-PC Page 3.1");
    EXPECT_EQ(pages[2].FirstRow, 3);
    EXPECT_EQ(TextAt(pages[2], 200, 300), "Velmo-PC");
}

TEST(PrintLayout, TableWithoutRecordsOrFieldsHasNoPages) {
    // No fields in the first call, no records in the second; either alone is enough for an empty
    // result.
    EXPECT_TRUE(LayoutPrintPages(MakeTable(0, 5, 64), "", kMeasure, kA4).empty());
    EXPECT_TRUE(LayoutPrintPages(MakeTable(5, 0, 64), "", kMeasure, kA4).empty());
}

TEST(PrintLayout, PrintedColumnWidthIsScreenWidthTimes222Div100) {
    TCellTable table = MakeTable(4, 1, 0);
    // The division drops the remainder: 64 * 222 = 14208 gives 142, and a width of 1 gives 2.
    const std::pair<int, int> cases[] = {{64, 142}, {60, 133}, {1, 2}, {240, 532}};
    for (int c = 1; c <= 4; ++c)
        table.SetColWidth(c, cases[c - 1].first);
    table.SetColWidth(0, 500); // column 0 prints 120 wide whatever the screen shows
    EXPECT_EQ(PrintColumnWidth(table, 0), 120);
    for (int c = 1; c <= 4; ++c)
        EXPECT_EQ(PrintColumnWidth(table, c), cases[c - 1].second) << cases[c - 1].first;
}

TEST(PrintLayout, CutRule) {
    struct Case {
        int MaxWidth;
        std::string Text, Printed;
    };
    // In the second case 90 units exceed the 80 allowed. "1234567~" would take 85, "123456~" takes
    // 75, so six characters remain.
    const Case cases[] = {
        {100, "12345678", "12345678"}, // 80 = 100 - 20: fits unchanged
        {100, "123456789", "123456~"}, // the "~" counts in the fit
        {100, "", ""},
        {35, "ab", "~"},                                   // one character and "~" is too wide
        {20, "a", "~"},                                    // not even "~" fits: it stays alone
        {0, std::string(500, 'x'), std::string(500, 'x')}, // no room given: whole
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutToWidth(kMeasure, TPrintFont::Body, c.MaxWidth, c.Text), c.Printed)
            << c.MaxWidth << " " << c.Text;
}

TEST(PrintLayout, CutKeepsTheLongestBeginningThatFitsWithTheTilde) {
    // Uneven widths, as a proportional font has them.
    class TUnevenMeasure : public TTextMeasure {
    public:
        int TextWidth(TPrintFont, const std::string& text) const override {
            int w = 0;
            // Widths run from 4 to 12, with "~" at 13. The unsigned type keeps the remainder from
            // going negative for bytes above 127.
            for (unsigned char ch : text)
                w += ch == '~' ? 13 : 4 + ch % 9;
            return w;
        }
    } uneven;
    // The rule read literally: drop the character before the "~" until it fits.
    const auto literal = [&](int maxWidth, std::string text) {
        if (uneven.TextWidth(TPrintFont::Body, text) <= maxWidth - 20)
            return text;
        text += '~';
        // Stops when "~" is alone, even if that is still too wide, so a cut never gives an empty
        // text.
        while (text.size() >= 2 && uneven.TextWidth(TPrintFont::Body, text) > maxWidth - 20)
            text.erase(text.size() - 2, 1);
        return text;
    };
    // 199 wide letters take 1990 units and are cut at every width tried, while shorter texts pass
    // from cut to whole. "a~b~c" shows that a "~" of the text itself is treated like any other
    // character.
    const std::string texts[] = {"Wm", "iiiiiiiiiiiiiiiiiiii", "Mixed Text, 123 & more",
                                 std::string(199, 'W'), "a~b~c"};
    for (const std::string& text : texts)
        for (int maxWidth = 1; maxWidth <= 300; ++maxWidth)
            ASSERT_EQ(CutToWidth(uneven, TPrintFont::Body, maxWidth, text), literal(maxWidth, text))
                << text << " in " << maxWidth;
}

TEST(PrintLayout, NamesAndRecordNumbersAreNeverCut) {
    TCellTable table = MakeTable(2, 1, 10); // 22 units: cells reduce to "~"
    table.SetCell(0, 1, "0001 and a long tail");
    table.SetCell(1, 1, "long cell");
    const std::string name(120, 'N'); // 3600 units in the heading font
    const auto pages = LayoutPrintPages(table, name, kMeasure, kA4);
    // Name and record number run past their room, yet neither adds a page or moves the cells
    // beside them.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(TextAt(pages[0], 200, 50), name);
    EXPECT_EQ(TextAt(pages[0], 200, 200), "0001 and a long tail");
    EXPECT_EQ(TextAt(pages[0], 320, 200), "~");
    EXPECT_EQ(TextAt(pages[0], 320, 150), "~"); // field names are cut like cells
}

TEST(PrintLayout, OneJobPerPageOrAllPagesInOneFile) {
    const auto pages = LayoutPrintPages(MakeTable(20, 120, 64), "M", kMeasure, kA4);
    // Jobs refer to pages by index, so the page list must be kept unchanged for as long as they
    // are used.
    const auto jobs = PlanPrintJobs(pages, false);
    ASSERT_EQ(jobs.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(jobs[i].Title, pages[i].Title);
        EXPECT_EQ(jobs[i].Pages, std::vector<std::size_t>{i});
    }
    const auto file = PlanPrintJobs(pages, true);
    ASSERT_EQ(file.size(), 1u);
    // A single file has only one title and takes that of its first page.
    EXPECT_EQ(file[0].Title, "Velmo-PC Page 1.1");
    EXPECT_EQ(file[0].Pages, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
}

TEST(PrintArea, FromPrintableMillimetres) {
    const TPrintArea a = PrintAreaFromMillimetres(200, 287);
    EXPECT_EQ(a.Width, 2000);
    // 287 mm are 2870 units; the height comes out 100 less, while the width is kept in full.
    EXPECT_EQ(a.Height, 2770);
}
