/*
 * Checks a table opened read-only and the comparison of two tables, driving the main window
 * through a fake user port. A test writes a small database file, queues the dialog and box answers
 * in Port, runs a command and then reads back the boxes, comparisons, actions and file bytes. The
 * answers must be queued before the command, because it asks for them while it runs. The compare
 * window is also built directly, so that its list, summary and keyboard path can be checked
 * without the main window's command.
 */
#include <QAccessible>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <filesystem>
#include <sys/stat.h>

#include "DbFileBytes.h"
#include "MainWindowFixture.h"
#include "dialogs/CompareWindow.h"
#include "pdb/DatabaseFile.h"
#include "pdb/DatabaseLayout.h"

namespace {
using TRows = std::vector<std::vector<std::string>>;

class ReadOnlyWindowTest : public MainWindowTest {
protected:
    // Writes a file of two fields and two records and gives back its path. The first row given to
    // MakeDocument holds the field names, so Bob is record 2 and his age is cell (2, 2). The save
    // uses a port of its own, so that it leaves nothing in Port.Boxes, which the tests count. A
    // failed save is an EXPECT, as gtest's ASSERT cannot be used in a function that returns a
    // value.
    std::string MakeFile(const std::string& name) {
        TDocument doc = MakeDocument({{"Name", "Age"}, {"Ann", "31"}, {"Bob", "40"}});
        for (int c = 1; c < 3; ++c)
            doc.Table.SetColWidth(c, 60);
        doc.SetDatabaseName("Club");
        const std::string path = Dir.File(name);
        TFakeUserPort quiet;
        EXPECT_TRUE(SaveDatabase(doc, quiet, path));
        return path;
    }
};

// The commands that change the table, and those a view keeps.
const char* const kChanging[] = {
    "Save1",         "Install1",      "Edit1",         "Properties",  "Cut1",       "Paste1",
    "Sortnormal",    "SortReverse",   "Replace1",      "Append_row",  "Insert_Row", "Deleterow1",
    "Append_Column", "Insert_Column", "DeleteColumn1", "Cut2",        "Paste2",     "Edit2",
    "Properties2",   "CutRange",      "PasteRange",    "DeleteRange", "Undo1",      "Redo1"};
const char* const kKept[] = {"SaveAs1", "Export1",   "Print1",    "PrintPreview1", "Find1", "Copy1",
                             "Copy2",   "CopyRange", "SelectAll", "Compare1",      "Close1"};

TEST_F(ReadOnlyWindowTest, AReadOnlyFileOpensAsAViewThatTakesNoChange) {
    const std::string path = MakeFile("club.pdb");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // Taken before the open, so that the later comparisons show whether the view or Save As
    // changed a byte of this file.
    const std::string bytes = ReadFileBytes(path);
    Port.DialogAnswers = {TFileDialogAnswer{path, 1}};
    Port.Answers = {TMsgResult::Ok, TMsgResult::Yes}; // the refusal, then the question
    Window->Open();
    ASSERT_FALSE(Grid().isHidden());
    // Stops the test on another count, since Boxes[1] is read next.
    ASSERT_EQ(Port.Boxes.size(), 2u);
    EXPECT_EQ(Port.Boxes[1].Text, path + " is read-only. Open it read-only to look at it, print "
                                         "or export it, or to save it under another name?");
    EXPECT_EQ(Window->windowTitle().toStdString(), "Velmo-PC  - Club [read-only]");
    EXPECT_EQ(StatusPanel(2)->text().toStdString(), path + " [read-only] ");
    for (const char* name : kChanging)
        EXPECT_FALSE(Action(name)->isEnabled()) << name;
    for (const char* name : kKept)
        EXPECT_TRUE(Action(name)->isEnabled()) << name;

    // Typing, Delete and a drag of a field change nothing.
    Type("xyz");
    Key(Qt::Key_Return);
    Key(Qt::Key_Delete);
    Key(Qt::Key_F2);
    EXPECT_EQ(Grid().Editor(), nullptr);
    EXPECT_FALSE(Grid().horizontalHeader()->sectionsMovable());
    EXPECT_EQ(Cell(1, 1), "Ann");
    EXPECT_FALSE(Doc.Modified());
    Window->RefreshStatus();
    EXPECT_EQ(ReadFileBytes(path), bytes);

    // Save As makes it an ordinary table of its own file.
    const std::string copy = Dir.File("copy.pdb");
    Port.DialogAnswers = {TFileDialogAnswer{copy, 1}};
    Window->SaveAs();
    EXPECT_EQ(Doc.FileName(), copy);
    EXPECT_EQ(Window->windowTitle().toStdString(), "Velmo-PC  - Club");
    // A sample of the commands that were off in the view; they must come back once the table
    // belongs to the copy.
    for (const char* name : {"Save1", "Edit1", "Deleterow1", "Cut2", "PasteRange"})
        EXPECT_TRUE(Action(name)->isEnabled()) << name;
    EXPECT_TRUE(Grid().horizontalHeader()->sectionsMovable());
    EXPECT_EQ(ReadFileBytes(path), bytes);
    chmod(path.c_str(), 0644);
}

TEST_F(ReadOnlyWindowTest, OpenReadOnlyAsksNothingAndAnotherTableEndsTheView) {
    const std::string path = MakeFile("club.pdb");
    Port.DialogAnswers = {TFileDialogAnswer{path, 1}};
    Window->OpenReadOnly();
    EXPECT_TRUE(Port.Boxes.empty()) << Port.LastText();
    EXPECT_TRUE(Doc.ReadOnly());
    EXPECT_FALSE(Action("Save1")->isEnabled());
    OpenTable(2, 2, "Fresh"); // as New does
    EXPECT_FALSE(Doc.ReadOnly());
    EXPECT_TRUE(Action("Save1")->isEnabled());
    EXPECT_EQ(Window->windowTitle().toStdString(), "Velmo-PC  - Fresh");
}

TEST_F(ReadOnlyWindowTest, CompareWithTheBackupListsTheChanges) {
    const std::string path = MakeFile("club.pdb");
    Port.DialogAnswers = {TFileDialogAnswer{path, 1}};
    Window->Open();
    // MakeFile saved once to a new path, so there is no earlier version to compare with yet.
    EXPECT_FALSE(Action("CompareBackup1")->isEnabled());
    Doc.Table.SetCell(2, 2, "41");
    Window->Save(); // the file of before becomes club.pd_
    // The signal is emitted by hand because no menu is opened here; the command's state is looked
    // at after it.
    Menu("File1")->aboutToShow();
    ASSERT_TRUE(Action("CompareBackup1")->isEnabled());
    Window->CompareWithBackup();
    ASSERT_EQ(Port.Comparisons.size(), 1u);
    EXPECT_EQ(Port.Comparisons[0].OursName, "this table");
    EXPECT_EQ(Port.Comparisons[0].TheirsName, Dir.File("club.pd_"));
    // Rows count from 0 with the field names first, columns from 0 with the first field, so [2][1]
    // is cell (2, 2): 41 in the table, 40 in the backup.
    EXPECT_EQ(Port.Comparisons[0].Ours[2][1], "41");
    EXPECT_EQ(Port.Comparisons[0].Theirs[2][1], "40");

    // The window itself, by keys only.
    TDocument other = MakeDocument({{"Name", "Age"}, {"Ann", "31"}});
    other.Table.SetColWidth(1, 60);
    other.Table.SetColWidth(2, 60);
    TCompareWindow window(Window.get());
    window.Compare(Doc.Table, "this table", other.Table, "other.pdb");
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QAbstractItemModel* model = window.Changes->model();
    // Ann is the same on both sides and Bob is missing in the other table, so one row is left:
    // record 2 here, none there.
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->index(0, 0).data().toString().toStdString(), "2 / -");
    EXPECT_EQ(model->index(0, 2).data().toString().toStdString(), "Bob | 41");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString().toStdString(), "This table");
    EXPECT_EQ(window.Changes->accessibleName().toStdString(), "Changes");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(window.Changes)
                  ->text(QAccessible::Name)
                  .toStdString(),
              "Changes");
    EXPECT_EQ(window.Summary->buddy(), window.Changes);
    EXPECT_EQ(window.Summary->text().toStdString(),
              "1 change from this table to other.pdb (the other):");
    EXPECT_EQ(window.windowTitle().toStdString(), "Compare with other.pdb");
    EXPECT_TRUE(window.Changes->hasFocus());
    QTest::keyClick(window.Changes, Qt::Key_Tab);
    EXPECT_TRUE(window.CloseButton->hasFocus());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ReadOnlyWindowTest, CompareWindowListsFieldsFirstAndEveryChangedCell) {
    TCompareWindow window;
    const TDocument ours = MakeDocument({{"Name", "Age"}, {"Ann", "31"}, {"Bob", "40"}});
    const TDocument theirs =
        MakeDocument({{"Name", "Years"}, {"Ann", "32"}, {"Bob", "40"}, {"Cyd", "22"}});
    window.Compare(ours.Table, "a.pdb", theirs.Table, "b.pdb");
    QAbstractItemModel* model = window.Changes->model();
    // The list is read into plain strings, so that one comparison covers the number of rows, their
    // order and their four columns.
    TRows rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        rows.emplace_back();
        for (int c = 0; c < 4; ++c)
            rows.back().push_back(model->index(r, c).data().toString().toStdString());
    }
    // Field 2 differs in its name, Age against Years, and comes before the records. Record 1
    // differs in one cell, 31 against 32. Record 2 is equal and gives no row. Record 3 exists on
    // the right side only, so its place reads "- / 3" and the whole record is shown.
    EXPECT_EQ(rows, (TRows{{"fields", "2 (name)", "Age", "Years"},
                           {"1", "Age", "31", "32"},
                           {"- / 3", "(whole record)", "(none)", "Cyd | 22"}}));
    // Names that are not the columns' own say which column shows them.
    EXPECT_EQ(window.Summary->text().toStdString(),
              "3 changes from a.pdb (this table) to b.pdb (the other):");
}

} // namespace
