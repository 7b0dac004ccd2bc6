/*
 * Runs the window's edit commands through menu actions, keys, header moves and dialogs, and checks
 * what they leave in the document, the undo history and the clipboard. A test fills a small table
 * with Open, which also starts an empty history, so the next command is the first step. Snapshots
 * taken before and after a command are the yardstick for undo and redo. Dialog commands go through
 * InDialog, and typed text is ended with EndEdit before its result is read.
 */
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>

#include "MainWindowFixture.h"
#include "dialogs/EditCellDialog.h"
#include "dialogs/PropertiesDialog.h"

namespace {

// What undo and redo have to restore, compared member by member: the current cell and the change
// mark count as much as the texts. Column widths are not held here, so a test about widths must
// check them itself.
struct TState {
    std::vector<std::vector<std::string>> Cells; // [r][c]
    std::string Name;
    int Col, Row;
    bool Modified;
    bool operator==(const TState&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TState. A failed comparison then shows readable cells.
void PrintTo(const TState& s, std::ostream* os) {
    *os << "name " << s.Name << ", current " << s.Col << "," << s.Row
        << (s.Modified ? ", modified" : "") << ", cells";
    for (const auto& row : s.Cells)
        for (const std::string& cell : row)
            *os << " [" << cell << "]";
}

class UndoRangeTest : public MainWindowTest {
protected:
    // 3 fields by 4 records, cells "c<c>r<r>".
    void Open() {
        OpenTable(3, 4);
        for (int c = 1; c <= 3; ++c)
            for (int r = 1; r <= 4; ++r)
                Doc.Table.SetCell(c, r, "c" + std::to_string(c) + "r" + std::to_string(r));
        Window->SetTableOpen(true); // what was set up is no step
        // Cleared so that a mark seen later comes from the command under test; the cases of a loop
        // share one document.
        Doc.SetModified(false);
    }
    TState Snapshot() const {
        TState s{{}, Doc.DatabaseName(), Doc.Table.Col(), Doc.Table.Row(), Doc.Modified()};
        // Row 0, above the first record, is taken along: with 4 records RowCount is 5, and record
        // r lands in Cells[r].
        for (int r = 0; r < Doc.Table.RowCount(); ++r) {
            const auto row = Doc.Table.RowCells(r);
            s.Cells.emplace_back(row.begin(), row.end());
        }
        return s;
    }
    // Works the modal dialog T with act once item has opened it.
    template <class T> void InDialog(const char* item, std::function<void(T&)> act) {
        // Registered before the trigger, since a modal dialog holds up the trigger until it
        // closes. The lambda keeps its own copy of act, and a dialog of another type leaves act
        // uncalled.
        WhenModal([act](QWidget* w) {
            if (T* dialog = ModalAs<T>(w))
                act(*dialog);
        });
        Action(item)->trigger();
    }
    // Enter ends the edit; the editor closes once the events are through.
    void EndEdit() {
        Key(Qt::Key_Return);
        // A fatal assertion returns from this helper alone; the calling test carries on after it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !Grid().Editor(); }));
    }
    // The text keeps its mnemonic sign, hence the ampersand in the expected menu names; tool tips
    // are compared without one.
    std::string Text(const char* action) const { return Action(action)->text().toStdString(); }
};

} // namespace

TEST_F(UndoRangeTest, EveryChangeIsOneStepUndoneAndRedoneByName) {
    // Step is the name the menu and tool tip must show after the command. Each Run starts with
    // cell (2, 2) current unless Prepare selects a range first; a null Prepare makes an empty
    // function, which the loop skips.
    const struct {
        const char* Step;
        std::function<void()> Run;
        std::function<void()> Prepare; // what goes before, no step
    } cases[] = {
        {"Typing",
         [this] {
             Type("ab");
             EndEdit();
         },
         nullptr},
        {"Cut Cell", [this] { Action("Cut1")->trigger(); }, nullptr},
        {"Paste Cell",
         [this] {
             QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
             Action("Paste2")->trigger();
         },
         nullptr},
        {"Sort reverse", [this] { Action("SortReverse")->trigger(); }, nullptr},
        {"Insert Row", [this] { Action("Insert_Row")->trigger(); }, nullptr},
        {"Delete Column", [this] { Action("DeleteColumn1")->trigger(); }, nullptr},
        {"Edit Cell",
         [this] {
             InDialog<TEditCellDialog>("Edit1", [](TEditCellDialog& bank) {
                 bank.E_FieldName->setText(QStringLiteral("Street"));
                 bank.Memo1->setPlainText(QStringLiteral("new text"));
                 bank.Confirm();
             });
         },
         nullptr},
        {"DB Properties",
         [this] {
             InDialog<TPropertiesDialog>("Properties", [](TPropertiesDialog& dlg) {
                 dlg.E_Name->setText(QStringLiteral("Renamed"));
                 QTest::mouseClick(dlg.B_OK, Qt::LeftButton);
             });
         },
         nullptr},
        {"Move Record", [this] { Grid().verticalHeader()->moveSection(3, 0); }, nullptr},
        {"Move Field", [this] { Grid().horizontalHeader()->moveSection(0, 2); }, nullptr},
        {"Cut", [this] { Key(Qt::Key_X, Qt::ControlModifier); }, [this] { Select(1, 2, 2, 3); }},
        {"Paste",
         [this] {
             // A block of two by two that just fits from (2, 2): x and y go to record 2, z and w
             // to record 3, in fields 2 and 3.
             QGuiApplication::clipboard()->setText(QStringLiteral("x\ty\nz\tw\n"));
             Key(Qt::Key_V, Qt::ControlModifier);
         },
         nullptr},
        {"Delete", [this] { Key(Qt::Key_Delete); }, [this] { Select(2, 1, 3, 4); }},
    };
    for (const auto& c : cases) {
        Open();
        SetCurrent(2, 2);
        if (c.Prepare)
            c.Prepare();
        // The bare name shows that Open dropped the steps of the case before and that Prepare
        // added none.
        EXPECT_EQ(Text("Undo1"), "&Undo");
        EXPECT_FALSE(Action("B_Undo")->isEnabled());
        const TState before = Snapshot();
        c.Run();
        // Back from a dialog the keys are the window's again (the offscreen
        // platform leaves the hidden dialog active).
        QApplication::setActiveWindow(Window.get());
        Window->Tick(); // as the window's timer would, between commands
        const TState after = Snapshot();
        // A command that changed nothing would make the undo checks below meaningless, so the test
        // stops here.
        ASSERT_NE(after, before) << c.Step;
        EXPECT_EQ(Text("Undo1"), std::string("&Undo ") + c.Step);
        EXPECT_EQ(Action("B_Undo")->toolTip().toStdString(), std::string("Undo ") + c.Step);
        EXPECT_TRUE(Action("B_Undo")->isEnabled()) << c.Step;
        EXPECT_FALSE(Action("Redo1")->isEnabled()) << c.Step;

        Key(Qt::Key_Z, Qt::ControlModifier);
        // The snapshot was taken with the mark off, so undoing the one step must clear the mark
        // too.
        EXPECT_EQ(Snapshot(), before) << c.Step;
        EXPECT_EQ(Text("Redo1"), std::string("&Redo ") + c.Step);
        EXPECT_FALSE(Action("Undo1")->isEnabled()) << c.Step;
        Key(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(Snapshot(), after) << c.Step;
        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); // nothing left to redo
        EXPECT_EQ(Snapshot(), after) << c.Step;
        Action("B_Undo")->trigger();
        EXPECT_EQ(Snapshot(), before) << c.Step << ", from the tool bar";
    }
}

TEST_F(UndoRangeTest, TheChangeMarkFollowsTheHistoryAndANewTableStartsAnother) {
    Open();
    Type("x");
    EndEdit();
    Window->RefreshStatus();
    EXPECT_EQ(StatusPanel(2)->text().toStdString(), "New.pdb  +");
    Action("Undo1")->trigger();
    Window->RefreshStatus();
    EXPECT_EQ(StatusPanel(2)->text().toStdString(), "New.pdb ");
    Action("SortReverse")->trigger(); // never a change to save
    // A sort can be undone like other steps, yet the document stays unmodified.
    EXPECT_EQ(Text("Undo1"), "&Undo Sort reverse");
    EXPECT_FALSE(Doc.Modified());

    // The sort is still there to undo and must be gone once a new table is opened.
    Open();
    EXPECT_FALSE(Action("Undo1")->isEnabled());
    EXPECT_FALSE(Action("Redo1")->isEnabled());
    // Gives the history a step, so that the disabled Undo below is due to closing the table.
    Action("Append_row")->trigger();
    Window->CloseTable();
    EXPECT_FALSE(Action("Undo1")->isEnabled());
}

TEST_F(UndoRangeTest, CopyPutsTheRangeAsTextAndAsATable) {
    Open();
    Doc.Table.SetCell(2, 3, "say \"hi\"");
    Window->SetTableOpen(true);
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Grid().SelectedRange(), Doc.Table.DataRange());
    Select(2, 2, 3, 3);
    Key(Qt::Key_C, Qt::ControlModifier);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // Tabs part the fields and a newline ends each record, the last included. A text with quotes
    // is wrapped in quotes and its own are doubled.
    EXPECT_EQ(data->text().toStdString(), "c2r2\tc3r2\n\"say \"\"hi\"\"\"\tc3r3\n");
    EXPECT_TRUE(data->html().contains(QStringLiteral("<td>say &quot;hi&quot;</td><td>c3r3</td>")));
    EXPECT_FALSE(Doc.Modified());
    EXPECT_FALSE(Action("Undo1")->isEnabled());
}

TEST_F(UndoRangeTest, PasteFillsABlockLeavesOutWhatDoesNotFitAndSaysHowMany) {
    Open();
    SetCurrent(3, 3);
    QGuiApplication::clipboard()->setText(QStringLiteral("a\tb\nc\td\ne\tf\n"));
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Cell(3, 3), "a");
    EXPECT_EQ(Cell(3, 4), "c");
    EXPECT_EQ(Doc.Table.RowCount(), 5); // the table does not grow
    EXPECT_EQ(Grid().SelectedRange(), (TCellRange{3, 3, 3, 4}));
    ASSERT_EQ(Port.Boxes.size(), 1u);
    // Pasting two fields by three records at (3, 3) of a 3 by 4 table keeps a and c. Field 4 does
    // not exist, which drops b and d; record 5 does not either, which drops e and f: 4 in all.
    EXPECT_EQ(Port.Boxes[0].Text, "4 cells did not fit into the table and were left out.");
    EXPECT_EQ(Port.Boxes[0].Caption, "Information");

    // One line without a tab goes into the one cell whole, as Paste Cell.
    const QString line(250, QLatin1Char('y'));
    QGuiApplication::clipboard()->setText(line);
    SetCurrent(1, 1);
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Cell(1, 1), std::string(250, 'y'));
    EXPECT_EQ(Cell(2, 1), "c2r1");
}

TEST_F(UndoRangeTest, DeleteEmptiesARangeButNotOneCellOrTheEditorsText) {
    Open();
    SetCurrent(2, 2);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Cell(2, 2), "c2r2");
    EXPECT_FALSE(Doc.Modified());

    Key(Qt::Key_F2); // the editor, cursor at the end
    Key(Qt::Key_Home);
    // With the cursor at the start the key belongs to the editor and takes one character: c2r2
    // becomes 2r2.
    Key(Qt::Key_Delete);
    EndEdit();
    EXPECT_EQ(Cell(2, 2), "2r2");

    Select(1, 3, 2, 4);
    Key(Qt::Key_Delete);
    for (int c = 1; c <= 2; ++c)
        for (int r = 3; r <= 4; ++r)
            EXPECT_EQ(Cell(c, r), "") << c << "," << r;
    // Field 3 lies just outside the range of fields 1 to 2 and must keep its text.
    EXPECT_EQ(Cell(3, 3), "c3r3");
    EXPECT_EQ(Text("Undo1"), "&Undo Delete");
}

// Keys that leave the cell as it was (F2, Enter, Backspace on an empty
// cell, typing undone by Backspace) are no step, though they set the change
// mark as any key does.
TEST_F(UndoRangeTest, KeysThatChangeNothingAreNoStep) {
    const struct {
        const char* Name;
        // The comma operator runs the keys strictly from left to right.
        std::function<void()> Keys;
    } cases[] = {
        {"F2, Enter", [this] { Key(Qt::Key_F2), Key(Qt::Key_Return); }},
        {"Enter, Escape", [this] { Key(Qt::Key_Return), Key(Qt::Key_Escape); }},
        {"typed, then Backspace, then Escape",
         [this] { Key(Qt::Key_F2), Type("q"), Key(Qt::Key_Backspace), Key(Qt::Key_Escape); }},
        {"Backspace on an empty cell", [this] { SetCurrent(1, 1), Key(Qt::Key_Backspace); }},
    };
    for (const auto& c : cases) {
        MakeWindow();
        Open();
        // Emptied for the Backspace case, before the history is started afresh.
        Doc.Table.SetCell(1, 1, std::string());
        Window->SetTableOpen(true);
        SetCurrent(3, 3);
        Action("Cut1")->trigger(); // the step Undo names before and after
        SetCurrent(2, 2);
        const TState before = Snapshot();
        c.Keys();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !Grid().Editor(); })) << c.Name;
        Window->Tick();
        EXPECT_EQ(Text("Undo1"), "&Undo Cut Cell") << c.Name;
        // Just the cells are compared, because the last case moves the current cell from (2, 2) to
        // (1, 1).
        EXPECT_EQ(Snapshot().Cells, before.Cells) << c.Name;
        EXPECT_TRUE(Doc.Modified()) << c.Name;
    }
}

// The width the Edit Cell dialog sets goes back with its text and name; a
// width dragged at the header border is no step.
TEST_F(UndoRangeTest, UndoTakesBackTheWidthEditCellSetButNotADraggedOne) {
    Open();
    SetCurrent(2, 2);
    // Header sections count from 0 and table columns from 1, so this drags the width of field 1.
    Grid().horizontalHeader()->resizeSection(0, 90);
    EXPECT_EQ(Doc.Table.ColWidths(1), 90);
    EXPECT_FALSE(Action("Undo1")->isEnabled());
    InDialog<TEditCellDialog>("Edit1", [](TEditCellDialog& bank) {
        bank.C_FieldWidth->setCurrentText(QStringLiteral("100"));
        // Text and width change in one dialog, so a single Undo must bring back both.
        bank.Memo1->setPlainText(QStringLiteral("new text"));
        bank.Confirm();
    });
    QApplication::setActiveWindow(Window.get());
    EXPECT_EQ(Doc.Table.ColWidths(2), FieldWidthToPixels(100));
    Action("Undo1")->trigger();
    EXPECT_EQ(Cell(2, 2), "c2r2");
    EXPECT_EQ(Doc.Table.ColWidths(2), 60);
    EXPECT_EQ(Grid().horizontalHeader()->sectionSize(1), 60);
    // Undo restores the width of field 2 alone; the 90 dragged on field 1 before the step
    // survives.
    EXPECT_EQ(Doc.Table.ColWidths(1), 90);
    Action("Redo1")->trigger();
    EXPECT_EQ(Doc.Table.ColWidths(2), FieldWidthToPixels(100));
    EXPECT_EQ(Grid().horizontalHeader()->sectionSize(1), FieldWidthToPixels(100));
}
