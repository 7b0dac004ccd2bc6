/*
 * Checks the conversion between field widths and pixels in both directions, and how a table of
 * cells behaves when it is resized and reordered. The conversion tests pair fixed examples with a
 * search through the widths. The table tests write recognisable texts and look for them after each
 * change, with cells addressed by column first, then row.
 */
#include <gtest/gtest.h>

#include "document/CellTable.h"

TEST(FieldWidth, ToPixelsRoundsHalfToEven) {
    // The rows fit a factor of 1.15 with ties going to the even pixel: 10 gives 11.5 and becomes
    // 12, while 30 gives 34.5 and becomes 34.
    const std::pair<int, int> cases[] = {{0, 0},   {4, 5},   {9, 10},  {10, 12}, {30, 34},
                                         {50, 58}, {52, 60}, {70, 80}, {160, 184}};
    for (auto [w, px] : cases)
        EXPECT_EQ(FieldWidthToPixels(w), px) << "w = " << w;
}

TEST(FieldWidth, PixelsToFieldWidthIsSmallestWidthReaching) {
    const std::pair<int, int> cases[] = {{0, 0},   {-5, 0},  {10, 9},   {11, 10}, {34, 30},
                                         {60, 52}, {69, 60}, {100, 87}, {240, 209}};
    for (auto [px, w] : cases)
        EXPECT_EQ(PixelsToFieldWidth(px), w) << "px = " << px;
    // Against the definition, by trying every width in turn.
    for (int px = 1; px < 2000; ++px) {
        // Rounding leaves pixel counts that no width produces: width 9 makes 10 and width 10 makes
        // 12, so 11 pixels need width 10.
        int w = 0;
        while (FieldWidthToPixels(w) < px)
            ++w;
        ASSERT_EQ(PixelsToFieldWidth(px), w) << "px = " << px;
    }
}

TEST(CellTable, RecordNumbers) {
    EXPECT_EQ(RecordNumberText(1), "0001");
    EXPECT_EQ(RecordNumberText(42), "0042");
    EXPECT_EQ(RecordNumberText(5000), "5000");
}

TEST(CellTable, GrowGivesEmptyCellsAndShrinkPullsCurrentCellBack) {
    TCellTable t;
    t.SetColCount(3);
    t.SetRowCount(4);
    t.SetCell(2, 3, "x");
    t.SetCol(2);
    t.SetRow(3);
    t.SetColCount(5);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(t.Cells(4, r), "") << r;
    EXPECT_EQ(t.Cells(2, 3), "x");
    t.SetRowCount(2);
    EXPECT_EQ(t.Row(), 1);
    t.SetColCount(2);
    EXPECT_EQ(t.Col(), 1);
    t.SetRowCount(4);
    EXPECT_EQ(t.Cells(1, 3), "") << "dropped cells do not come back";
}

TEST(CellTable, MovesCarryCellsAndWidths) {
    TCellTable t;
    t.SetColCount(4);
    t.SetRowCount(3);
    for (int c = 0; c < 4; ++c) {
        t.SetColWidth(c, 10 * c);
        for (int r = 0; r < 3; ++r)
            t.SetCell(c, r, std::to_string(c) + "," + std::to_string(r));
    }
    t.MoveColumn(1, 3);
    EXPECT_EQ(t.Cells(3, 0), "1,0");
    EXPECT_EQ(t.Cells(1, 2), "2,2");
    EXPECT_EQ(t.ColWidths(3), 10);
    EXPECT_EQ(t.ColWidths(1), 20);
    t.MoveRow(2, 1);
    EXPECT_EQ(t.Cells(0, 1), "0,2");
    // MoveRow took column 0 along with the row, but the exchange swaps the data from column 1 on
    // and leaves column 0 in place.
    t.ExchangeRowData(1, 2);
    EXPECT_EQ(t.Cells(0, 1), "0,2") << "column 0 stays";
    EXPECT_EQ(t.Cells(3, 1), "1,1");
}
