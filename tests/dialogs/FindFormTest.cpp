/*
 * Drives the find dialog through its own buttons, edit line and field box, then checks which cell
 * is current, which messages came and whether the dialog is still open. The fixture joins one
 * document, one message-recording port and one dialog; a search moves the document's current cell,
 * and a failed one closes the dialog and leaves a message in the port. The dialog remembers where
 * a search stands from one click to the next, and even across a showing ended by the window's
 * close box. The order of clicks within a test therefore decides which match is expected.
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

#include "FakeUserPort.h"
#include "dialogs/FindForm.h"

namespace {

// Records whether the dialog was still open when the box came.
class TFindPort : public TFakeUserPort {
public:
    QWidget* Form = nullptr;
    // Grows by one entry for each message, so an index here goes with the same index in the port's
    // list of boxes.
    std::vector<bool> FormVisibleAtBox;
    TMsgResult MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon,
                          TMsgButtons buttons, TMsgResult def) override {
        // Taken before the call is handed on, so it tells the state at the moment the message is
        // asked for. Without a form it records false.
        FormVisibleAtBox.push_back(Form && Form->isVisible());
        return TFakeUserPort::MessageBox(text, caption, icon, buttons, def);
    }
};

class FindFormTest : public ::testing::Test {
protected:
    using TCell = std::pair<int, int>; // column, row

    // Row 0 holds the field names and column 0 the record numbers, which leaves columns 1 to 3 and
    // rows 1 to 5 for data.
    void SetUp() override {
        TCellTable& t = Doc.Table;
        t.SetColCount(4);
        t.SetRowCount(6);
        for (int c = 1; c < 4; ++c) {
            t.SetCell(c, 0, "F" + std::to_string(c));
            t.SetColWidth(c, 60);
        }
        WriteRecordNumbers(t, 1);
        // The two matches are placed so that the search direction shows: row by row (3, 2) comes
        // first, column by column it would be (1, 5). They are in capitals while most tests search
        // in small letters, so a search that minds case would find neither.
        t.SetCell(3, 2, "ABCD");
        t.SetCell(1, 5, "ABCD");
        t.SetCol(1);
        t.SetRow(1);
        // Set here and not in the port's own construction, because the form is built from the port
        // and comes into being after it.
        Port.Form = &Form;
    }

    TCell Current() const { return {Doc.Table.Col(), Doc.Table.Row()}; }

    void Open() {
        Form.show();
        // A failed ASSERT in a helper leaves only the helper; the calling test would still run on.
        ASSERT_TRUE(Form.isVisible());
    }
    void FindNext() { QTest::mouseClick(Form.B_FindNext, Qt::LeftButton); }

    // The order of these three matters. The form is built from the document and the port, so it is
    // declared last, and it is destroyed first, while both still exist.
    TDocument Doc;
    TFindPort Port;
    TFindForm Form{Doc, Port};
};

} // namespace

TEST_F(FindFormTest, ControlsAndCaptions) {
    EXPECT_EQ(Form.windowTitle(), "Find");
    EXPECT_EQ(Form.Label2->text(), "Find  String");
    EXPECT_EQ(Form.Label1->text(), "in Field");
    EXPECT_EQ(Form.CB_Find->text(), "Field must begin with String");
    EXPECT_EQ(Form.B_FindNext->text(), "&Find Next");
    EXPECT_EQ(Form.B_Close->text(), "&Close");
    EXPECT_TRUE(Form.B_FindNext->isDefault());
    EXPECT_FALSE(Form.CB_Find->isChecked());
    EXPECT_TRUE(Form.E_Find->text().isEmpty());
    EXPECT_TRUE(Form.C_FindFields->isEditable());
    // The two buttons are left out of this list, as they belong below the group box and not in it.
    for (QWidget* w : std::initializer_list<QWidget*>{Form.Label2, Form.E_Find, Form.Label1,
                                                      Form.C_FindFields, Form.CB_Find})
        EXPECT_EQ(w->parentWidget(), Form.GroupBox1) << w->objectName().toStdString();
    // A fixed dialog whose buttons sit under the group box, Close on the right.
    EXPECT_EQ(Form.minimumSize(), Form.maximumSize());
    EXPECT_GE(Form.B_FindNext->y(), Form.GroupBox1->geometry().bottom());
    EXPECT_LT(Form.B_FindNext->x(), Form.B_Close->x());
    EXPECT_LE(Form.B_Close->geometry().right(), Form.width());
}

TEST_F(FindFormTest, TabOrder) {
    Open();
    // Qt reports a focus widget only for the active window; without this the key clicks below
    // would have no target.
    QApplication::setActiveWindow(&Form);
    // Starting on the last stop makes the five Tabs a full circle that ends on the check box
    // again.
    Form.CB_Find->setFocus();
    std::vector<QWidget*> want = {Form.E_Find, Form.C_FindFields, Form.B_FindNext, Form.B_Close,
                                  Form.CB_Find};
    for (QWidget* w : want) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* f = QApplication::focusWidget();
        // The combo box's edit line stands for the combo box.
        if (f && f->parentWidget() == Form.C_FindFields)
            f = Form.C_FindFields;
        EXPECT_EQ(f, w) << w->objectName().toStdString();
    }
}

TEST_F(FindFormTest, FieldBoxIsRefilledAtEachShowing) {
    Open();
    // Reads the list as UTF-8 each time it is called, so one lambda serves both showings.
    auto entries = [this] {
        std::vector<std::string> v;
        for (int k = 0; k < Form.C_FindFields->count(); ++k)
            v.push_back(Form.C_FindFields->itemText(k).toStdString());
        return v;
    };
    EXPECT_EQ(entries(), (std::vector<std::string>{"All Fields", "F1", "F2", "F3"}));
    EXPECT_EQ(Form.C_FindFields->currentText(), "All Fields");
    // Leaves F2 chosen when the dialog is hidden, so the last check proves that a new showing goes
    // back to All Fields.
    Form.C_FindFields->setCurrentIndex(2);
    Form.hide();

    Doc.Table.SetCell(2, 0, "Renamed");
    Doc.Table.SetColCount(5);
    Doc.Table.SetCell(4, 0, "\xC4ra"); // code page 1252 A umlaut
    Open();
    // The renamed and the added field both show up without any call to the form, and the byte C4
    // of the table arrives as the UTF-8 pair C3 84.
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"All Fields", "F1", "Renamed", "F3", "\xC3\x84ra"}));
    EXPECT_EQ(Form.C_FindFields->currentText(), "All Fields");
}

TEST_F(FindFormTest, FindsOnUntilTheEndThenStartsAtTheTop) {
    // Keeps the arguments of each emission, column first and then row, so found[1] describes the
    // second match.
    QSignalSpy found(&Form, &TFindForm::CellFound);
    Open();
    Form.E_Find->setText("abc");
    FindNext();
    EXPECT_EQ(Current(), TCell(3, 2));
    EXPECT_TRUE(Form.isVisible()) << "stays open on a match";
    FindNext();
    EXPECT_EQ(Current(), TCell(1, 5));
    ASSERT_EQ(found.count(), 2);
    EXPECT_EQ(found[1][0].toInt(), 1);
    EXPECT_EQ(found[1][1].toInt(), 5);
    EXPECT_TRUE(Port.Boxes.empty());

    // Nothing matches after (1, 5). The search doesn't wrap round by itself; this click ends it.
    FindNext();
    EXPECT_FALSE(Form.isVisible());
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text, "Search text not found.");
    EXPECT_EQ(Port.Boxes[0].Caption, "Find error");
    EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::None);
    EXPECT_EQ(Port.Boxes[0].Buttons, TMsgButtons::Ok);
    EXPECT_FALSE(Port.FormVisibleAtBox[0]) << "the dialog closes before the message";
    EXPECT_EQ(Current(), TCell(1, 5)) << "the last match stays current";

    Open();
    EXPECT_EQ(Form.E_Find->text(), "abc") << "the text is kept";
    // The current cell is still (1, 5), yet (3, 2) is found: after a failed search the next one
    // begins at the top and not at the current cell.
    FindNext();
    EXPECT_EQ(Current(), TCell(3, 2));
}

TEST_F(FindFormTest, OneFieldBeginsWithAndTypedOverFieldBox) {
    // Both texts contain abc but only the one in row 4 begins with it, so the check box decides
    // whether row 3 counts.
    Doc.Table.SetCell(2, 3, "xabc");
    Doc.Table.SetCell(2, 4, "abcx");
    Open();
    Form.E_Find->setText("abc");
    Form.C_FindFields->setCurrentIndex(2); // the third entry: column 2
    FindNext();
    EXPECT_EQ(Current(), TCell(2, 3));
    // Changed in the middle of a search, the setting applies from the next click on, and the
    // search still goes forward from (2, 3).
    Form.CB_Find->setChecked(true);
    FindNext();
    EXPECT_EQ(Current(), TCell(2, 4));
    FindNext();
    EXPECT_EQ(Port.Boxes.size(), 1u);

    // Typing over the field box searches every field again.
    Open();
    Form.CB_Find->setChecked(false);
    Form.C_FindFields->setCurrentIndex(2);
    // The added letter makes the text differ from the chosen entry. A search still held to column
    // 2 would stop at (2, 3); over all fields (3, 2) comes earlier.
    QTest::keyClicks(Form.C_FindFields->lineEdit(), "q");
    FindNext();
    EXPECT_EQ(Current(), TCell(3, 2));
}

TEST_F(FindFormTest, OnlyAnEntryChosenFromTheListNarrowsTheSearch) {
    // abc in all fields: (3, 2) first; in F1, the first entry's field: (1, 5).
    QLineEdit* typed = Form.C_FindFields->lineEdit();
    auto typeOver = [typed](const char* text) {
        typed->setFocus();
        // The selection makes the typed text replace the old one instead of being added to it.
        typed->selectAll();
        QTest::keyClicks(typed, text);
    };
    auto chooseInPopup = [this](int entry) {
        Form.C_FindFields->showPopup();
        QAbstractItemView* list = Form.C_FindFields->view();
        // Entry 0 is All Fields, so entry 1 is F1 and stands for column 1. The click goes to the
        // place of that entry in the open list, as a user's would.
        const QRect item = list->visualRect(list->model()->index(entry, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    };
    auto clickFindNext = [this] { QTest::mouseClick(Form.B_FindNext, Qt::LeftButton); };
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
             typed->setFocus();
             // Opening has put the box on All Fields, so one step down lands on F1.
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
    // The cases share one form and differ only in how F1 gets into the box. Without the Close
    // click at the end of each round, the second case would go on after (3, 2) and wrongly arrive
    // at (1, 5).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.How);
        Open();
        QApplication::setActiveWindow(&Form);
        Form.E_Find->setText("abc");
        c.Act();
        EXPECT_EQ(Current(), c.Want);
        EXPECT_TRUE(Port.Boxes.empty());
        QTest::mouseClick(Form.B_Close, Qt::LeftButton); // the next search from the top
    }
}

// An empty search text matches no cell, not even an empty one; it ends like any failed search and
// leaves the current cell where it was.
TEST_F(FindFormTest, EmptyTextEndsAtOnce) {
    Open();
    FindNext();
    EXPECT_FALSE(Form.isVisible());
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text, "Search text not found.");
    EXPECT_EQ(Current(), TCell(1, 1));
}

TEST_F(FindFormTest, CloseButtonRestartsButTheCloseBoxGoesOn) {
    Open();
    Form.E_Find->setText("abc");
    FindNext();
    QTest::mouseClick(Form.B_Close, Qt::LeftButton);
    EXPECT_FALSE(Form.isVisible());
    EXPECT_FALSE(Form.State().SearchActive);
    Open();
    FindNext();
    EXPECT_EQ(Current(), TCell(3, 2)) << "from the top after Close";

    // Unlike the Close button, this only hides the dialog and leaves the search standing at (3,
    // 2), so the next click finds the later match.
    Form.close(); // the window's close box
    EXPECT_FALSE(Form.isVisible());
    EXPECT_TRUE(Form.State().SearchActive);
    Open();
    FindNext();
    EXPECT_EQ(Current(), TCell(1, 5)) << "on after the last match";
}

TEST_F(FindFormTest, EnterPressesFindNextAndTextsCrossAsCodePage1252) {
    Doc.Table.SetCell(2, 3, "caf\xE9");
    Open();
    QApplication::setActiveWindow(&Form);
    // The search text is Unicode and the cell holds the single byte E9, so they match only if one
    // is converted to the other's encoding.
    Form.E_Find->setText(QString::fromUtf8("\xC3\xA9")); // e acute
    Form.E_Find->setFocus();
    QTest::keyClick(Form.E_Find, Qt::Key_Return);
    EXPECT_EQ(Current(), TCell(2, 3));
    Form.C_FindFields->setFocus();
    QTest::keyClick(Form.C_FindFields->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(Form.isVisible()) << "the second Enter ran to the end";
    // Four entries are All Fields and the three field names.
    EXPECT_EQ(Form.C_FindFields->count(), 4) << "Enter adds no entry";
}

TEST_F(FindFormTest, ModalShowingEndsWithTheSearch) {
    Form.E_Find->setText("abcd");
    // exec() blocks, so the clicks are queued beforehand and run once its event loop has started.
    // The first two find (3, 2) and (1, 5), the third fails and closes the dialog, which lets
    // exec() return.
    QTimer::singleShot(0, &Form, [this] {
        FindNext();
        FindNext();
        FindNext();
    });
    Form.exec();
    EXPECT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Current(), TCell(1, 5));
}
