#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

#include "PalmDesktop.h"
#include "TempDir.h"
#include "WineTestPrefix.h"
#include "app/QtUserPort.h"
#include "app/StartUp.h"

// The editor started as the program starts it, on a real X display, with
// its real message boxes: that Palm Desktop is missing is said at the first
// start without it, and again only after a start that found it.
namespace {

// The texts of the boxes shown while the editor starts, each closed with
// OK; the editor is then closed as the user closes it.
QStringList StartAndClose() {
    QStringList seen;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen << box->text();
            box->accept();
        }
    });
    closer.start();
    TQtUserPort port;
    TEditor editor(port);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&editor.Window));
    QTest::qWait(100);
    editor.Window.close();
    return seen;
}

TEST(XStartUpTest, ThePalmDesktopBoxShowsAtTheFirstStartWithoutItOnly) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run by RunOnOwnDisplay.sh";
    TTempDir dir;
    TPalmHome home(dir.File("home"));
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(dir.File("state")));
    const QString missing =
        QStringLiteral("The PalmPilot Desktop software is not correctly installed.\n"
                       "Nevertheless you can use Velmo-PC without problems.");

    EXPECT_EQ(StartAndClose(), QStringList{missing});
    EXPECT_EQ(StartAndClose(), QStringList{});

    // Found at one start, gone at the next.
    TTempDir palmDir;
    TPalmDesktop palm(palmDir, {{1, "Ann", "AnnF"}}, "Ann");
    std::filesystem::create_directories(home.Home + "/.config/Velmo-PC");
    std::filesystem::copy_file(palm.RegistryPath, home.StandInPath());
    EXPECT_EQ(StartAndClose(), QStringList{});
    std::filesystem::remove(home.StandInPath());
    EXPECT_EQ(StartAndClose(), QStringList{missing});
    EXPECT_EQ(StartAndClose(), QStringList{});

    state.isNull() ? qunsetenv("XDG_STATE_HOME") : qputenv("XDG_STATE_HOME", state);
}

} // namespace
