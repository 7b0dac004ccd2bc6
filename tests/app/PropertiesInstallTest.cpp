#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "MainWindowFixture.h"
#include "PalmDesktop.h"
#include "dialogs/PropertiesDialog.h"
#include "palm/RegistryFile.h"
#include "pdb/DatabaseFile.h"

namespace {

TDateTime FixedNow() {
    return MakeDateTime(2024, 5, 6, 7, 8, 9);
}

class PropertiesInstallTest : public MainWindowTest {
protected:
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

} // namespace
