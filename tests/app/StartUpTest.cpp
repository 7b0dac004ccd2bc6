#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QPaintEvent>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "ChildTest.h"
#include "MainWindowFixture.h"
#include "app/StartUp.h"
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

namespace {
// A window that notes its paints, and whether the deferred work had run
// when each began and ended.
class TNotingWidget : public QWidget {
public:
    std::vector<std::string> Log;
    bool WorkDone = false;

protected:
    void paintEvent(QPaintEvent*) override {
        Log.push_back(WorkDone ? "paint after work" : "paint");
        Log.push_back(WorkDone ? "paint ended after work" : "paint ended");
    }
};

// The main window's dialogs when a control of it is first painted: in the
// window's first frame, after the window's own paint has begun.
class TFirstPaintSpy : public QObject {
public:
    explicit TFirstPaintSpy(QWidget& window) : Window_(window) {}
    int DialogsAtFirstPaint = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && DialogsAtFirstPaint < 0)
            DialogsAtFirstPaint =
                static_cast<int>(Window_.findChildren<QDialog*>(Qt::FindDirectChildrenOnly).size());
        return false;
    }

private:
    QWidget& Window_;
};
} // namespace

// The deferred work runs once, from the event loop after the first paint
// has ended: neither at show, nor within the paint, nor again later.
TEST(AfterFirstFrame, RunsOnceAfterTheFirstPaintHasEnded) {
    TNotingWidget window;
    int runs = 0;
    AfterFirstFrame(window, [&] {
        ++runs;
        window.WorkDone = true;
        window.Log.push_back("work");
    });
    window.resize(120, 80);
    window.show();
    EXPECT_EQ(runs, 0) << "at show";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }));
    window.repaint();
    QApplication::processEvents();
    EXPECT_EQ(runs, 1);
    std::string log;
    for (const std::string& line : window.Log)
        log += line + "; ";
    SCOPED_TRACE(log);
    ASSERT_GE(window.Log.size(), 3u);
    EXPECT_EQ(window.Log[0], "paint");
    EXPECT_EQ(window.Log[1], "paint ended");
    EXPECT_EQ(window.Log[2], "work");
}

// The main window's first frame is drawn before any other window is made.
TEST_F(MainWindowTest, TheFirstFrameIsDrawnBeforeTheOtherWindowsAreMade) {
    Window.reset();
    State = std::make_unique<TAppState>(Doc, Port, std::make_unique<TMemoryRegistry>(),
                                        MakeIniFileProfile(IniPath()));
    Window = std::make_unique<TMainWindow>(*State);
    TFirstPaintSpy spy(*Window);
    ToolBar()->installEventFilter(&spy);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.DialogsAtFirstPaint >= 0; }));
    EXPECT_EQ(spy.DialogsAtFirstPaint, 0);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Window->findChild<TPropertiesDialog*>() != nullptr; }));
    ToolBar()->removeEventFilter(&spy);
}

// Run by the next test, in a process of its own: no thread stack of an
// earlier test kept for reuse, and none can be mapped while the limit holds.
TEST(FontsAhead, DISABLED_WithoutAThread) {
    TAddressSpaceHeld held;
    ASSERT_TRUE(held.Held());
    EXPECT_NO_THROW(TFontsAhead fonts; fonts.Wait());
}

// Loading the fonts ahead is only a head start: where no thread can be made
// for it, the editor starts all the same.
TEST(FontsAhead, NoThreadToSpareIsNoFailure) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers map far more than the limit lets through";
#endif
    ExpectChildTestPasses("FontsAhead.DISABLED_*");
}
