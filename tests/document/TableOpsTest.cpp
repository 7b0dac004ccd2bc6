/*
 * Checks the commands that append, insert and delete records and fields, with a fake port standing
 * in for the message boxes and the busy pointer. Each command works at the table's current cell.
 * The tests cover refusals at the limits, the questions before a deletion, where the selection
 * ends up, and the renumbering of records. Cell texts such as c2r3 name their original column and
 * row, so a misplaced cell gives itself away. A last test compares the commands with plain
 * cell-by-cell versions on random tables.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "FakeUserPort.h"
#include "TableSupport.h"
#include "document/TableOps.h"

namespace {

// The byte 0xB4 is the acute accent in Windows-1252, used here as an apostrophe. The escape ends
// before the t, which is no hex digit.
const std::string RecordLimit = "You can\xB4t have more than 5000 records";

// Widths 40 + c, so that any move shows.
TDocument MakeDoc(int records, int fields, int col = 1, int row = 1) {
    // Records come first in this helper, but the builder takes the fields first.
    TDocument doc = MakePlaceNamedDoc(fields, records, [](int c) { return 40 + c; });
    doc.Table.SetCurrent(col, row);
    return doc;
}

void ExpectNumbered(const TCellTable& t) {
    // Row 0 holds the field names and has no record number, so counting starts at 1.
    for (int r = 1; r < t.RowCount(); ++r)
        ASSERT_EQ(t.Cells(0, r), RecordNumberText(r)) << "row " << r;
}

std::vector<std::string> Row(const TCellTable& t, int r) {
    std::vector<std::string> v;
    // Column 0 is left out, so row 0 yields just the field names and other rows just their data.
    for (int c = 1; c < t.ColCount(); ++c)
        v.push_back(t.Cells(c, r));
    return v;
}

using TOp = void (*)(TDocument&, TUserPort&);

} // namespace

TEST(TableOps, RefusalsAtTheLimitsChangeNothing) {
    // Each table already stands at its limit: 5000 records, 20 fields, or a single record or field
    // for the deletions. The texts are compared exactly, and the two about columns differ in their
    // final exclamation mark.
    struct Case {
        const char* Name;
        TOp Op;
        int Records, Fields;
        std::string Text;
    } cases[] = {
        {"AppendRow", AppendRow, 5000, 2, RecordLimit},
        {"InsertRow", InsertRow, 5000, 2, RecordLimit},
        {"DeleteRow", DeleteRow, 1, 3, "You can\xB4t delete the first row!"},
        {"AppendColumn", AppendColumn, 2, 20, "You can\xB4t have more than 20 columns in Velmo!"},
        {"InsertColumn", InsertColumn, 2, 20, "You can\xB4t have more than 20 columns in Velmo"},
        {"DeleteColumn", DeleteColumn, 3, 1, "You can\xB4t delete the first column!"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        TDocument doc = MakeDoc(k.Records, k.Fields);
        TTableShot before = Shot(doc.Table);
        TFakeUserPort port;
        k.Op(doc, port);
        // No answer is queued for the port. A deletion that cannot be done must be refused before
        // the user is asked to confirm it, so one box is all that may appear.
        ASSERT_EQ(port.Boxes.size(), 1u) << "one refusal and no question";
        EXPECT_EQ(port.Boxes[0].Text, k.Text);
        EXPECT_EQ(port.Boxes[0].Caption, "Information");
        EXPECT_EQ(port.Boxes[0].Icon, TMsgIcon::Error);
        EXPECT_EQ(port.Boxes[0].Buttons, TMsgButtons::Ok);
        EXPECT_TRUE(Shot(doc.Table) == before);
        EXPECT_FALSE(doc.Modified());
        EXPECT_EQ(port.BusyCalls, 0);
    }
}

TEST(TableOps, OneBelowTheLimitsTheCommandsGoThrough) {
    struct Case {
        const char* Name;
        TOp Op;
        int Records, Fields, WantRecords, WantFields;
    } cases[] = {
        {"AppendRow", AppendRow, 4999, 2, 5000, 2},   {"InsertRow", InsertRow, 4999, 2, 5000, 2},
        {"DeleteRow", DeleteRow, 2, 1, 1, 1},         {"AppendColumn", AppendColumn, 2, 19, 2, 20},
        {"InsertColumn", InsertColumn, 2, 19, 2, 20}, {"DeleteColumn", DeleteColumn, 1, 2, 1, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        TDocument doc = MakeDoc(k.Records, k.Fields);
        TFakeUserPort port;
        // The queued Yes is there for the two deletions, which ask before they act.
        port.Answers = {TMsgResult::Yes};
        k.Op(doc, port);
        EXPECT_EQ(doc.Table.RowCount() - 1, k.WantRecords);
        EXPECT_EQ(doc.Table.ColCount() - 1, k.WantFields);
        EXPECT_TRUE(doc.Modified());
        EXPECT_EQ(port.BusyCalls, 1);
        // The depth must return to zero, showing that each start of the busy state was matched by
        // an end.
        EXPECT_EQ(port.BusyDepth, 0) << "normal pointer again";
        ExpectNumbered(doc.Table);
    }
}

TEST(TableOps, AppendRowAddsANumberedEmptyRowAndMovesToItsFirstField) {
    TDocument doc = MakeDoc(3, 3, /*col*/ 3, /*row*/ 2);
    TFakeUserPort port;
    AppendRow(doc, port);
    const TCellTable& t = doc.Table;
    ASSERT_EQ(t.RowCount(), 5);
    EXPECT_EQ(t.Cells(0, 4), "0004");
    EXPECT_EQ(Row(t, 4), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(Row(t, 3), (std::vector<std::string>{"c1r3", "c2r3", "c3r3"}));
    // The selection leaves column 3, row 2 for the first field of the new record, not for the same
    // column in it.
    EXPECT_EQ(t.Row(), 4);
    EXPECT_EQ(t.Col(), 1);
}

TEST(TableOps, InsertRowShiftsTheCurrentRowAndBelowDown) {
    for (int cur : {1, 2, 3}) {
        SCOPED_TRACE(cur);
        TDocument doc = MakeDoc(3, 2, /*col*/ 2, cur);
        TFakeUserPort port;
        InsertRow(doc, port);
        const TCellTable& t = doc.Table;
        ASSERT_EQ(t.RowCount(), 5);
        ExpectNumbered(t);
        // The new row goes in before the current one. With row 2 current, row 1 stays, row 2
        // becomes empty, and the old records 2 and 3 are found in rows 3 and 4.
        for (int r = 1; r < cur; ++r)
            EXPECT_EQ(t.Cells(1, r), "c1r" + std::to_string(r));
        EXPECT_EQ(Row(t, cur), (std::vector<std::string>{"", ""}));
        for (int r = cur + 1; r <= 4; ++r)
            EXPECT_EQ(t.Cells(2, r), "c2r" + std::to_string(r - 1));
        EXPECT_EQ(t.Row(), cur);
        EXPECT_EQ(t.Col(), 2);
        EXPECT_EQ(t.Cells(1, 0), "F1") << "field names stay";
    }
}

TEST(TableOps, DeleteRowPullsTheRowsBelowUp) {
    struct Case {
        int Cur, WantCur;
        std::vector<std::string> WantColumn1;
    } cases[] = {
        {2, 2, {"c1r1", "c1r3", "c1r4"}}, // the following record moves in
        {4, 3, {"c1r1", "c1r2", "c1r3"}}, // the new last record becomes current
        {1, 1, {"c1r2", "c1r3", "c1r4"}},
    };
    // The selection keeps its row number, so the next record moves in under it. Only after
    // deleting the last of the four records is there no row 4 left, and the selection drops to 3.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Cur);
        TDocument doc = MakeDoc(4, 2, /*col*/ 2, k.Cur);
        TFakeUserPort port;
        port.Answers = {TMsgResult::Yes};
        DeleteRow(doc, port);
        const TCellTable& t = doc.Table;
        ASSERT_EQ(port.Boxes.size(), 1u);
        EXPECT_EQ(port.Boxes[0].Text, "Do you really want to delete the selected row?");
        EXPECT_EQ(port.Boxes[0].Caption, "Confirm");
        EXPECT_EQ(port.Boxes[0].Icon, TMsgIcon::Question);
        EXPECT_EQ(port.Boxes[0].Buttons, TMsgButtons::YesNo);
        ASSERT_EQ(t.RowCount(), 4);
        ExpectNumbered(t);
        for (int r = 1; r <= 3; ++r)
            EXPECT_EQ(t.Cells(1, r), k.WantColumn1[r - 1]);
        EXPECT_EQ(t.Row(), k.WantCur);
        EXPECT_EQ(t.Col(), 2);
    }
}

TEST(TableOps, AnsweringNoChangesNothing) {
    for (TOp op : {DeleteRow, DeleteColumn}) {
        // Both states of the flag are tried, because a command that merely cleared it, or merely
        // set it, would pass with one of them.
        for (bool modified : {false, true}) {
            TDocument doc = MakeDoc(3, 3, 2, 2);
            doc.SetModified(modified);
            TTableShot before = Shot(doc.Table);
            TFakeUserPort port;
            port.Answers = {TMsgResult::No};
            op(doc, port);
            EXPECT_EQ(port.Boxes.size(), 1u);
            EXPECT_TRUE(Shot(doc.Table) == before);
            EXPECT_EQ(doc.Modified(), modified);
            EXPECT_EQ(port.BusyCalls, 0);
        }
    }
}

TEST(TableOps, AppendColumnAddsANamedEmptyColumnAndMovesToRowOne) {
    TDocument doc = MakeDoc(3, 5, /*col*/ 2, /*row*/ 3);
    TFakeUserPort port;
    AppendColumn(doc, port);
    const TCellTable& t = doc.Table;
    ASSERT_EQ(t.ColCount(), 7);
    EXPECT_EQ(t.Cells(6, 0), "Field 6");
    // A new column gets the fixed width 60; following the pattern of this document it would have
    // had 46.
    EXPECT_EQ(t.ColWidths(6), 60);
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(t.Cells(6, r), "");
    EXPECT_EQ(t.ColWidths(5), 45);
    EXPECT_EQ(t.Col(), 6);
    EXPECT_EQ(t.Row(), 1);
}

TEST(TableOps, InsertColumnShiftsFieldsRightWithNamesAndWidths) {
    // The current row is 2 on purpose: inserting a field keeps the row, whereas appending one goes
    // to row 1.
    TDocument doc = MakeDoc(2, 3, /*col*/ 1, /*row*/ 2);
    TFakeUserPort port;
    InsertColumn(doc, port);
    const TCellTable& t = doc.Table;
    ASSERT_EQ(t.ColCount(), 5);
    EXPECT_EQ(Row(t, 0), (std::vector<std::string>{"Field 1", "F1", "F2", "F3"}));
    EXPECT_EQ(Row(t, 2), (std::vector<std::string>{"", "c1r2", "c2r2", "c3r2"}));
    std::vector<int> widths;
    for (int c = 0; c < 5; ++c)
        widths.push_back(t.ColWidths(c));
    // Column 0 stands at 34, the new field has 60, and the old widths 41, 42 and 43 have moved one
    // place right together with their names.
    EXPECT_EQ(widths, (std::vector<int>{34, 60, 41, 42, 43}));
    EXPECT_EQ(t.Col(), 1);
    EXPECT_EQ(t.Row(), 2);
    ExpectNumbered(t);

    // Names are not made unique: a second insert at column 2 next to an
    // existing "Field 2" gives two of them.
    doc.Table.SetCell(2, 0, "Field 2");
    doc.Table.SetCol(2);
    // The new name comes from the position alone, so the earlier Field 2 moves to column 3 and
    // keeps its name beside the new one. The reference t still shows the current table here, since
    // it refers to the one inside doc.
    InsertColumn(doc, port);
    EXPECT_EQ(t.Cells(2, 0), "Field 2");
    EXPECT_EQ(t.Cells(3, 0), "Field 2");
    EXPECT_EQ(t.Cells(1, 0), "Field 1") << "existing names are not renumbered";
}

TEST(TableOps, DeleteColumnPullsFieldsLeftWithTheirWidths) {
    struct Case {
        int Cur, WantCur;
        std::vector<std::string> WantNames;
        std::vector<int> WantWidths;
    } cases[] = {
        {3, 2, {"F1", "F2"}, {34, 41, 42}}, // the last field: the new last one becomes current
        {1, 1, {"F2", "F3"}, {34, 42, 43}},
        {2, 2, {"F1", "F3"}, {34, 41, 43}},
    };
    // Row 0 moves with the data, so names and widths must stay in step. Deleting field 3 of 3
    // leaves no column 3, and the selection falls back to 2; in the other cases it keeps its
    // number.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Cur);
        TDocument doc = MakeDoc(2, 3, k.Cur, 2);
        TFakeUserPort port;
        port.Answers = {TMsgResult::Yes};
        DeleteColumn(doc, port);
        const TCellTable& t = doc.Table;
        ASSERT_EQ(port.Boxes.size(), 1u);
        EXPECT_EQ(port.Boxes[0].Text, "Do you really want to delete the selected column?");
        EXPECT_EQ(port.Boxes[0].Caption, "Confirm");
        EXPECT_EQ(port.Boxes[0].Icon, TMsgIcon::Question);
        EXPECT_EQ(port.Boxes[0].Buttons, TMsgButtons::YesNo);
        ASSERT_EQ(t.ColCount(), 3);
        EXPECT_EQ(Row(t, 0), k.WantNames);
        std::vector<int> widths{t.ColWidths(0), t.ColWidths(1), t.ColWidths(2)};
        EXPECT_EQ(widths, k.WantWidths);
        EXPECT_EQ(t.Col(), k.WantCur);
        EXPECT_EQ(t.Row(), 2);
        ExpectNumbered(t);
    }
}

TEST(TableOps, RecordNumbersHaveAtLeastFourDigits) {
    const std::pair<int, const char*> cases[] = {{0, "0000"},    {7, "0007"},        {999, "0999"},
                                                 {5001, "5001"}, {123456, "123456"}, {-5, "-0005"}};
    // Four is a minimum and not a fixed length: 123456 is not cut. A minus sign comes on top of
    // the four digits, so -5 gives five characters.
    for (auto [r, text] : cases)
        EXPECT_EQ(RecordNumberText(r), text);
}

TEST(TableOps, RenumberRecordsAfterADraggedRow) {
    TDocument doc = MakeDoc(5, 2);
    // Dragging carries column 0 along, so the number 0005 now stands in row 1. Renumbering
    // rewrites that column by position and leaves the fields as they are.
    doc.Table.MoveRow(5, 1);
    ASSERT_EQ(doc.Table.Cells(0, 1), "0005");
    TFakeUserPort port;
    RenumberRecords(doc, port);
    ExpectNumbered(doc.Table);
    EXPECT_EQ(doc.Table.Cells(1, 1), "c1r5") << "the data stays where it was dragged";
    EXPECT_FALSE(doc.Modified()) << "the caller sets Modified";
    EXPECT_EQ(port.BusyCalls, 1);
    EXPECT_EQ(port.BusyDepth, 0);
}

// The commands move whole rows and columns; that must give exactly what
// copying cell by cell, row by row gives. These are those steps, literally.
namespace literal {

void InsertRow(TCellTable& t) {
    // R is the count after growing, so the last row is R - 1. The current row is read once, before
    // the table changes.
    int R = t.RowCount() + 1, C = t.ColCount(), cur = t.Row();
    t.SetRowCount(R);
    for (int r = 1; r < R; ++r)
        t.SetCell(0, r, RecordNumberText(r));
    // Copying runs from the bottom up. From the top down, the current row would overwrite the next
    // one before that had been copied, and the same record would fill all the rows below.
    for (int r = R - 1; r > cur; --r)
        for (int c = 1; c < C; ++c)
            t.SetCell(c, r, t.Cells(c, r - 1));
    // Clearing must wait until the old content has been copied down.
    for (int c = 1; c < C; ++c)
        t.SetCell(c, cur, "");
}

void DeleteRow(TCellTable& t) {
    int R = t.RowCount(), C = t.ColCount(), cur = t.Row();
    // Here the copying runs downwards, as each row is overwritten only after its content has moved
    // up. If the last record is the current one, the loop does nothing and the shrinking alone
    // removes it.
    for (int r = cur + 1; r < R; ++r)
        for (int c = 1; c < C; ++c)
            t.SetCell(c, r - 1, t.Cells(c, r));
    // Shrinking comes after the copying, or the last record would be lost instead of the current
    // one. It also pulls the selection back when that stood on the last row, which is why t.Row()
    // is read afresh below.
    t.SetRowCount(R - 1);
    for (int r = t.Row(); r < t.RowCount(); ++r)
        t.SetCell(0, r, RecordNumberText(r));
}

void InsertColumn(TCellTable& t) {
    int C = t.ColCount() + 1, R = t.RowCount(), cur = t.Col();
    t.SetColCount(C);
    // Working from right to left keeps each column intact until it has been copied. Rows start at
    // 0 here, so the field name travels with its data, and the width is copied separately.
    for (int c = C - 1; c > cur; --c) {
        for (int r = 0; r < R; ++r)
            t.SetCell(c, r, t.Cells(c - 1, r));
        t.SetColWidth(c, t.ColWidths(c - 1));
    }
    // This clears row 0 as well, so the new name can only be written afterwards.
    for (int r = 0; r < R; ++r)
        t.SetCell(cur, r, "");
    t.SetCell(cur, 0, "Field " + std::to_string(cur));
    t.SetColWidth(cur, 60);
}

void DeleteColumn(TCellTable& t) {
    int C = t.ColCount(), R = t.RowCount(), cur = t.Col();
    // The columns to the right of the current one move left in ascending order, names and widths
    // included. The last column is then a duplicate, which the final shrinking drops.
    for (int c = cur + 1; c < C; ++c) {
        for (int r = 0; r < R; ++r)
            t.SetCell(c - 1, r, t.Cells(c, r));
        t.SetColWidth(c - 1, t.ColWidths(c));
    }
    t.SetColCount(C - 1);
}

} // namespace literal

TEST(TableOps, SameResultAsCopyingCellByCell) {
    struct Case {
        const char* Name;
        TOp Op;
        void (*Literal)(TCellTable&);
    } cases[] = {
        {"InsertRow", InsertRow, literal::InsertRow},
        {"DeleteRow", DeleteRow, literal::DeleteRow},
        {"InsertColumn", InsertColumn, literal::InsertColumn},
        {"DeleteColumn", DeleteColumn, literal::DeleteColumn},
    };
    // The fixed seed makes each run use the same tables, so a failure can be repeated.
    std::mt19937 rng(7);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        for (int round = 0; round < 60; ++round) {
            // Tables have 2 to 9 records and 2 to 7 fields, so no command meets a limit and is
            // refused. The current cell is drawn from within them, first and last places included.
            int records = 2 + static_cast<int>(rng() % 8);
            int fields = 2 + static_cast<int>(rng() % 6);
            int col = 1 + static_cast<int>(rng() % fields);
            int row = 1 + static_cast<int>(rng() % records);
            TDocument doc = MakeDoc(records, fields, col, row);
            // The plain version works on its own copy, made before the command runs, so the two
            // cannot influence each other.
            TCellTable expected = doc.Table;
            k.Literal(expected);
            TFakeUserPort port;
            port.Answers = {TMsgResult::Yes};
            k.Op(doc, port);
            ASSERT_TRUE(Shot(doc.Table) == Shot(expected))
                << records << "x" << fields << " at " << col << "," << row;
        }
    }
}
