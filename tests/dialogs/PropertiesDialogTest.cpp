/*
 * Checks the dialog that edits a database's name, the user to install for and the backup choice.
 * Showing it loads the name from the document and the users from Palm Desktop data; a valid OK
 * writes the name and the chosen index back and marks the document modified, while Cancel and the
 * close box write neither. The tests therefore keep comparing three places: the controls, the
 * document and the shared install index. The dialog object is reused across showings, so several
 * tests check what is loaded afresh and what survives.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "FakeUserPort.h"
#include "PalmDesktop.h"
#include "TempDir.h"
#include "dialogs/PropertiesDialog.h"
#include "files/AnsiText.h"

namespace {

const char* const kNameWarning = "Please use 1 - 31 characters for the database name.";

struct PropertiesDialogTest : ::testing::Test {
    TTempDir Dir;
    TPalmDesktop Palm{Dir, ThreePalmUsers(), "Bob"}; // Bob is entry 2
    TDocument Doc;
    // Takes the data over from Palm, so tests must go through Users afterwards. The declaration
    // order matters too: Dir, Palm, Users and Dialog each need the ones before them.
    TPalmUsers Users{std::move(Palm.Data)};
    // An alias for the field inside Users, so a test sees at once what the dialog stores there.
    int& InstallUserIndex = Users.InstallUserIndex;
    TFakeUserPort Port;
    TPropertiesDialog Dialog{Doc, Users, Port};

    PropertiesDialogTest() { Doc.SetDatabaseName("Books"); }
};

TEST_F(PropertiesDialogTest, ShowFillsTheUsersAndTheName) {
    Dialog.show();
    EXPECT_TRUE(Dialog.CB_User->isEnabled());
    ASSERT_EQ(Dialog.CB_User->count(), 3);
    EXPECT_EQ(Dialog.CB_User->itemText(0), "Ann");
    EXPECT_EQ(Dialog.CB_User->itemText(1), "Alpha");
    EXPECT_EQ(Dialog.CB_User->currentIndex(), 2);
    EXPECT_EQ(Dialog.CB_User->currentText(), "Bob");
    EXPECT_EQ(Dialog.E_Name->text(), "Books");
    EXPECT_TRUE(Dialog.CB_BackSyn->isChecked());
    // Entry 2 is selected on screen, but showing the dialog stores nothing: the index keeps its
    // starting value until OK.
    EXPECT_EQ(InstallUserIndex, 0);
    EXPECT_FALSE(Doc.Modified());
}

TEST_F(PropertiesDialogTest, NameOfOneToThirtyOneCharacters) {
    // The limits are tried from both sides: 31 passes, 32 and 0 fail. The last name has 30 letters
    // and two characters from beyond the 16-bit range, which is 32 characters, or 34 QChar units,
    // and so too long by either count.
    const struct {
        QString Typed;
        bool Accepted;
    } cases[] = {
        {QString(31, u'a'), true},
        {QString(32, u'a'), false},
        {QString(), false},
        {" ", true},                    // kept as it is, not trimmed
        {QString(31, u'\u20AC'), true}, // one byte each in the file
        {QString(30, u'a') + "\U0001F600\U0001F600", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        // All cases share one dialog and one document, so everything an accepted case changes is
        // put back first.
        Doc.SetDatabaseName("Books");
        Doc.SetModified(false);
        InstallUserIndex = 0;
        Port.Boxes.clear();
        Dialog.show();
        Dialog.E_Name->setText(c.Typed);
        QTest::mouseClick(Dialog.B_OK, Qt::LeftButton);
        if (c.Accepted) {
            EXPECT_FALSE(Dialog.isVisible());
            EXPECT_TRUE(Port.Boxes.empty());
            EXPECT_EQ(Doc.DatabaseName(), ToAnsi(c.Typed));
            EXPECT_TRUE(Doc.Modified());
            EXPECT_EQ(InstallUserIndex, 2);
            // What follows applies to refused names: one warning, the dialog still open with the
            // typed text, and nothing stored.
            continue;
        }
        EXPECT_TRUE(Dialog.isVisible());
        ASSERT_EQ(Port.Boxes.size(), 1u);
        EXPECT_EQ(Port.Boxes[0].Text, kNameWarning);
        EXPECT_EQ(Port.Boxes[0].Caption, "Warning");
        EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::Warning);
        EXPECT_EQ(Port.Boxes[0].Buttons, TMsgButtons::Ok);
        EXPECT_EQ(Dialog.E_Name->text(), c.Typed);
        EXPECT_EQ(Doc.DatabaseName(), "Books");
        EXPECT_FALSE(Doc.Modified());
        EXPECT_EQ(InstallUserIndex, 0);
        Dialog.hide();
    }
}

TEST_F(PropertiesDialogTest, NameKeepsEveryByte) {
    // The name passes through a Unicode edit box and back. Byte 0x81 has no character assigned in
    // code page 1252, so it would be lost if the conversion replaced bytes it cannot map.
    Doc.SetDatabaseName("J\xFCrgen\x80\x81 list");
    Dialog.show();
    QTest::mouseClick(Dialog.B_OK, Qt::LeftButton);
    EXPECT_EQ(Doc.DatabaseName(), "J\xFCrgen\x80\x81 list");
    // OK marks the document modified even though the name is the same as before.
    EXPECT_TRUE(Doc.Modified());
}

TEST_F(PropertiesDialogTest, ChosenUserIsKeptButNotShownAgain) {
    Dialog.show();
    Dialog.CB_User->setCurrentIndex(1);
    QTest::mouseClick(Dialog.B_OK, Qt::LeftButton);
    EXPECT_EQ(InstallUserIndex, 1);

    // Opened again: Palm Desktop's last user is selected, the choice stays
    // until the next OK.
    Dialog.show();
    EXPECT_EQ(Dialog.CB_User->currentIndex(), 2);
    EXPECT_EQ(Dialog.CB_User->count(), 3);
    QTest::mouseClick(Dialog.B_Cancel, Qt::LeftButton);
    EXPECT_EQ(InstallUserIndex, 1);
    Dialog.show();
    QTest::mouseClick(Dialog.B_OK, Qt::LeftButton);
    EXPECT_EQ(InstallUserIndex, 2);
}

TEST_F(PropertiesDialogTest, TypedUserNameCountsOnlyWhenItNamesAnEntry) {
    const struct {
        const char* Typed;
        // The match is exact, including case: "alpha" does not name the entry "Alpha" and gives
        // -1, just like a name that is not in the list.
        int Index;
    } cases[] = {{"Alpha", 1}, {"alpha", -1}, {"Nobody", -1}, {"Bob", 2}};
    for (const auto& c : cases) {
        Dialog.show();
        Dialog.CB_User->setEditText(c.Typed);
        QTest::mouseClick(Dialog.B_OK, Qt::LeftButton);
        EXPECT_EQ(InstallUserIndex, c.Index) << c.Typed;
    }
}

TEST(PropertiesDialogNoUsers, UserBoxIsDisabledAndOkStoresMinusOne) {
    TTempDir dir;
    TPalmDesktop none(dir, {}, "Bob");
    ASSERT_EQ(none.Data->GetUserCount(), 0);
    for (bool palmDesktop : {false, true}) {
        TDocument doc;
        doc.SetDatabaseName("Books");
        // The first round has no Palm Desktop data at all, the second has data with an empty user
        // list; only the second takes none.Data, which can be moved just once. The index starts at
        // 5 so that the -1 found after OK must have been written by the dialog.
        TPalmUsers users{palmDesktop ? std::move(none.Data) : nullptr, 5};
        int& index = users.InstallUserIndex;
        TFakeUserPort port;
        TPropertiesDialog form(doc, users, port);
        form.show();
        EXPECT_FALSE(form.CB_User->isEnabled());
        // The notice is only the box's text, not an entry, hence the count of 0 below.
        EXPECT_EQ(form.CB_User->currentText(), "Not available");
        EXPECT_EQ(form.CB_User->count(), 0);
        // What is missing, since start-up says it once only.
        EXPECT_EQ(form.CB_User->toolTip().toStdString(),
                  palmDesktop ? "Palm Desktop lists no users, so nothing can be installed."
                              : "Install needs the Palm Desktop software, which was not found "
                                "(see Read me).");
        QTest::mouseClick(form.B_OK, Qt::LeftButton);
        EXPECT_EQ(index, -1);
        EXPECT_TRUE(doc.Modified());
    }
}

TEST_F(PropertiesDialogTest, CancelAndCloseBoxStoreNothingButTheCheckBoxStays) {
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox);
        Dialog.show();
        Dialog.E_Name->setText("Other");
        Dialog.CB_User->setCurrentIndex(0);
        // Flipping the current state means the two rounds try both directions, since the state
        // left by the first round carries over to the second.
        Dialog.CB_BackSyn->setChecked(!Dialog.CB_BackSyn->isChecked());
        const bool box = Dialog.CB_BackSyn->isChecked();
        if (closeBox)
            Dialog.close();
        else
            QTest::mouseClick(Dialog.B_Cancel, Qt::LeftButton);
        EXPECT_FALSE(Dialog.isVisible());
        EXPECT_EQ(Doc.DatabaseName(), "Books");
        EXPECT_EQ(InstallUserIndex, 0);
        EXPECT_FALSE(Doc.Modified());
        // The backup choice lives in the check box itself, so unlike the name and the user it
        // takes effect without OK.
        EXPECT_EQ(Dialog.BackupAtHotsync(), box);
        Dialog.show();
        EXPECT_EQ(Dialog.CB_BackSyn->isChecked(), box);
        EXPECT_EQ(Dialog.E_Name->text(), "Books");
        Dialog.hide();
    }
}

TEST_F(PropertiesDialogTest, EnterAndEscapeMeanNothingSpecial) {
    Dialog.show();
    // Key presses and focus checks need the window to be active, which may happen some time after
    // show().
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialog));
    Dialog.E_Name->setFocus();
    Dialog.E_Name->setText("Other");
    QTest::keyClick(Dialog.E_Name, Qt::Key_Return);
    QTest::keyClick(Dialog.E_Name, Qt::Key_Escape);
    EXPECT_TRUE(Dialog.isVisible());
    EXPECT_EQ(Doc.DatabaseName(), "Books");

    // The focused button still answers Enter.
    Dialog.B_OK->setFocus();
    QTest::keyClick(Dialog.B_OK, Qt::Key_Return);
    EXPECT_FALSE(Dialog.isVisible());
    EXPECT_EQ(Doc.DatabaseName(), "Other");
}

TEST_F(PropertiesDialogTest, TabOrderStartsAtCancel) {
    Dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialog));
    EXPECT_EQ(Dialog.focusWidget(), Dialog.B_Cancel);
    // Focus begins on Cancel, so that button comes last: the fifth Tab closes the circle.
    const QWidget* expected[] = {Dialog.B_OK, Dialog.E_Name, Dialog.CB_User, Dialog.CB_BackSyn,
                                 Dialog.B_Cancel};
    for (const QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
}

} // namespace
