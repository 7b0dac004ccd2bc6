#include <QDialog>
#include <QFile>
#include <filesystem>

#include "MainFormFixture.h"
#include "dialogs/AboutForm.h"
#include "dialogs/HelpForm.h"
#include "dialogs/PropertiesForm.h"
#include "files/AnsiText.h"

// Start-up reads the Palm users while the main window is made; a users.dat
// that cannot be read is named in the box, and the window comes up all the
// same, without users.
TEST_F(MainFormTest, AUsersFileThatCannotBeReadIsNamedAtStartUp) {
    const std::string palm = Dir.File("Palm");
    std::filesystem::create_directory(palm);
    const std::string file = palm + "/users.dat";
    auto registry = std::make_unique<TMemoryRegistry>();
    registry->Keys["Software\\Palm Computing"];
    registry->Keys["Software\\Palm Computing\\Pilot Desktop\\Core"]["Path"] = palm;

    Form.reset();
    Port.Boxes.clear();
    State =
        std::make_unique<TAppState>(Doc, Port, std::move(registry), MakeIniFileProfile(IniPath()));
    Form = std::make_unique<TMainForm>(*State);

    QFile probe(PathToQString(file));
    ASSERT_FALSE(probe.open(QIODevice::ReadOnly));
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text, ToAnsi(PathToQString(file) + ": " + probe.errorString()));
    EXPECT_EQ(Port.Boxes[0].Caption, "Velmo-PC");
    EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(State->Palm.Data->GetUserCount(), 0);
    Form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
}

// What the window does not show at start-up waits: the other windows until
// its first frame, the printer until the first print. A command given before
// the first frame makes the window it needs.
TEST_F(MainFormTest, TheOtherWindowsWaitForTheFirstFrameAndThePrinterForAPrint) {
    Form.reset();
    State = std::make_unique<TAppState>(Doc, Port, std::make_unique<TMemoryRegistry>(),
                                        MakeIniFileProfile(IniPath()));
    Form = std::make_unique<TMainForm>(*State);
    QApplication::processEvents();
    EXPECT_EQ(Form->findChild<THelpForm*>(), nullptr);
    EXPECT_EQ(Form->findChild<TAboutForm*>(), nullptr);
    EXPECT_EQ(State->Printer, nullptr);

    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form->findChild<TPropertiesForm*>() != nullptr; }));
    EXPECT_NE(Form->findChild<THelpForm*>(), nullptr);
    EXPECT_EQ(Form->findChildren<QDialog*>(Qt::FindDirectChildrenOnly).size(), 5);
    EXPECT_EQ(State->Printer, nullptr);

    // Before any frame, Read me makes the other windows and shows its own.
    Form.reset();
    Form = std::make_unique<TMainForm>(*State);
    Action("Readme1")->trigger();
    THelpForm* help = Form->findChild<THelpForm*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(Form->findChildren<QDialog*>(Qt::FindDirectChildrenOnly).size(), 5);
    help->close();
    Form->show(); // its first frame makes nothing twice
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    QApplication::processEvents();
    EXPECT_EQ(Form->findChildren<THelpForm*>(Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_EQ(Form->findChildren<QDialog*>(Qt::FindDirectChildrenOnly).size(), 5);
}
