/*
 * Checks that observers of a table and its document can rely on the announcements alone. One test
 * runs each command against a mirror fed only by announcements and compares the two at the end;
 * another reads the table from inside the callbacks to prove that they come before the change; the
 * last counts calls when values are set to what they already are. Observers are attached after the
 * document has been filled, so the filling itself isn't recorded.
 */
#include <gtest/gtest.h>

#include <functional>

#include "FakeUserPort.h"
#include "TableMirror.h"
#include "TableSupport.h"
#include "document/Sort.h"
#include "document/TableOps.h"

namespace {

// Texts that start with a number out of row order, so that a sort moves rows.
TDocument MakeDoc(int records, int fields) {
    // Mind the order: this function takes records first, the one it calls takes fields first.
    TDocument doc = MakePlaceNamedDoc(fields, records, [](int c) { return 40 + c; });
    // For five records column 2 starts with 3, 0, 7, 4, 1 from top to bottom, which is neither
    // rising nor falling, so sorting in either direction has rows to move.
    for (int c = 1; c <= fields; ++c)
        for (int r = 1; r <= records; ++r)
            doc.Table.SetCell(c, r, std::to_string((r * 7 + c * 3) % 10) + "c" + std::to_string(c));
    doc.Table.SetCurrent(2, 3);
    return doc;
}

struct TCommandCase {
    const char* Name;
    std::function<void(TDocument&, TUserPort&)> Run;
};

// Every table command, on a table whose current cell sits inside, on the last
// row and on the last column; a copy kept from the announcements alone must
// come out equal to the table each time.
TEST(Announcements, EveryTableCommandAnnouncesAllItChanges) {
    // Free functions and lambdas share one signature, so a command that needs no port simply
    // ignores it. The two assignments at the end bring in 2 records with 7 fields and 9 records
    // with 1 field; against the 5 by 3 at the start, one dimension shrinks while the other grows.
    const TCommandCase cases[] = {
        {"AppendRow", AppendRow},
        {"InsertRow", InsertRow},
        {"DeleteRow", DeleteRow},
        {"AppendColumn", AppendColumn},
        {"InsertColumn", InsertColumn},
        {"DeleteColumn", DeleteColumn},
        {"SortNormal", [](TDocument& d, TUserPort& p) { SortByColumn(d, p, +1, '.'); }},
        {"SortReverse", [](TDocument& d, TUserPort& p) { SortByColumn(d, p, -1, '.'); }},
        {"MoveRowDownAndRenumber",
         [](TDocument& d, TUserPort& p) {
             d.Table.MoveRow(1, 4);
             RenumberRecords(d, p);
         }},
        {"MoveRowUp", [](TDocument& d, TUserPort&) { d.Table.MoveRow(4, 2); }},
        {"MoveColumnRight", [](TDocument& d, TUserPort&) { d.Table.MoveColumn(1, 3); }},
        {"MoveColumnLeft", [](TDocument& d, TUserPort&) { d.Table.MoveColumn(3, 1); }},
        {"SetCellAndWidth",
         [](TDocument& d, TUserPort&) {
             d.Table.SetCell(1, 0, "Name");
             d.Table.SetCell(2, 2, "text");
             d.Table.SetColWidth(2, 99);
         }},
        {"ShrinkAndGrow",
         [](TDocument& d, TUserPort&) {
             // Ends at the size it began with, 6 rows and 4 columns, so the sizes alone can't tell
             // whether the steps between were announced; the cells have to agree as well.
             d.Table.SetRowCount(3);
             d.Table.SetColCount(2);
             d.Table.SetColCount(4);
             d.Table.SetRowCount(6);
         }},
        {"AssignAnotherTable", [](TDocument& d, TUserPort&) { d.Table = MakeDoc(2, 7).Table; }},
        {"AssignAnotherDocument", [](TDocument& d, TUserPort&) { d = MakeDoc(9, 1); }},
    };
    const std::pair<int, int> currents[] = {{2, 3}, {3, 5}, {1, 1}};
    for (const TCommandCase& k : cases) {
        for (auto [col, row] : currents) {
            TDocument doc = MakeDoc(5, 3);
            doc.Table.SetCurrent(col, row);
            // Made once the current cell is set and before the command runs, so it starts equal to
            // the table and learns the rest from announcements.
            TTableMirror mirror(doc);
            TFakeUserPort port;
            // Answers laid in for commands that ask before they act; with Yes they go through and
            // there is a change to compare.
            port.Answers.assign(4, TMsgResult::Yes);
            k.Run(doc, port);
            // An empty result means that no difference was found; otherwise the text itself
            // appears in the failure.
            EXPECT_EQ(mirror.Check(), "") << k.Name << " at " << col << "," << row;
        }
    }
}

// What a recorder needs to undo a change: the old texts are still in the
// table when the change is announced beforehand.
TEST(Announcements, TheOldStateIsReadableBeforeEachChange) {
    struct TRecorder : TTableObserver {
        // The callbacks bring only positions, so the recorder needs its own way to the table to
        // read the texts.
        const TCellTable* T = nullptr;
        std::vector<std::string> Old;
        void CellsChanging(const TCellRange& r) override {
            for (int row = r.Top; row <= r.Bottom; ++row)
                for (int c = r.Left; c <= r.Right; ++c)
                    Old.push_back(T->Cells(c, row));
        }
        void RowsRemoving(int first, int count) override {
            // One column is enough to tell which row is about to go.
            for (int r = first; r < first + count; ++r)
                Old.push_back(T->Cells(1, r));
        }
    };
    TDocument doc = MakeDoc(3, 2);
    TRecorder rec;
    rec.T = &doc.Table;
    doc.Table.AddObserver(&rec);
    doc.Table.SetCell(1, 2, "new");
    doc.Table.RemoveRowAt(3);
    // The recorder is declared after the document and destroyed before it, so it must be taken off
    // while it still exists.
    doc.Table.RemoveObserver(&rec);
    // A second document from the same formula stands for the state before the changes: the
    // expected texts are "7c1" and "4c1", and "new" must not appear.
    const TDocument fresh = MakeDoc(3, 2);
    EXPECT_EQ(rec.Old,
              (std::vector<std::string>{fresh.Table.Cells(1, 2), fresh.Table.Cells(1, 3)}));
}

TEST(Announcements, AnUnchangedValueIsNotAnnounced) {
    TDocument doc = MakeDoc(2, 2);
    struct TCounter : TDocumentObserver {
        // One counter for all kinds of call, so the zero below rules them all out at once.
        int Calls = 0;
        void CellsChanged(const TCellRange&) override { ++Calls; }
        void ColumnWidthChanged(int, int) override { ++Calls; }
        void CurrentCellChanged(int, int) override { ++Calls; }
        void ModifiedChanged(bool) override { ++Calls; }
        void DatabaseNameChanged(const std::string&) override { ++Calls; }
    } counter;
    doc.AddObserver(&counter);
    doc.Table.SetCell(1, 1, doc.Table.Cells(1, 1));
    doc.Table.SetColWidth(1, doc.Table.ColWidths(1));
    doc.Table.SetCurrent(doc.Table.Col(), doc.Table.Row());
    doc.SetModified(doc.Modified());
    doc.SetDatabaseName(doc.DatabaseName());
    EXPECT_EQ(counter.Calls, 0);
    doc.SetModified(true);
    doc.Table.SetCell(1, 1, "x");
    // One call for the modified mark and one for the cell. The mark is already set when the cell
    // changes, so it isn't announced again. The two calls also prove that the counter was attached
    // while it stood at 0.
    EXPECT_EQ(counter.Calls, 2);
    doc.RemoveObserver(&counter);
}

} // namespace
