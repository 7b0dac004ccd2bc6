/*
 * Checks that the text boxes of four dialogs take only what code page 1252 can hold. The fixture
 * builds a small document and the dialogs over it, plus a table of boxes whose functions show a
 * dialog and return its emptied box. One parameterized body types, pastes and compares text and
 * beeps for the box at its index; a second test follows the shown text into a search and into the
 * stored database name. The beep count runs on between steps, so it is compared with a reading
 * taken just before.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "FakeUserPort.h"
#include "dialogs/EditCellDialog.h"
#include "dialogs/FindDialog.h"
#include "dialogs/NewDatabaseDialog.h"
#include "dialogs/PropertiesDialog.h"
#include "files/AnsiText.h"
#include "palm/UserData.h"
#include "widgets/Beep.h"

// Every box whose text becomes a table text, a name or a search text: a
// typed character that code page 1252 cannot hold is refused with a beep; a
// paste that brings such characters beeps once and shows the "?" stored.
namespace {

struct TBox {
    const char* Name;
    std::function<QWidget*()> Show; // shows the dialog, returns the box
};

// The parameter is an index into Boxes, since the boxes exist only once the fixture is built. The
// TEST_F below shares the fixture and must not call GetParam, which has no value there.
class AnsiInputTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        TCellTable& t = Doc.Table;
        t.SetColCount(3);
        t.SetRowCount(3);
        for (int c = 1; c < 3; ++c) {
            t.SetCell(c, 0, "F" + std::to_string(c));
            t.SetColWidth(c, 60);
        }
        WriteRecordNumbers(t, 1);
        t.SetCol(1);
        t.SetRow(1);
        Doc.SetDatabaseName("Books");
    }

    // A box that is not a QPlainTextEdit is cast to QLineEdit unchecked, so another widget class
    // needs a branch here and in Clear.
    static QString Text(QWidget* box) {
        if (auto* memo = qobject_cast<QPlainTextEdit*>(box))
            return memo->toPlainText();
        return static_cast<QLineEdit*>(box)->text();
    }
    static void Clear(QWidget* box) {
        if (auto* memo = qobject_cast<QPlainTextEdit*>(box))
            memo->clear();
        else
            static_cast<QLineEdit*>(box)->clear();
    }
    static void TypeChar(QWidget* box, const QString& ch) {
        QTest::sendKeyEvent(QTest::Click, box, static_cast<Qt::Key>(ch.toUpper().at(0).unicode()),
                            ch, Qt::NoModifier);
    }

    TDocument Doc;
    TFakeUserPort Port;
    TFakeMainHooks Hooks;
    TPalmUsers Users;
    // The dialogs are built from the members above, so those must stay declared first.
    TFindDialog Find{Doc, Port};
    TPropertiesDialog Properties{Doc, Users, Port};
    TNewDatabaseDialog Datei{Doc, Port, Hooks};
    TEditCellDialog Bank{Doc, Port};

    const std::vector<TBox> Boxes = {
        {"Find string", [this] { return Shown(Find, Find.E_Find); }},
        {"DB Properties name", [this] { return Shown(Properties, Properties.E_Name); }},
        {"New Database name", [this] { return Shown(Datei, Datei.Edit); }},
        {"Edit Cell field name", [this] { return Shown(Bank, Bank.E_FieldName); }},
        {"Edit Cell width", [this] { return Shown(Bank, Bank.C_FieldWidth->lineEdit()); }},
        {"Edit Cell text", [this] { return Shown(Bank, Bank.Memo1); }},
    };

    // Clears last, so text the box holds on being shown cannot end up in the compared strings.
    static QWidget* Shown(QDialog& dialog, QWidget* box) {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        box->setFocus();
        Clear(box);
        return box;
    }
};

TEST_P(AnsiInputTest, TypedRefusedWithABeepPastedShownAsStored) {
    const TBox& b = Boxes.at(static_cast<std::size_t>(GetParam()));
    SCOPED_TRACE(b.Name);
    QWidget* box = b.Show();
    ASSERT_TRUE(box->isVisible());

    int beeps = BeepCount();
    // Omega and Zhe are refused, the other four go in: two beeps and four characters.
    for (const char* ch : {"a", "\xCE\xA9", "\xC3\xA9", "\xE2\x82\xAC", "\xD0\x96", "b"})
        TypeChar(box, QString::fromUtf8(ch)); // a, Omega, e acute, euro, Zhe, b
    // The literal is split because a b right after \xAC would be read as one more hex digit.
    EXPECT_EQ(Text(box), QString::fromUtf8("a\xC3\xA9\xE2\x82\xAC"
                                           "b"));
    EXPECT_EQ(BeepCount(), beeps + 2) << "one beep for each refused key";

    // Omega, a character outside the 16-bit range and Zhe, between held ones.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("x\xCE\xA9y\xF0\x9F\x98\x80\xD0\x96z"));
    beeps = BeepCount();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    // Omega, the emoji and Zhe give one "?" each, though the emoji takes two UTF-16 units in a
    // QString.
    EXPECT_EQ(Text(box), QString::fromUtf8("a\xC3\xA9\xE2\x82\xAC"
                                           "bx?y??z"));
    EXPECT_EQ(BeepCount(), beeps + 1) << "one beep for the whole paste";

    // A paste that code page 1252 holds passes without a beep.
    QGuiApplication::clipboard()->setText(QString::fromUtf8("\xC3\xBC"));
    beeps = BeepCount();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_TRUE(Text(box).endsWith(QString::fromUtf8("z\xC3\xBC")));
    EXPECT_EQ(BeepCount(), beeps);
}

// The end is exclusive: 0 to 5, one index for each of the six entries in Boxes.
INSTANTIATE_TEST_SUITE_P(EveryTextBox, AnsiInputTest, ::testing::Range(0, 6));

TEST_F(AnsiInputTest, WhatTheBoxShowsIsWhatIsStoredOrSearched) {
    // A cell holding a?b is no longer found by a search text that showed
    // something else.
    Doc.Table.SetCell(2, 2, "a?b");
    QWidget* find = Shown(Find, Find.E_Find);
    QGuiApplication::clipboard()->setText(QString::fromUtf8("\xCE\xA9"));
    TypeChar(find, "a");
    QTest::keyClick(find, Qt::Key_V, Qt::ControlModifier);
    TypeChar(find, "b");
    EXPECT_EQ(Find.E_Find->text(), "a?b");
    QTest::mouseClick(Find.B_FindNext, Qt::LeftButton);
    EXPECT_EQ(Doc.Table.Col(), 2);
    EXPECT_EQ(Doc.Table.Row(), 2);
    Find.hide();

    QWidget* name = Shown(Properties, Properties.E_Name);
    TypeChar(name, "A");
    TypeChar(name, QString::fromUtf8("\xCE\xA9"));
    TypeChar(name, "B");
    EXPECT_EQ(Properties.E_Name->text(), "AB");
    // Omega is still on the clipboard from the search step, so AB becomes AB?.
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    QTest::mouseClick(Properties.B_OK, Qt::LeftButton);
    EXPECT_EQ(Doc.DatabaseName(), "AB?");
    EXPECT_TRUE(Port.Boxes.empty());
}

} // namespace
