/*
 * Checks the view that shows one record as a column of text boxes, and the Replace dialog, both
 * reached by shortcuts from the grid. The view and the grid share the document's table and its
 * current cell, so a test acts on one side and reads the other: keys and typing in the view must
 * reach the table, and moves or commands in the window must reach the boxes. Key presses go to the
 * widget that has the focus, so the right window has to be made active before them. The Replace
 * test follows one command through the table, the status bar, the accessible note and Undo.
 */
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <filesystem>

#include "MainWindowFixture.h"
#include "dialogs/RecordView.h"
#include "dialogs/ReplaceDialog.h"
#include "widgets/Beep.h"
#include "widgets/SpokenNote.h"

namespace {

// Cells name their own field and record, so that a box showing the wrong one is seen from its
// text.
class RecordViewTest : public MainWindowTest {
protected:
    // Three records of three fields, "c1r2" in field 1 of record 2.
    void Open() {
        // Row 0 holds the field names. Field 1 keeps the name OpenTable gave it, field 2 gets one
        // with an ampersand, which Qt could take for a shortcut mark, and field 3 gets none, so
        // that the view has to make up a name for it.
        OpenTable(3, 3);
        for (int c = 1; c <= 3; ++c)
            for (int r = 1; r <= 3; ++r)
                Doc.Table.SetCell(c, r, "c" + std::to_string(c) + "r" + std::to_string(r));
        Doc.Table.SetCell(2, 0, "Phone & Fax");
        Doc.Table.SetCell(3, 0, "");
    }
    // Ctrl+R from the grid.
    TRecordView& ShowView() {
        // The view may still hold the focus from an earlier call, so the window and its grid are
        // made active first. Afterwards the view is made the active window, which lets ViewKey
        // find the focus in one of its boxes.
        QApplication::setActiveWindow(Window.get());
        Grid().setFocus();
        Key(Qt::Key_R, Qt::ControlModifier);
        auto* view = Window->findChild<TRecordView*>();
        EXPECT_NE(view, nullptr);
        EXPECT_TRUE(view->isVisible());
        QApplication::setActiveWindow(view);
        return *view;
    }
    // The key goes to whatever has the focus, not to a fixed box, so a Tab sent this way changes
    // where the next key lands. Something must have the focus when it is called.
    static void ViewKey(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
    }
    // Boxes count from 1, as fields do. Box gives null past the last field, which ends the loop,
    // so the length of the result is the number of boxes.
    std::vector<std::string> Shown(TRecordView& view) {
        std::vector<std::string> texts;
        for (int c = 1; view.Box(c); ++c)
            texts.push_back(view.Box(c)->text().toStdString());
        return texts;
    }
    std::pair<int, int> Current() const { return {Doc.Table.Col(), Doc.Table.Row()}; }
};

} // namespace

TEST_F(RecordViewTest, ShowsTheCurrentRecordBesideTheWindow) {
    Open();
    SetCurrent(2, 2);
    // At the screen's left edge, so that there is room on its right.
    Window->move(Window->screen()->availableGeometry().topLeft());
    TRecordView& view = ShowView();
    EXPECT_EQ(view.windowTitle(), "Record View");
    EXPECT_EQ(view.Place()->text(), "Record 2 of 3");
    EXPECT_EQ(Shown(view), (std::vector<std::string>{"c1r2", "c2r2", "c3r2"}));
    EXPECT_EQ(QApplication::focusWidget(), view.Box(2)) << "the current field's box";
    // Each box is read with its field's name; one without a name by its number.
    const char* const names[] = {"Field1", "Phone & Fax", "Field 3"};
    // The fields count from 1 and the names from 0. The description is the record's place, the
    // same for the three boxes.
    for (int c = 1; c <= 3; ++c) {
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(view.Box(c));
        EXPECT_EQ(box->text(QAccessible::Name).toStdString(), names[c - 1]);
        EXPECT_EQ(box->text(QAccessible::Description), "Record 2 of 3");
    }
    // The view's frame is compared, title bar and borders included, so that these may not cover
    // the window either.
    EXPECT_FALSE(view.frameGeometry().intersects(Window->geometry()))
        << "beside the window, not over it";
    EXPECT_FALSE(view.isModal());
}

TEST_F(RecordViewTest, KeysStepThroughTheRecordsAndTheGridFollows) {
    Open();
    SetCurrent(1, 1);
    TRecordView& view = ShowView();
    // The third step presses Page Down on the last record, which must stay at 3. The field stays 1
    // throughout.
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        int Row;
    } steps[] = {
        {Qt::Key_PageDown, Qt::NoModifier, 2},  {Qt::Key_PageDown, Qt::NoModifier, 3},
        {Qt::Key_PageDown, Qt::NoModifier, 3},  {Qt::Key_PageUp, Qt::NoModifier, 2},
        {Qt::Key_Home, Qt::ControlModifier, 1}, {Qt::Key_End, Qt::ControlModifier, 3},
    };
    for (const auto& s : steps) {
        ViewKey(s.Key, s.Mods);
        EXPECT_EQ(Current(), std::make_pair(1, s.Row)) << s.Key;
        // The grid's model counts records from 0, so record 3 is model row 2.
        EXPECT_EQ(Grid().currentIndex().row(), s.Row - 1) << s.Key;
        EXPECT_EQ(view.Box(1)->text().toStdString(), "c1r" + std::to_string(s.Row));
        EXPECT_EQ(view.Place()->text().toStdString(), "Record " + std::to_string(s.Row) + " of 3");
    }
    QTest::mouseClick(view.B_Previous, Qt::LeftButton);
    EXPECT_EQ(Current(), std::make_pair(1, 2));
    QTest::mouseClick(view.B_Next, Qt::LeftButton);
    EXPECT_EQ(Current(), std::make_pair(1, 3));
    // Tab to the next box: its field becomes the grid's current one.
    ViewKey(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view.Box(2));
    EXPECT_EQ(Current(), std::make_pair(2, 3));

    // The view follows the grid: another cell made current there, a cell
    // changed by a command.
    QApplication::setActiveWindow(Window.get());
    Grid().setFocus();
    Key(Qt::Key_Up);
    EXPECT_EQ(view.Place()->text(), "Record 2 of 3");
    EXPECT_EQ(view.Box(2)->text(), "c2r2");
    // Key_Up has made field 2 of record 2 the current cell, so that is the cell the cut empties.
    Action("Cut1")->trigger();
    EXPECT_EQ(view.Box(2)->text(), "");
    Action("Append_row")->trigger();
    // The new record becomes the current one, which is why the view shows number 4 and three empty
    // boxes.
    EXPECT_EQ(view.Place()->text(), "Record 4 of 4");
    EXPECT_EQ(Shown(view), (std::vector<std::string>{"", "", ""}));
    Action("Append_Column")->trigger();
    // An added field needs a box at once: the fourth exists and the fifth is still null.
    EXPECT_NE(view.Box(4), nullptr);
    EXPECT_FALSE(view.Box(5));
}

TEST_F(RecordViewTest, TypingChangesTheCellAtOnceOneUndoStepPerBox) {
    Open();
    SetCurrent(1, 2);
    TRecordView& view = ShowView();
    // With the old text selected the typing replaces it; without this the letters would join
    // "c1r2".
    view.Box(1)->selectAll();
    QTest::keyClicks(view.Box(1), "Ann");
    EXPECT_EQ(Cell(1, 2), "Ann") << "at once, as typed";
    EXPECT_TRUE(Doc.Modified());
    // Model row 1, column 0 is cell (1, 2): the grid must show the new text while the focus is
    // still in the view.
    EXPECT_EQ(Grid().model()->index(1, 0).data().toString(), "Ann");
    ViewKey(Qt::Key_Tab); // selects the next box's text, as Tab does
    // Drops the selection that Tab made, so that the "!" is added to "c2r2" and does not replace
    // it.
    ViewKey(Qt::Key_End);
    QTest::keyClicks(view.Box(2), "!");
    EXPECT_EQ(Cell(2, 2), "c2r2!");
    EXPECT_EQ(Current(), std::make_pair(2, 2));

    // Ctrl+Z in the view is the program's Undo, a box at a time.
    ViewKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Cell(2, 2), "c2r2");
    EXPECT_EQ(view.Box(2)->text(), "c2r2");
    EXPECT_EQ(Cell(1, 2), "Ann");
    // One undo takes back the three letters of "Ann" together. With both boxes undone the table is
    // as it was opened, so it no longer counts as modified.
    ViewKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Cell(1, 2), "c1r2");
    EXPECT_EQ(view.Box(1)->text(), "c1r2");
    EXPECT_FALSE(Doc.Modified());
    ViewKey(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Cell(1, 2), "Ann");

    // As in the grid, no more than 199 characters can be typed.
    Doc.Table.SetCell(3, 2, std::string(199, 'a'));
    view.Box(3)->setFocus();
    view.Box(3)->end(false);
    const int beeps = BeepCount();
    QTest::keyClicks(view.Box(3), "b");
    EXPECT_EQ(BeepCount(), beeps + 1);
    EXPECT_EQ(Cell(3, 2), std::string(199, 'a'));
    ViewKey(Qt::Key_Backspace);
    EXPECT_EQ(Cell(3, 2), std::string(198, 'a'));
}

// Ctrl+S saves from the view too, the typing in its box included.
TEST_F(RecordViewTest, CtrlSInTheViewSaves) {
    Open();
    // Gives the table a file name, so that the test can look for the file that Ctrl+S writes.
    Doc.SetFileName(Dir.File("Saved.pdb"));
    TRecordView& view = ShowView();
    // The box is not left before the save: the letter must already be in the table when Ctrl+S
    // comes.
    QTest::keyClicks(QApplication::focusWidget(), "x");
    ViewKey(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(std::filesystem::exists(Dir.File("Saved.pdb"))) << Port.LastText();
    EXPECT_FALSE(Doc.Modified());
    EXPECT_TRUE(view.isVisible());
}

TEST_F(RecordViewTest, EscapeClosesTheViewAndCtrlRGoesBackToTheGrid) {
    Open();
    TRecordView& view = ShowView();
    ViewKey(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(view.isVisible()) << "the view stays open";
    // A change of the active window can arrive later through the event loop, so it is waited for.
    EXPECT_TRUE(QTest::qWaitFor([this] { return Window->isActiveWindow(); }));
    ShowView();
    ViewKey(Qt::Key_Escape);
    EXPECT_FALSE(view.isVisible());
    ShowView();
    Window->CloseDatabase();
    // This still uses the reference from the first ShowView, so closing and opening the view again
    // has to keep the same object.
    EXPECT_FALSE(view.isVisible()) << "no table, no record";
}

// Ctrl+H opens Replace; Replace All says what it did in the status bar and
// to a screen reader, and is undone at once.
TEST_F(MainWindowTest, ReplaceAllFromTheToolsMenuIsSaidAndUndoneAsOne) {
    // The two cells differ in case and in field and record, so both are found only by a search of
    // the whole table that ignores case.
    OpenTable(2, 3);
    Doc.Table.SetCell(1, 1, "Smyth");
    Doc.Table.SetCell(2, 3, "smyth");
    // Set up before Ctrl+H, because the dialog is modal and has to be worked and closed while that
    // key press is still being handled.
    WhenModal([&](QWidget* w) {
        auto* replace = ModalAs<TReplaceDialog>(w);
        if (!replace)
            return;
        replace->E_Find->setText("smyth");
        replace->E_Replace->setText("Smith");
        replace->B_ReplaceAll->click();
        replace->B_Close->click();
    });
    QApplication::setActiveWindow(Window.get());
    Grid().setFocus();
    Key(Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(Cell(1, 1), "Smith");
    EXPECT_EQ(Cell(2, 3), "Smith");
    EXPECT_EQ(Find<QStatusBar>("StatusBar1")->currentMessage(), "2 cells changed");
    auto* note = Find<TSpokenNote>("SpokenNote");
    EXPECT_EQ(note->text(), "2 cells changed");
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(note)->role(), QAccessible::Notification);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(note)->text(QAccessible::Name),
              "2 cells changed");
    EXPECT_EQ(Action("Undo1")->text(), "&Undo Replace All");
    EXPECT_EQ(Action("B_Replace1"), Action("Replace1")) << "the tool button is the command";
    QApplication::setActiveWindow(Window.get());
    // A single Ctrl+Z must put both cells back, each with its own old spelling.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Cell(1, 1), "Smyth");
    EXPECT_EQ(Cell(2, 3), "smyth");
    EXPECT_FALSE(Doc.Modified());
}
