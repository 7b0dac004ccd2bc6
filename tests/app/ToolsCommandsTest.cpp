#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "MainWindowFixture.h"
#include "dialogs/FindDialog.h"

// The Tools menu through the real main window: the grid must always show
// the table as the command left it, current cell included.
class ToolsCommandsTest : public MainWindowTest {
protected:
    // The grid's current cell in table coordinates (column, row).
    std::pair<int, int> GridCell() {
        const QModelIndex i = Grid().currentIndex();
        return i.isValid() ? std::pair{i.column() + 1, i.row() + 1} : std::pair{-1, -1};
    }
    std::pair<int, int> TableCell() const { return {Doc.Table.Col(), Doc.Table.Row()}; }
    QString Shown(int c, int r) { return Grid().model()->index(r - 1, c - 1).data().toString(); }
    QString RecordHeader(int r) {
        return Grid().model()->headerData(r - 1, Qt::Vertical).toString();
    }
    // The current cell lies inside the visible part of the grid.
    bool CurrentCellInView() {
        return Grid().viewport()->rect().contains(Grid().visualRect(Grid().currentIndex()));
    }
};

TEST_F(ToolsCommandsTest, RowAndColumnCommandsKeepTheGridOnTheTable) {
    OpenTable(3, 3);
    for (int r = 1; r <= 3; ++r)
        Doc.Table.SetCell(2, r, "r" + std::to_string(r));
    SetCurrent(2, 2);
    Type("new"); // typed over the cell, its editor still open
    ASSERT_NE(Grid().Editor(), nullptr);

    struct Step {
        const char* Name;
        QAction* Command;
        std::pair<int, int> Current;
        int Fields, Records;
    } steps[] = {
        {"insert row", Action("Insert_Row"), {2, 2}, 3, 4},
        {"append row", Action("B_Append_Row"), {1, 5}, 3, 5},
        {"insert column", Action("Insert_Column"), {1, 5}, 4, 5},
        {"append column", Action("B_Append_column"), {5, 1}, 5, 5},
    };
    for (const Step& s : steps) {
        s.Command->trigger();
        SCOPED_TRACE(s.Name);
        EXPECT_EQ(Grid().Editor(), nullptr);
        EXPECT_EQ(TableCell(), s.Current);
        EXPECT_EQ(GridCell(), s.Current);
        EXPECT_EQ(Grid().model()->columnCount(), s.Fields);
        EXPECT_EQ(Grid().model()->rowCount(), s.Records);
        EXPECT_EQ(RecordHeader(s.Records), QString::asprintf("%04d", s.Records));
        EXPECT_TRUE(Doc.Modified());
    }
    // The typed text went down with its record; the new field 1 is empty
    // and the old ones moved right with their names and widths.
    EXPECT_EQ(Shown(3, 3), "new");
    EXPECT_EQ(Shown(3, 4), "r3");
    EXPECT_TRUE(Shown(1, 2).isEmpty());
    EXPECT_EQ(Grid().model()->headerData(0, Qt::Horizontal).toString(), "Field 1");
    EXPECT_EQ(Grid().model()->headerData(1, Qt::Horizontal).toString(), "Field1");
    EXPECT_EQ(Grid().model()->headerData(4, Qt::Horizontal).toString(), "Field 5");
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(Grid().horizontalHeader()->sectionSize(c), 60);
}

TEST_F(ToolsCommandsTest, DeleteAsksAndNoChangesNothing) {
    OpenTable(3, 4);
    Doc.Table.SetCell(3, 4, "last");
    SetCurrent(3, 4);

    Port.Answers = {TMsgResult::No, TMsgResult::No};
    Action("Deleterow1")->trigger();
    Action("B_Delete_column")->trigger();
    ASSERT_EQ(Port.Boxes.size(), 2u);
    EXPECT_EQ(Port.Boxes[0].Text, "Do you really want to delete the selected row?");
    EXPECT_EQ(Port.Boxes[1].Text, "Do you really want to delete the selected column?");
    EXPECT_EQ(Port.Boxes[1].Caption, "Confirm");
    EXPECT_FALSE(Doc.Modified());
    EXPECT_EQ(Grid().model()->rowCount(), 4);
    EXPECT_EQ(Grid().model()->columnCount(), 3);
    EXPECT_EQ(GridCell(), std::pair(3, 4));

    // Yes on the last record and the last field: the grid moves to the new
    // last ones.
    Port.Answers = {TMsgResult::Yes, TMsgResult::Yes};
    Action("B_Delete_row")->trigger();
    Action("DeleteColumn1")->trigger();
    EXPECT_TRUE(Doc.Modified());
    EXPECT_EQ(Grid().model()->rowCount(), 3);
    EXPECT_EQ(Grid().model()->columnCount(), 2);
    EXPECT_EQ(TableCell(), std::pair(2, 3));
    EXPECT_EQ(GridCell(), std::pair(2, 3));
}

// Delete Row and Delete Column keep the current row or column: the next
// record or field moves into it, and only past the end does the last one
// become current. What is typed next goes into the cell the user sees.
TEST_F(ToolsCommandsTest, DeleteKeepsTheCurrentRowOrColumnAndTypingGoesThere) {
    const struct {
        const char* Name;
        bool Row;
        int Fields, Records;
        std::pair<int, int> Before, After;
        std::string MovedIn; // the text the current cell shows after the delete
    } cases[] = {
        {"row in the middle", true, 3, 4, {2, 2}, {2, 2}, "c2r3"},
        {"last row", true, 3, 4, {2, 4}, {2, 3}, "c2r3"},
        {"first of two rows", true, 3, 2, {2, 1}, {2, 1}, "c2r2"},
        {"column in the middle", false, 3, 4, {2, 2}, {2, 2}, "c3r2"},
        {"last column", false, 3, 4, {3, 2}, {2, 2}, "c2r2"},
        {"first of two columns", false, 2, 4, {1, 3}, {1, 3}, "c2r3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        OpenTable(c.Fields, c.Records);
        for (int col = 1; col <= c.Fields; ++col)
            for (int r = 1; r <= c.Records; ++r)
                Doc.Table.SetCell(col, r, "c" + std::to_string(col) + "r" + std::to_string(r));
        Window->SetTableOpen(true);
        SetCurrent(c.Before.first, c.Before.second);
        Port.Answers = {TMsgResult::Yes};
        Action(c.Row ? "Deleterow1" : "DeleteColumn1")->trigger();
        EXPECT_EQ(TableCell(), c.After);
        EXPECT_EQ(GridCell(), c.After);
        EXPECT_EQ(Cell(c.After.first, c.After.second), c.MovedIn);
        Type("x");
        Key(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !Grid().Editor(); }));
        EXPECT_EQ(Cell(c.After.first, c.After.second), "x");
        // The cell before the deleted one is untouched.
        const int before = c.Row ? c.After.second - 1 : c.After.first - 1;
        if (before >= 1) {
            const int col = c.Row ? c.After.first : before, row = c.Row ? before : c.After.second;
            EXPECT_EQ(Cell(col, row), "c" + std::to_string(col) + "r" + std::to_string(row));
        }
    }
}

TEST_F(ToolsCommandsTest, AppendedRowOfALongTableIsScrolledIntoView) {
    OpenTable(2, 80);
    Action("Append_row")->trigger();
    EXPECT_EQ(GridCell(), std::pair(1, 81));
    EXPECT_TRUE(CurrentCellInView());
}

TEST_F(ToolsCommandsTest, SortOrdersTheShownRecordsAndLeavesModified) {
    OpenTable(2, 4);
    const char* keys[] = {"10", "b", "9", ""};
    for (int r = 1; r <= 4; ++r) {
        Doc.Table.SetCell(2, r, keys[r - 1]);
        Doc.Table.SetCell(1, r, "rec" + std::to_string(r));
    }
    SetCurrent(2, 3);
    struct Case {
        QAction* Command;
        bool ModifiedBefore;
        QStringList Keys, Partners;
    } cases[] = {
        {Action("B_Sort_normal"), false, {"", "9", "10", "b"}, {"rec4", "rec3", "rec1", "rec2"}},
        {Action("SortReverse"), true, {"b", "10", "9", ""}, {"rec2", "rec1", "rec3", "rec4"}},
    };
    for (const Case& c : cases) {
        Doc.SetModified(c.ModifiedBefore);
        // The model reads the table live: the view must be told to redraw.
        QSignalSpy reset(Grid().model(), &QAbstractItemModel::modelReset);
        QSignalSpy changed(Grid().model(), &QAbstractItemModel::dataChanged);
        c.Command->trigger();
        EXPECT_GT(reset.count() + changed.count(), 0);
        EXPECT_EQ(Doc.Modified(), c.ModifiedBefore);
        EXPECT_EQ(GridCell(), std::pair(2, 3));
        for (int r = 1; r <= 4; ++r) {
            EXPECT_EQ(Shown(2, r), c.Keys[r - 1]) << r;
            EXPECT_EQ(Shown(1, r), c.Partners[r - 1]) << r; // whole records move
            EXPECT_EQ(RecordHeader(r), QString::asprintf("%04d", r));
        }
    }
}

TEST_F(ToolsCommandsTest, FindMovesTheGridAndTheCloseBoxKeepsTheSearchGoing) {
    OpenTable(3, 60);
    Doc.Table.SetCell(3, 2, "ABCD");
    Doc.Table.SetCell(1, 50, "xabcx");
    std::vector<std::pair<int, int>> seen;
    std::vector<bool> inView;
    // Finds abc twice, then closes the dialog as the command asks.
    auto search = [&](int presses, bool closeButton) {
        WhenModal([&, presses, closeButton](QWidget* w) {
            auto* find = ModalAs<TFindDialog>(w);
            if (!find)
                return;
            EXPECT_EQ(find, Find<TFindDialog>());
            find->E_Find->setText("abc");
            for (int i = 0; i < presses && find->isVisible(); ++i) {
                find->B_FindNext->click();
                seen.push_back(GridCell());
                inView.push_back(CurrentCellInView());
            }
            if (!find->isVisible())
                return;
            if (closeButton)
                find->B_Close->click();
            else
                find->close(); // the window's close box
        });
        Action("B_Find1")->trigger();
    };

    search(1, false);
    search(2, true); // goes on after (3, 2) and then runs off the end
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{3, 2}, {1, 50}, {1, 50}}));
    EXPECT_EQ(inView, (std::vector<bool>{true, true, true}));
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text, "Search text not found.");

    seen.clear();
    search(1, true);  // after the end the search starts at the top again
    search(1, false); // after the Close button, too
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{3, 2}, {3, 2}}));
    EXPECT_EQ(TableCell(), std::pair(3, 2));
    EXPECT_FALSE(Doc.Modified());
}
