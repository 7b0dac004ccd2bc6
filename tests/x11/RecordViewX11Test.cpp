#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

#include "../app/MainWindowFixture.h"
#include "dialogs/RecordView.h"

// The record view as a window of its own on a real X display: Ctrl+R moves
// the keyboard between it and the grid, and the keys typed there reach the
// table.
TEST_F(MainWindowTest, RecordViewTakesTheKeyboardAndGivesItBack) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run by RunOnOwnDisplay.sh";
    OpenTable(2, 3);
    Doc.Table.SetCell(2, 2, "Ann");
    SetCurrent(2, 2);
    Grid().setFocus();
    Key(Qt::Key_R, Qt::ControlModifier);
    auto* view = Window->findChild<TRecordView*>();
    ASSERT_NE(view, nullptr);
    // The window system makes it active first, the application a moment later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == view; }));
    EXPECT_EQ(QApplication::focusWidget(), view->Box(2));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), "a");
    EXPECT_EQ(Cell(2, 2), "Anna");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    EXPECT_EQ(Doc.Table.Row(), 3);
    EXPECT_EQ(view->Place()->text(), "Record 3 of 3");

    // Back to the grid, the view left open; the grid's keys move the view.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == Window.get(); }));
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &Grid());
    Key(Qt::Key_Up);
    Key(Qt::Key_Up);
    EXPECT_EQ(view->Place()->text(), "Record 1 of 3");
    // Undo takes the typing back and goes to its cell, and so does the view.
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Cell(2, 2), "Ann");
    EXPECT_EQ(view->Place()->text(), "Record 2 of 3");
    EXPECT_EQ(view->Box(2)->text(), "Ann");
}
