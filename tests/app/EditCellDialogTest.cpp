/*
 * Puts the edit-cell dialog of a real main window through its paces and compares the table, the
 * grid and the recorded message boxes with what was entered. Most tests fill the dialog from the
 * current cell, change its fields and call Confirm directly, without showing it as a modal window.
 * The last two open it by a double-click in the grid instead, with a timer queued beforehand to
 * act on it while it is up.
 */
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "MainWindowFixture.h"
#include "dialogs/EditCellDialog.h"
#include "widgets/Beep.h"

namespace {
const char kNameWarning[] = "Please use 1 - 20 characters for the field name.";
const char kWidthWarning[] = "The column width must be between 1 and 160.";
} // namespace

class EditCellDialogTest : public MainWindowTest {
protected:
    TEditCellDialog& Bank() { return *Find<TEditCellDialog>(); }
    // Fill comes last because it loads the dialog from the current cell; a test that changes the
    // cell afterwards has to call Fill again.
    void Show() {
        OpenTable(3, 3);
        SetCurrent(2, 1);
        Doc.Table.SetCell(2, 1, "old");
        Bank().Fill();
    }
    // setEditText takes whatever is typed, so widths such as "abc" or an empty one reach Confirm.
    void Enter(const char* name, const char* width) {
        Bank().E_FieldName->setText(QString::fromLatin1(name));
        Bank().C_FieldWidth->setEditText(QString::fromLatin1(width));
    }
};

TEST_F(EditCellDialogTest, ShowsTheCellItsFieldNameAndWidth) {
    Show();
    EXPECT_EQ(Bank().Memo1->toPlainText().toStdString(), "old");
    EXPECT_EQ(Bank().E_FieldName->text().toStdString(), "Field2");
    // The widths in these tests fit 1.15 pixels to a unit: 60 / 1.15 = 52.2 shows as 52, 160 gives
    // 184, and 10 gives 11.5, kept as 12.
    EXPECT_EQ(Bank().C_FieldWidth->currentText().toStdString(), "52"); // 60 pixels
    EXPECT_EQ(Bank().windowTitle().toStdString(), "Edit Cell");
}

TEST_F(EditCellDialogTest, OkStoresNameWidthAndText) {
    Show();
    Enter("Street", "160");
    Bank().Memo1->setPlainText(QStringLiteral("two\nlines"));
    Bank().Confirm();
    EXPECT_TRUE(Port.Boxes.empty());
    // Row 0 of the table holds the field names. Table columns count from 1 and grid sections from
    // 0, so column 2 is section 1 below.
    EXPECT_EQ(Cell(2, 0), "Street");
    EXPECT_EQ(Doc.Table.ColWidths(2), 184);
    EXPECT_EQ(Grid().columnWidth(1), 184);
    EXPECT_EQ(Cell(2, 1), "two\r\nlines");
    EXPECT_TRUE(Doc.Modified());
    EXPECT_EQ(Grid().model()->headerData(1, Qt::Horizontal).toString().toStdString(), "Street");
}

TEST_F(EditCellDialogTest, FieldNameOutsideOneToTwentyStoresNothing) {
    // No characters and twenty-one, the nearest lengths outside the range.
    for (const char* name : {"", "abcdefghijklmnopqrstu"}) {
        Show();
        Port.Boxes.clear();
        Enter(name, "30");
        Bank().Confirm();
        ASSERT_EQ(Port.Boxes.size(), 1u) << name;
        EXPECT_EQ(Port.Boxes[0].Text, kNameWarning);
        EXPECT_EQ(Port.Boxes[0].Caption, "Warning");
        EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::Warning);
        EXPECT_EQ(Port.Boxes[0].Buttons, TMsgButtons::Ok);
        EXPECT_EQ(Cell(2, 0), "Field2");
        EXPECT_EQ(Doc.Table.ColWidths(2), 60);
    }
    Enter("abcdefghijklmnopqrst", "30"); // twenty is fine
    Bank().Confirm();
    EXPECT_EQ(Cell(2, 0), "abcdefghijklmnopqrst");
}

TEST_F(EditCellDialogTest, BadWidthKeepsTheNameAlreadyStored) {
    // Confirm stores the name before it checks the width, so a refused width leaves the new name
    // beside the old width and text.
    for (const char* width : {"abc", "0", "161", "-5", ""}) {
        Show();
        Port.Boxes.clear();
        Enter("Renamed", width);
        Bank().Memo1->setPlainText(QStringLiteral("changed"));
        Bank().Confirm();
        ASSERT_EQ(Port.Boxes.size(), 1u) << width;
        EXPECT_EQ(Port.Boxes[0].Text, kWidthWarning);
        EXPECT_EQ(Cell(2, 0), "Renamed") << width;
        EXPECT_EQ(Doc.Table.ColWidths(2), 60);
        EXPECT_EQ(Cell(2, 1), "old");
        EXPECT_FALSE(Doc.Modified());
        // Puts the name back, so that the next pass cannot find "Renamed" left over from this one.
        Doc.Table.SetCell(2, 0, "Field2");
    }
}

TEST_F(EditCellDialogTest, UnchangedTextLeavesModifiedAsItWas) {
    for (bool before : {false, true}) {
        Show();
        // The memo holds the line break as a single newline, yet the cell must keep its CR LF and
        // its 0x80 byte.
        Doc.Table.SetCell(2, 1, "a\r\nb\x80");
        Bank().Fill();
        // Tried with both values, as Confirm may neither set nor clear the flag here, even though
        // name and width do change.
        Doc.SetModified(before);
        Enter("Other", "10");
        Bank().Confirm();
        EXPECT_EQ(Doc.Modified(), before);
        EXPECT_EQ(Cell(2, 1), "a\r\nb\x80"); // the very bytes
        EXPECT_EQ(Doc.Table.ColWidths(2), 12);
    }
}

TEST_F(EditCellDialogTest, MemoTypingStopsAt199AndPastingAt500) {
    Show();
    Bank().Memo1->setPlainText(QString(198, QLatin1Char('m')));
    Bank().Memo1->moveCursor(QTextCursor::End);
    const int beeps = BeepCount();
    // The "x" makes 199 characters; the "y" is refused with one beep.
    QTest::keyClicks(Bank().Memo1, "xy");
    EXPECT_EQ(Bank().Memo1->toPlainText().size(), 199);
    EXPECT_EQ(BeepCount(), beeps + 1);
    QTest::keyClick(Bank().Memo1, Qt::Key_Backspace); // control keys pass
    EXPECT_EQ(Bank().Memo1->toPlainText().size(), 198);

    QGuiApplication::clipboard()->setText(QString(400, QLatin1Char('p')));
    Bank().Memo1->paste();
    // 198 + 400 would be 598, so only the first 302 pasted characters go in.
    EXPECT_EQ(Bank().Memo1->toPlainText().size(), 500);
    Bank().Confirm();
    EXPECT_EQ(Cell(2, 1).size(), 500u);
}

TEST_F(EditCellDialogTest, DoubleClickOnAHeaderOpensTheDialogForTheCurrentCell) {
    OpenTable(3, 3);
    SetCurrent(3, 2);
    Doc.Table.SetCell(3, 2, "current");
    std::string shown, name;
    bool escapeKept = false;
    // Queued before the double-click, which does not return until the dialog is closed.
    QTimer::singleShot(0, [&] {
        shown = Bank().Memo1->toPlainText().toStdString();
        name = Bank().E_FieldName->text().toStdString();
        QTest::keyClick(Bank().Memo1, Qt::Key_Escape);
        escapeKept = Bank().isVisible();
        Bank().B_Edit_Cancel->click();
    });
    QHeaderView* top = Grid().horizontalHeader();
    // The click lands on the first column's header while column 3 is current; the dialog must show
    // the current cell, not the clicked column.
    QTest::mouseDClick(top->viewport(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(top->sectionViewportPosition(0) + 20, 10));
    EXPECT_EQ(shown, "current");
    EXPECT_EQ(name, "Field3");
    EXPECT_TRUE(escapeKept);
    EXPECT_FALSE(Bank().isVisible());
    EXPECT_EQ(Grid().columnWidth(0), 60); // no sizing to contents
}

TEST_F(EditCellDialogTest, EnterInTheMemoPressesOk) {
    OpenTable(2, 2);
    QTimer::singleShot(0, [&] {
        QTest::keyClicks(Bank().Memo1, "typed");
        QTest::keyClick(Bank().Memo1, Qt::Key_Return);
    });
    const QRect cell = Grid().visualRect(Grid().model()->index(1, 1));
    // The single click makes the cell current first; model index (1, 1) is column 2, record 2.
    QTest::mouseClick(Grid().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(Grid().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(Cell(2, 2), "typed");
    EXPECT_TRUE(Doc.Modified());
}
