/*
 * Drives the real dialog for creating a database through simulated keys and mouse clicks, then
 * looks at what it did to the document. The fixture hands one document, one message-box fake and
 * one hooks fake to a single dialog, so a test can follow OK from the typed name and counts to
 * either a recorded error box or a rebuilt table plus an open call. Before each test the document
 * holds an old, modified table, which lets failed and cancelled attempts prove that they left it
 * alone.
 */
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "FakeUserPort.h"
#include "dialogs/NewDatabaseDialog.h"

namespace {
class NewDatabaseDialogTest : public ::testing::Test {
protected:
    TDocument Doc;
    TFakeUserPort Port;
    TFakeMainHooks Hooks;
    // Must stay below the three members it is built from: members are constructed in the order
    // they are declared.
    TNewDatabaseDialog Dialog{Doc, Port, Hooks};

    void SetUp() override {
        // Column 0 and row 0 are headers, so a 2 by 2 table has one data cell, at (1, 1).
        Doc.Table.SetColCount(2);
        Doc.Table.SetRowCount(2);
        Doc.Table.SetCell(1, 1, "old");
        Doc.SetDatabaseName("Old");
        Doc.SetModified(true);
    }

    // The modified flag belongs to the check: building a new table clears it, so a flag that is
    // still set shows that no rebuild took place.
    void ExpectOldTable() {
        EXPECT_EQ(Doc.Table.Cells(1, 1), "old");
        EXPECT_EQ(Doc.DatabaseName(), "Old");
        EXPECT_TRUE(Doc.Modified());
        EXPECT_TRUE(Hooks.TableOpenCalls.empty());
    }

    static QStringList Items(const QComboBox* box) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
};

TEST_F(NewDatabaseDialogTest, StartsWithItsControlsAndTexts) {
    EXPECT_EQ(Dialog.windowTitle(), "New Database");
    EXPECT_EQ(Dialog.GroupBox1->title(), "Database Setup");
    EXPECT_EQ(Dialog.Label1->text(), "Name");
    EXPECT_EQ(Dialog.Label2->text(), "Columns");
    EXPECT_EQ(Dialog.Label3->text(), "Rows");
    EXPECT_EQ(Dialog.Edit->text(), "New");
    EXPECT_EQ(Dialog.ColBox->currentText(), "5");
    EXPECT_EQ(Dialog.RowBox->currentText(), "5");
    EXPECT_EQ(Items(Dialog.ColBox), (QStringList{"1", "2", "3", "5", "10", "15", "20"}));
    EXPECT_EQ(Items(Dialog.RowBox),
              (QStringList{"1", "2", "5", "10", "20", "50", "100", "200", "500", "1000"}));
    EXPECT_EQ(Dialog.B_NewDatabase->text(), "&OK");
    EXPECT_EQ(Dialog.B_Cancel->text(), "&Cancel");
    // The expected size is given for 120 dpi. At 96 dpi the scale is 0.8, so 366 by 178 becomes
    // 293 by 142 after rounding.
    const double scale = Dialog.logicalDpiY() / 120.0;
    EXPECT_EQ(Dialog.size(), QSize(qRound(366 * scale), qRound(178 * scale)));
}

// The name's text is selected whenever the dialog opens: typing replaces it.
TEST_F(NewDatabaseDialogTest, TypingOverTheNameReplacesIt) {
    // The second round matters most: the box still holds "Books", and only a fresh selection lets
    // "Phones" replace it.
    for (const char* name : {"Books", "Phones"}) {
        Dialog.show();
        // QApplication reports a focus widget only while one of its windows is active.
        QApplication::setActiveWindow(&Dialog);
        ASSERT_EQ(QApplication::focusWidget(), Dialog.Edit);
        QTest::keyClicks(Dialog.Edit, name);
        EXPECT_EQ(Dialog.Edit->text(), name);
        Dialog.hide();
    }
}

TEST_F(NewDatabaseDialogTest, KeyFilterPassesDigitsAndBackspaceOnly) {
    const std::pair<char, bool> keys[] = {{'0', true},  {'7', true},  {'9', true},  {8, true},
                                          {13, false},  {'a', false}, {' ', false}, {'-', false},
                                          {'+', false}, {27, false}};
    for (auto [key, passes] : keys) {
        // The filter works on a reference and turns a refused key into 0, so it gets a copy and
        // the original remains for the comparison.
        char k = key;
        TNewDatabaseDialog::FilterCountKey(k);
        EXPECT_EQ(k, passes ? key : 0) << int(key);
    }

    Dialog.show();
    for (QComboBox* box : {Dialog.ColBox, Dialog.RowBox}) {
        box->setFocus();
        box->lineEdit()->clear();
        // The letter, the space and the minus are refused, which leaves "123"; Backspace then
        // makes it "12".
        QTest::keyClicks(box->lineEdit(), "1x2 -3");
        QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(box->currentText(), "12");
        EXPECT_FALSE(Items(box).contains("12")) << "Enter adds no item";
    }
    EXPECT_TRUE(Dialog.isVisible());
}

// A plain QDialog rejects itself on Escape and lets Enter click a default button, so the dialog
// has to suppress both.
TEST_F(NewDatabaseDialogTest, EnterAndEscapeCloseNothing) {
    Dialog.show();
    for (QWidget* w :
         {static_cast<QWidget*>(Dialog.Edit), static_cast<QWidget*>(Dialog.B_NewDatabase),
          static_cast<QWidget*>(Dialog.B_Cancel)}) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
        QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(Dialog.isVisible()) << w->objectName().toStdString();
    }
    EXPECT_FALSE(Dialog.B_NewDatabase->isDefault());
    EXPECT_FALSE(Dialog.B_Cancel->isDefault());
    ExpectOldTable();
    EXPECT_TRUE(Port.Boxes.empty());
}

TEST_F(NewDatabaseDialogTest, FailedCheckShowsAnErrorAndStaysOpen) {
    Dialog.show();
    // Both counts are unusable here, yet one box appears and it names the rows: checking stops at
    // the first failure.
    Dialog.RowBox->setEditText("0");
    Dialog.ColBox->setEditText("");
    QTest::mouseClick(Dialog.B_NewDatabase, Qt::LeftButton);
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text, "Please use 1 - 5000 rows.");
    EXPECT_EQ(Port.Boxes[0].Caption, "Error");
    EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(Port.Boxes[0].Buttons, TMsgButtons::Ok);
    EXPECT_TRUE(Dialog.isVisible());
    EXPECT_EQ(Dialog.RowBox->currentText(), "0");
    ExpectOldTable();

    // The counts are still wrong, so getting the name message shows that the name is checked
    // before them.
    Dialog.Edit->setText(QString(32, 'n'));
    QTest::mouseClick(Dialog.B_NewDatabase, Qt::LeftButton);
    EXPECT_EQ(Port.LastText(), "Please use 1 - 31 characters for the database name.");

    QTest::mouseClick(Dialog.B_Cancel, Qt::LeftButton);
    EXPECT_FALSE(Dialog.isVisible());
    ExpectOldTable();
}

TEST_F(NewDatabaseDialogTest, OkBuildsTheTableAndOpensIt) {
    Dialog.show();
    Dialog.Edit->setText(QString::fromUtf8("Müller 2.0"));
    Dialog.ColBox->setEditText("3");
    Dialog.RowBox->setEditText("2");
    QTest::mouseClick(Dialog.B_NewDatabase, Qt::LeftButton);
    EXPECT_TRUE(Port.Boxes.empty()) << Port.LastText();
    EXPECT_FALSE(Dialog.isVisible());
    EXPECT_EQ(Dialog.result(), QDialog::Accepted);
    // The document keeps the name with one byte per character, while the file name is UTF-8. The
    // file name also loses what follows the last dot: "Müller 2.0" gives "Müller 2" plus ".pdb".
    EXPECT_EQ(Doc.DatabaseName(), "M\xFCller 2.0");
    EXPECT_EQ(Doc.FileName(), "M\xC3\xBCller 2.pdb");
    // Three typed columns and two typed rows, plus the header column and the header row.
    EXPECT_EQ(Doc.Table.ColCount(), 4);
    EXPECT_EQ(Doc.Table.RowCount(), 3);
    EXPECT_EQ(Doc.Table.Cells(3, 0), "Field 3");
    EXPECT_EQ(Doc.Table.Cells(1, 1), "");
    EXPECT_FALSE(Doc.Modified());
    EXPECT_EQ(Hooks.TableOpenCalls, std::vector<bool>{true});

    // Shown again, it keeps what was typed.
    Dialog.show();
    EXPECT_EQ(Dialog.Edit->text(), QString::fromUtf8("Müller 2.0"));
    EXPECT_EQ(Dialog.ColBox->currentText(), "3");
    EXPECT_EQ(Dialog.RowBox->currentText(), "2");
}
} // namespace
