#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "MainWindowFixture.h"
#include "PalmDesktop.h"
#include "WineTestPrefix.h"
#include "dialogs/PropertiesDialog.h"
#include "palm/RegistryFile.h"
#include "pdb/DatabaseFile.h"

namespace {

TDateTime FixedNow() {
    return MakeDateTime(2024, 5, 6, 7, 8, 9);
}
TDateTime EarlierNow() {
    return MakeDateTime(2023, 1, 2, 3, 4, 5);
}
TDateTime LaterNow() {
    return MakeDateTime(2025, 2, 3, 4, 5, 6);
}

// A database named name saved at the time clock tells.
void SaveAt(const std::string& path, const std::string& name, TClockFn clock) {
    TDocument doc;
    doc.Table.SetColCount(2);
    doc.Table.SetRowCount(2);
    doc.Table.SetCell(1, 0, "Title");
    doc.Table.SetCell(1, 1, "Emma");
    WriteRecordNumbers(doc.Table);
    doc.SetDatabaseName(name);
    TFakeUserPort port;
    SetClockForTesting(clock);
    ASSERT_TRUE(SaveDatabase(doc, port, path));
    SetClockForTesting(&FixedNow);
}

class PropertiesInstallTest : public MainWindowTest {
protected:
    // Lays its folders out inside Dir, which the base class has already made by then.
    TPalmDesktop Palm{Dir, ThreePalmUsers(), "Bob"};

    void SetUp() override {
        // Both saves of one Install then write the same bytes.
        SetClockForTesting(&FixedNow);
        MakeWindow(std::make_unique<TRegistryFile>(QString::fromStdString(Palm.RegistryPath)));
    }

    void TearDown() override {
        MainWindowTest::TearDown();
        SetClockForTesting(nullptr);
    }

    // Triggers item, which must show DB Properties modally, and works the
    // dialog with act while it is open.
    void InDialog(QAction* item, const std::function<void(TPropertiesDialog&)>& act) {
        bool shown = false;
        QTimer::singleShot(0, Window.get(), [&] {
            TPropertiesDialog& dlg = *Find<TPropertiesDialog>();
            shown = dlg.isVisible() && QApplication::activeModalWidget() == &dlg;
            act(dlg);
            if (dlg.isVisible())
                dlg.reject();
        });
        item->trigger();
        EXPECT_TRUE(shown);
    }
};

TEST_F(PropertiesInstallTest, BothPropertiesItemsOpenTheDialog) {
    EXPECT_FALSE(Action("Properties")->isEnabled());
    OpenTable(2, 2, "Old");
    for (QAction* item : {Action("Properties"), Action("Properties2")}) {
        Doc.SetModified(false);
        InDialog(item, [&](TPropertiesDialog& dlg) {
            EXPECT_EQ(dlg.E_Name->text(), "Old");
            EXPECT_EQ(dlg.CB_User->currentIndex(), 2);
            dlg.E_Name->setText("New name");
            dlg.CB_User->setCurrentIndex(1);
            QTest::mouseClick(dlg.B_OK, Qt::LeftButton);
        });
        EXPECT_EQ(Doc.DatabaseName(), "New name");
        EXPECT_EQ(State->Palm.InstallUserIndex, 1);
        EXPECT_TRUE(Doc.Modified());
        Doc.SetDatabaseName("Old");
    }
}

TEST_F(PropertiesInstallTest, InstallGoesToTheUserChosenInProperties) {
    OpenTable(2, 2, "Books");
    Doc.SetFileName(Dir.File("Books.pdb"));
    InDialog(Action("Properties"), [&](TPropertiesDialog& dlg) {
        dlg.CB_User->setCurrentIndex(0);
        dlg.CB_BackSyn->setChecked(false);
        QTest::mouseClick(dlg.B_OK, Qt::LeftButton);
    });
    ASSERT_TRUE(Action("Install1")->isEnabled());
    // An edit still open in the grid goes into the copy.
    SetCurrent(1, 1);
    Type("Emma");
    ASSERT_NE(Grid().Editor(), nullptr);
    Action("Install1")->trigger();

    const std::string copy = Palm.InstallFolder("AnnF") + "/Books.pdb";
    TDocument read;
    TFakeUserPort quiet;
    TFakeMainHooks hooks;
    OpenDatabase(read, quiet, hooks, copy);
    ASSERT_EQ(read.Table.RowCount(), 3);
    EXPECT_EQ(read.Table.Cells(1, 1), "Emma");
    EXPECT_FALSE(std::filesystem::exists(Doc.FileName())); // the box was cleared
    EXPECT_NE(Palm.RegistryText().find("\"Install1\"=dword:00000001\n"), std::string::npos);
    EXPECT_FALSE(Doc.Modified());
    EXPECT_EQ(Port.LastText(), "The Database is ready for Hotsync.");

    // The box stays cleared; checked again, the tool button saves first.
    EXPECT_FALSE(Find<TPropertiesDialog>()->BackupAtHotsync());
    Find<TPropertiesDialog>()->CB_BackSyn->setChecked(true);
    Action("B_Install1")->trigger();
    EXPECT_TRUE(std::filesystem::exists(Doc.FileName()));
    EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(Doc.FileName()));
    EXPECT_EQ(Port.LastText(), "The Database is saved and ready for Hotsync.");
}

// The handheld's last HotSync backup of the database changed after the file
// the table was opened from: Install asks first, and No (the default)
// leaves the install folder and the HotSync value alone. Saving the table
// meanwhile makes its file no newer than what it was opened from.
TEST_F(PropertiesInstallTest, InstallAsksBeforeReplacingTheHandheldsNewerChanges) {
    const std::string file = Dir.File("Books.pdb");
    SaveAt(file, "Books", &FixedNow);
    const std::string backup = Palm.DesktopPath + "/BobF/Backup/Books_DB.PDB";
    std::filesystem::create_directories(Palm.DesktopPath + "/BobF/Backup");
    SaveAt(backup, "Books", &LaterNow);
    SaveAt(Palm.DesktopPath + "/BobF/Backup/Other.PDB", "Other", &LaterNow);
    Port.DialogAnswers.push_back(TFileDialogAnswer{file, 1});
    Window->Open();
    SetClockForTesting(&LaterNow);
    Window->Save();
    SetClockForTesting(&FixedNow);
    Find<TPropertiesDialog>()->CB_BackSyn->setChecked(false);
    const std::string copy = Palm.InstallFolder("BobF") + "/Books.pdb";
    const std::string question =
        "The handheld's copy of Books was changed on 2025-02-03 04:05:06 (its last HotSync "
        "backup), after the copy you are installing (2024-05-06 07:08:09). Installing replaces "
        "those changes at the next HotSync. Install anyway?";

    Port.Boxes.clear();
    Action("Install1")->trigger();
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text, question);
    EXPECT_EQ(Port.Boxes[0].Caption, "Confirm");
    EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::Question);
    EXPECT_EQ(Port.Boxes[0].Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(Port.Boxes[0].Default, TMsgResult::No);
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(Palm.RegistryText().find("\"Install7\""), std::string::npos);

    Port.Answers = {TMsgResult::Yes};
    Action("Install1")->trigger();
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(Port.LastText(), "The Database is ready for Hotsync.");

    // A backup older than the file: nothing to ask.
    std::filesystem::remove(copy);
    SaveAt(backup, "Books", &EarlierNow);
    Port.Boxes.clear();
    Action("Install1")->trigger();
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text, "The Database is ready for Hotsync.");
    EXPECT_TRUE(std::filesystem::exists(copy));
}

// DB Properties and Install with Palm Desktop in a Wine prefix that the
// program found itself: the users read from it, the copy and the value
// written into it.
class RealWinePropertiesTest : public PropertiesInstallTest {
protected:
    void SetUp() override {
        if (const std::string why = TWineTestPrefix::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        SetClockForTesting(&FixedNow);
        Wine = std::make_unique<TWineTestPrefix>(Home.Home + "/.wine");
        ASSERT_TRUE(Wine->AddString(kRoot + "Core", "Path", "C:\\Program Files\\Palm"));
        ASSERT_TRUE(Wine->AddString(kRoot + "Preferences", "LastUserName", "Bob"));
        ASSERT_TRUE(Wine->AddString(kRoot + "HotSync Manager", "Other", "x"));
        WritePalmFolder(Wine->DriveC + "/Program Files/Palm", ThreePalmUsers());
        Wine->EndServer();
        MakeWindow(nullptr); // the Palm Desktop that start-up finds
    }

    const std::string kRoot = "Software\\U.S. Robotics\\Pilot Desktop\\";
    TPalmHome Home{Dir.File("home")};
    std::unique_ptr<TWineTestPrefix> Wine;
};

TEST_F(RealWinePropertiesTest, PropertiesAndInstallReachPalmDesktopInThePrefix) {
    OpenTable(2, 2, "Books");
    Doc.SetFileName(Dir.File("Books.pdb"));
    InDialog(Action("Properties"), [&](TPropertiesDialog& dlg) {
        ASSERT_EQ(dlg.CB_User->count(), 3);
        EXPECT_EQ(dlg.CB_User->itemText(1), "Alpha");
        EXPECT_EQ(dlg.CB_User->currentText(), "Bob");
        dlg.CB_BackSyn->setChecked(false);
        QTest::mouseClick(dlg.B_OK, Qt::LeftButton);
    });
    Action("Install1")->trigger();
    EXPECT_EQ(Port.LastText(), "The Database is ready for Hotsync.");
    EXPECT_TRUE(
        std::filesystem::exists(Wine->DriveC + "/Program Files/Palm/BobF/Install/Books.pdb"));
    EXPECT_EQ(Wine->QueryDword(kRoot + "HotSync Manager", "Install7"), 1u);
}

} // namespace
