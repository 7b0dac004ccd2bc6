/*
 * Drives the find dialog over a small table and checks where each search lands. The fixture stores
 * ABCD in two cells and makes column 1, row 1 current; a press of Find Next then moves the table's
 * current cell, which the tests read back. A search goes on from the last match until nothing is
 * left, when the dialog hides and a message goes to the fake port. Showing the dialog again then
 * starts from the top, as it does after the Close button, but not after the window's own close
 * box. Other tests cover captions, access keys, tab order and the field list.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>

#include "AccessKeys.h"
#include "FakeUserPort.h"
#include "dialogs/FindDialog.h"

namespace {

// Records whether the dialog was still open when the box came.
class TFindPort : public TFakeUserPort {
public:
    // Null until SetUp sets it, because the port is built before the dialog that needs it.
    QWidget* Dialog = nullptr;
    std::vector<bool> DialogVisibleAtBox;
    TMsgResult MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon,
                          TMsgButtons buttons, TMsgResult def) override {
        // Noted before the call is passed on, one entry for each message box in call order, so an
        // index here matches the box of the same number.
        DialogVisibleAtBox.push_back(Dialog && Dialog->isVisible());
        return TFakeUserPort::MessageBox(text, caption, icon, buttons, def);
    }
};

class FindDialogTest : public ::testing::Test {
protected:
    using TCell = std::pair<int, int>; // column, row

    void SetUp() override {
        TCellTable& t = Doc.Table;
        t.SetColCount(4);
        t.SetRowCount(6);
        for (int c = 1; c < 4; ++c) {
            t.SetCell(c, 0, "F" + std::to_string(c));
            t.SetColWidth(c, 60);
        }
        WriteRecordNumbers(t, 1);
        // The two matches show the search order: row 2 comes before row 5 although its column is
        // further right, so the search runs row by row. A search down the columns would reach (1,
        // 5) first.
        t.SetCell(3, 2, "ABCD");
        t.SetCell(1, 5, "ABCD");
        t.SetCol(1);
        t.SetRow(1);
        Port.Dialog = &Dialog;
    }

    TCell Current() const { return {Doc.Table.Col(), Doc.Table.Row()}; }

    void Open() {
        Dialog.show();
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(Dialog.isVisible());
    }
    void FindNext() { QTest::mouseClick(Dialog.B_FindNext, Qt::LeftButton); }

    TDocument Doc;
    TFindPort Port;
    TFindDialog Dialog{Doc, Port};
};

} // namespace

TEST_F(FindDialogTest, ControlsAndCaptions) {
    EXPECT_EQ(Dialog.windowTitle(), "Find");
    EXPECT_EQ(Dialog.Label2->text(), "Find  &String");
    EXPECT_EQ(Dialog.Label1->text(), "&in Field");
    EXPECT_EQ(Dialog.CB_Find->text(), "Field must &begin with String");
    EXPECT_EQ(Dialog.B_FindNext->text(), "&Find Next");
    EXPECT_EQ(Dialog.B_Close->text(), "&Close");
    EXPECT_TRUE(Dialog.B_FindNext->isDefault());
    EXPECT_FALSE(Dialog.CB_Find->isChecked());
    EXPECT_TRUE(Dialog.E_Find->text().isEmpty());
    EXPECT_TRUE(Dialog.C_FindFields->isEditable());
    for (QWidget* w : std::initializer_list<QWidget*>{Dialog.Label2, Dialog.E_Find, Dialog.Label1,
                                                      Dialog.C_FindFields, Dialog.CB_Find})
        EXPECT_EQ(w->parentWidget(), Dialog.GroupBox1) << w->objectName().toStdString();
    // A fixed dialog whose buttons sit under the group box, Close on the right.
    EXPECT_EQ(Dialog.minimumSize(), Dialog.maximumSize());
    // Positions are relative to the parent widget, so these comparisons count on the group box and
    // both buttons having the same parent.
    EXPECT_GE(Dialog.B_FindNext->y(), Dialog.GroupBox1->geometry().bottom());
    EXPECT_LT(Dialog.B_FindNext->x(), Dialog.B_Close->x());
    EXPECT_LE(Dialog.B_Close->geometry().right(), Dialog.width());
}

// Each control has a key of its own; a label's leads to its box.
TEST_F(FindDialogTest, AccessKeysLeadToTheirBoxesAndNoneIsTakenTwice) {
    Open();
    // Without an active window QApplication::focusWidget() can be null, and the key clicks below
    // would have no target.
    QApplication::setActiveWindow(&Dialog);
    const std::map<QChar, std::vector<QWidget*>> want = {
        {u's', {Dialog.Label2}},     {u'i', {Dialog.Label1}},  {u'b', {Dialog.CB_Find}},
        {u'f', {Dialog.B_FindNext}}, {u'c', {Dialog.B_Close}},
    };
    // Comparing the whole map also catches a key too many, a missing one, and a key taken twice,
    // which would list two widgets.
    EXPECT_EQ(AccessKeysOf(Dialog), want);
    const std::pair<char, QWidget*> boxes[] = {{'s', Dialog.E_Find}, {'i', Dialog.C_FindFields}};
    for (const auto& [key, box] : boxes) {
        // Focus goes back to the check box before each key, so a key that does nothing cannot pass
        // on the focus left by the one before.
        Dialog.CB_Find->setFocus();
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        QWidget* f = QApplication::focusWidget();
        // For the editable combo box, focus on the box itself or on its inner edit line both
        // count.
        EXPECT_TRUE(f == box || (f && f->parentWidget() == box)) << key;
    }
}

TEST_F(FindDialogTest, TabOrder) {
    Open();
    QApplication::setActiveWindow(&Dialog);
    // Starting at the last control of the ring lets five Tabs visit every control and prove the
    // wrap from CB_Find to E_Find as well.
    Dialog.CB_Find->setFocus();
    std::vector<QWidget*> want = {Dialog.E_Find, Dialog.C_FindFields, Dialog.B_FindNext,
                                  Dialog.B_Close, Dialog.CB_Find};
    for (QWidget* w : want) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* f = QApplication::focusWidget();
        // The combo box's edit line stands for the combo box.
        if (f && f->parentWidget() == Dialog.C_FindFields)
            f = Dialog.C_FindFields;
        EXPECT_EQ(f, w) << w->objectName().toStdString();
    }
}

TEST_F(FindDialogTest, FieldBoxIsRefilledAtEachShowing) {
    Open();
    auto entries = [this] {
        std::vector<std::string> v;
        for (int k = 0; k < Dialog.C_FindFields->count(); ++k)
            v.push_back(Dialog.C_FindFields->itemText(k).toStdString());
        return v;
    };
    EXPECT_EQ(entries(), (std::vector<std::string>{"All Fields", "F1", "F2", "F3"}));
    EXPECT_EQ(Dialog.C_FindFields->currentText(), "All Fields");
    // Moves off the first entry so that the check after the second showing proves the choice is
    // reset to All Fields.
    Dialog.C_FindFields->setCurrentIndex(2);
    Dialog.hide();

    // Row 0 holds the field names. The changes are made while the dialog is hidden, so only the
    // next showing can bring them into the list: one renamed field and a new fourth one.
    Doc.Table.SetCell(2, 0, "Renamed");
    Doc.Table.SetColCount(5);
    Doc.Table.SetCell(4, 0, "\xC4ra"); // code page 1252 A umlaut
    Open();
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"All Fields", "F1", "Renamed", "F3", "\xC3\x84ra"}));
    EXPECT_EQ(Dialog.C_FindFields->currentText(), "All Fields");
}

TEST_F(FindDialogTest, FindsOnUntilTheEndThenStartsAtTheTop) {
    QSignalSpy found(&Dialog, &TFindDialog::CellFound);
    Open();
    // Lower case and one letter short: ABCD is found all the same, so case is ignored and part of
    // a cell is enough.
    Dialog.E_Find->setText("abc");
    FindNext();
    EXPECT_EQ(Current(), TCell(3, 2));
    EXPECT_TRUE(Dialog.isVisible()) << "stays open on a match";
    FindNext();
    EXPECT_EQ(Current(), TCell(1, 5));
    ASSERT_EQ(found.count(), 2);
    // The second signal carries the column first, then the row.
    EXPECT_EQ(found[1][0].toInt(), 1);
    EXPECT_EQ(found[1][1].toInt(), 5);
    EXPECT_TRUE(Port.Boxes.empty());

    // Nothing is left after (1, 5), so this third press ends the search instead of going round to
    // (3, 2).
    FindNext();
    EXPECT_FALSE(Dialog.isVisible());
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text, "Search text not found.");
    EXPECT_EQ(Port.Boxes[0].Caption, "Find error");
    EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::None);
    EXPECT_EQ(Port.Boxes[0].Buttons, TMsgButtons::Ok);
    EXPECT_FALSE(Port.DialogVisibleAtBox[0]) << "the dialog closes before the message";
    EXPECT_EQ(Current(), TCell(1, 5)) << "the last match stays current";

    Open();
    EXPECT_EQ(Dialog.E_Find->text(), "abc") << "the text is kept";
    FindNext();
    EXPECT_EQ(Current(), TCell(3, 2));
}

TEST_F(FindDialogTest, OneFieldBeginsWithAndTypedOverFieldBox) {
    // xabc only contains the text while abcx begins with it, so the two cells tell the plain
    // search from the one with CB_Find checked.
    Doc.Table.SetCell(2, 3, "xabc");
    Doc.Table.SetCell(2, 4, "abcx");
    Open();
    Dialog.E_Find->setText("abc");
    Dialog.C_FindFields->setCurrentIndex(2); // the third entry: column 2
    FindNext();
    EXPECT_EQ(Current(), TCell(2, 3));
    Dialog.CB_Find->setChecked(true);
    FindNext();
    EXPECT_EQ(Current(), TCell(2, 4));
    // Column 2 has no further match; the ABCD in column 1, row 5 lies outside the chosen field and
    // must not be found.
    FindNext();
    EXPECT_EQ(Port.Boxes.size(), 1u);

    // Typing over the field box searches every field again.
    Open();
    Dialog.CB_Find->setChecked(false);
    // Were column 2 still in force after the typing, the search would stop at (2, 3) rather than
    // (3, 2).
    Dialog.C_FindFields->setCurrentIndex(2);
    QTest::keyClicks(Dialog.C_FindFields->lineEdit(), "q");
    FindNext();
    EXPECT_EQ(Current(), TCell(3, 2));
}

TEST_F(FindDialogTest, OnlyAnEntryChosenFromTheListNarrowsTheSearch) {
    // abc in all fields: (3, 2) first; in F1, the first entry's field: (1, 5).
    QLineEdit* typed = Dialog.C_FindFields->lineEdit();
    // Selecting everything first makes the typed name replace the old text instead of being added
    // to it.
    auto typeOver = [typed](const char* text) {
        typed->setFocus();
        typed->selectAll();
        QTest::keyClicks(typed, text);
    };
    // The popup must be open before the item's rectangle is asked for. The rectangle is in
    // viewport coordinates, so the click goes to the viewport; entry 1 is F1, as entry 0 is All
    // Fields.
    auto chooseInPopup = [this](int entry) {
        Dialog.C_FindFields->showPopup();
        QAbstractItemView* list = Dialog.C_FindFields->view();
        const QRect item = list->visualRect(list->model()->index(entry, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    };
    auto clickFindNext = [this] { QTest::mouseClick(Dialog.B_FindNext, Qt::LeftButton); };
    auto enterInFieldBox = [typed] { QTest::keyClick(typed, Qt::Key_Return); };
    const struct {
        const char* How;
        std::function<void()> Act; // picks the field and presses Find Next
        TCell Want;
    } cases[] = {
        {"name typed, Enter", [&] { typeOver("F1"), enterInFieldBox(); }, {3, 2}},
        {"name typed, Find Next clicked", [&] { typeOver("F1"), clickFindNext(); }, {3, 2}},
        {"name typed in other case", [&] { typeOver("f1"), clickFindNext(); }, {3, 2}},
        {"chosen in the list", [&] { chooseInPopup(1), clickFindNext(); }, {1, 5}},
        {"chosen with the arrow key",
         [&] {
             // Each showing starts at All Fields, so one Down reaches F1.
             typed->setFocus();
             QTest::keyClick(typed, Qt::Key_Down);
             clickFindNext();
         },
         {1, 5}},
        {"chosen, then typed over with its own name",
         [&] { chooseInPopup(1), typeOver("F1"), clickFindNext(); },
         {3, 2}},
        {"typed, then chosen in the list",
         [&] { typeOver("F2"), chooseInPopup(1), clickFindNext(); },
         {1, 5}},
    };
    // The cases share one dialog and table, so each must leave the search ended for the next; a
    // match alone would let it go on from there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.How);
        Open();
        QApplication::setActiveWindow(&Dialog);
        Dialog.E_Find->setText("abc");
        c.Act();
        EXPECT_EQ(Current(), c.Want);
        EXPECT_TRUE(Port.Boxes.empty());
        QTest::mouseClick(Dialog.B_Close, Qt::LeftButton); // the next search from the top
    }
}

// An empty search text matches no cell, not every cell, so the current cell stays at (1, 1).
TEST_F(FindDialogTest, EmptyTextEndsAtOnce) {
    Open();
    FindNext();
    EXPECT_FALSE(Dialog.isVisible());
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text, "Search text not found.");
    EXPECT_EQ(Current(), TCell(1, 1));
}

TEST_F(FindDialogTest, CloseButtonRestartsButTheCloseBoxGoesOn) {
    Open();
    Dialog.E_Find->setText("abc");
    FindNext();
    // Close clears SearchActive, so the next press finds (3, 2) again rather than going on to (1,
    // 5).
    QTest::mouseClick(Dialog.B_Close, Qt::LeftButton);
    EXPECT_FALSE(Dialog.isVisible());
    EXPECT_FALSE(Dialog.State().SearchActive);
    Open();
    FindNext();
    EXPECT_EQ(Current(), TCell(3, 2)) << "from the top after Close";

    // Closing the window only hides it and leaves SearchActive set, so the search goes on from (3,
    // 2) to (1, 5).
    Dialog.close(); // the window's close box
    EXPECT_FALSE(Dialog.isVisible());
    EXPECT_TRUE(Dialog.State().SearchActive);
    Open();
    FindNext();
    EXPECT_EQ(Current(), TCell(1, 5)) << "on after the last match";
}

TEST_F(FindDialogTest, EnterPressesFindNextAndTextsCrossAsCodePage1252) {
    // The table holds the single byte E9 while the box holds Unicode; a match needs the search
    // text turned into code page 1252.
    Doc.Table.SetCell(2, 3, "caf\xE9");
    Open();
    QApplication::setActiveWindow(&Dialog);
    Dialog.E_Find->setText(QString::fromUtf8("\xC3\xA9")); // e acute
    Dialog.E_Find->setFocus();
    QTest::keyClick(Dialog.E_Find, Qt::Key_Return);
    EXPECT_EQ(Current(), TCell(2, 3));
    Dialog.C_FindFields->setFocus();
    QTest::keyClick(Dialog.C_FindFields->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(Dialog.isVisible()) << "the second Enter ran to the end";
    // Four entries are All Fields and F1 to F3. By default an editable QComboBox adds its text as
    // an entry on Enter, which must not happen here.
    EXPECT_EQ(Dialog.C_FindFields->count(), 4) << "Enter adds no entry";
}

TEST_F(FindDialogTest, ModalShowingEndsWithTheSearch) {
    Dialog.E_Find->setText("abcd");
    // exec() blocks, so the presses are queued beforehand and run inside its event loop. Two find
    // the matches, the third hides the dialog and so lets exec() return; without that the test
    // would hang.
    QTimer::singleShot(0, &Dialog, [this] {
        FindNext();
        FindNext();
        FindNext();
    });
    Dialog.exec();
    EXPECT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Current(), TCell(1, 5));
}
