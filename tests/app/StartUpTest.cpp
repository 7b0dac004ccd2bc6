#include <QDialog>
#include <QFile>
#include <filesystem>

#include "MainWindowFixture.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/PropertiesDialog.h"
#include "dialogs/ReadMeWindow.h"
#include "files/AnsiText.h"

// Start-up reads the Palm users while the main window is made; a users.dat
// that cannot be read is named in the box, and the window comes up all the
// same, without users.
TEST_F(MainWindowTest, AUsersFileThatCannotBeReadIsNamedAtStartUp) {
    const std::string palm = Dir.File("Palm");
    std::filesystem::create_directory(palm);
    const std::string file = palm + "/users.dat";
    auto registry = std::make_unique<TMemoryRegistry>();
    registry->Keys["Software\\Palm Computing"];
    registry->Keys["Software\\Palm Computing\\Pilot Desktop\\Core"]["Path"] = palm;

    Window.reset();
    Port.Boxes.clear();
    State =
        std::make_unique<TAppState>(Doc, Port, std::move(registry), MakeIniFileProfile(IniPath()));
    Window = std::make_unique<TMainWindow>(*State);

    QFile probe(PathToQString(file));
    ASSERT_FALSE(probe.open(QIODevice::ReadOnly));
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text, ToAnsi(PathToQString(file) + ": " + probe.errorString()));
    EXPECT_EQ(Port.Boxes[0].Caption, "Velmo-PC");
    EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::Error);
    EXPECT_EQ(State->Palm.Data->GetUserCount(), 0);
    Window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
}

// What the window does not show at start-up waits: the other windows until
// its first frame, the printer until the first print. A command given before
// the first frame makes the window it needs.
TEST_F(MainWindowTest, TheOtherWindowsWaitForTheFirstFrameAndThePrinterForAPrint) {
    Window.reset();
    State = std::make_unique<TAppState>(Doc, Port, std::make_unique<TMemoryRegistry>(),
                                        MakeIniFileProfile(IniPath()));
    Window = std::make_unique<TMainWindow>(*State);
    QApplication::processEvents();
    EXPECT_EQ(Window->findChild<TReadMeWindow*>(), nullptr);
    EXPECT_EQ(Window->findChild<TAboutDialog*>(), nullptr);
    EXPECT_EQ(State->Printer, nullptr);

    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Window->findChild<TPropertiesDialog*>() != nullptr; }));
    EXPECT_NE(Window->findChild<TReadMeWindow*>(), nullptr);
    EXPECT_EQ(Window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly).size(), 8);
    EXPECT_EQ(State->Printer, nullptr);

    // Before any frame, Read me makes the other windows and shows its own.
    Window.reset();
    Window = std::make_unique<TMainWindow>(*State);
    Action("Readme1")->trigger();
    TReadMeWindow* help = Window->findChild<TReadMeWindow*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(Window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly).size(), 8);
    help->close();
    Window->show(); // its first frame makes nothing twice
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    QApplication::processEvents();
    EXPECT_EQ(Window->findChildren<TReadMeWindow*>(Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_EQ(Window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly).size(), 8);
}
