#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <filesystem>

#include "../app/MainWindowFixture.h"
#include "files/AnsiText.h"
#include "pdb/DatabaseFile.h"

// A CSV as spreadsheets on Windows write it (CR LF, doubled quotes, a quoted
// line break), opened on a real X display: named on the command line and
// dropped on the window.
namespace {
using TRows = std::vector<std::vector<std::string>>;

const char* const kWindowsCsv = "Name,Note,City\r\n"
                                "\"He said \"\"hi\"\", then left\",\"two\r\nlines\",Oslo\r\n"
                                "Ann,,Bergen\r\n";
const TRows kTable = {{"Name", "Note", "City"},
                      {"He said \"hi\", then left", "two\r\nlines", "Oslo"},
                      {"Ann", "", "Bergen"}};

TRows Contents(const TCellTable& t) {
    TRows rows;
    for (int r = 0; r < t.RowCount(); ++r) {
        rows.emplace_back();
        for (int c = 1; c < t.ColCount(); ++c)
            rows.back().push_back(t.Cells(c, r));
    }
    return rows;
}

class XOpenTextTest : public MainWindowTest {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run by RunOnOwnDisplay.sh";
        MainWindowTest::SetUp();
        Port.Boxes.clear();
    }
};

TEST_F(XOpenTextTest, DroppedOnTheWindow) {
    const std::string path = Dir.File("people.csv");
    WriteFileBytes(path, kWindowsCsv);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(PathToQString(path))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Window.get(), &drop);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Port.Boxes.empty()) << Port.LastText();
    EXPECT_EQ(Contents(Doc.Table), kTable);
    EXPECT_EQ(Doc.DatabaseName(), "people");
}

#ifdef VELMO_EDITOR_PATH
// The editor itself, started as a file manager starts it: its window shows
// the imported table, which Ctrl+S then saves beside the text.
TEST(XEditorProcessTest, NamedOnTheCommandLine) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run by RunOnOwnDisplay.sh";
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool is needed (scripts/deps.sh installs it)";
    TTempDir dir;
    const std::string path = dir.File("people.csv");
    WriteFileBytes(path, kWindowsCsv);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.File("config")));
    env.insert("XDG_STATE_HOME", QString::fromStdString(dir.File("state")));
    env.insert("HOME", QString::fromStdString(dir.Path().string()));
    QProcess editor;
    editor.setProcessEnvironment(env);
    editor.setWorkingDirectory(QString::fromStdString(dir.Path().string()));
    editor.start(VELMO_EDITOR_PATH, {QString::fromStdString(path)});
    ASSERT_TRUE(editor.waitForStarted());
    auto xdotool = [&env](const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start("xdotool", args);
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    // Found once it has taken the file: its caption names the database.
    // Without Palm Desktop the start-up says so first ("Velmo-PC"); its OK
    // is taken by Return.
    QString window;
    for (int i = 0; i < 100 && window.isEmpty(); ++i) {
        window = xdotool({"search", "--onlyvisible", "--name", "Velmo-PC  - people"});
        if (!window.isEmpty())
            break;
        const QString box = xdotool({"search", "--onlyvisible", "--name", "^Velmo-PC$"});
        if (!box.isEmpty())
            xdotool({"key", "--window", box.section('\n', 0, 0), "Return"});
        QTest::qWait(100);
    }
    ASSERT_FALSE(window.isEmpty())
        << "no window named for the imported file; there are: "
        << xdotool({"search", "--onlyvisible", "--name", "."}).toStdString();
    EXPECT_TRUE(xdotool({"search", "--name", "^(Information|Error)$"}).isEmpty())
        << "a message box came";
    const std::string saved = dir.File("people.pdb");
    for (int i = 0; i < 50 && !std::filesystem::exists(saved); ++i) {
        if (i % 10 == 0) { // typed as a user does, into the window with the focus
            xdotool({"windowfocus", "--sync", window});
            xdotool({"key", "ctrl+s"});
        }
        QTest::qWait(100);
    }
    editor.kill();
    editor.waitForFinished();
    ASSERT_TRUE(std::filesystem::exists(saved)) << "Ctrl+S saved nothing";
    TDocument doc;
    TFakeUserPort port;
    TFakeMainHooks hooks;
    ASSERT_TRUE(OpenDatabase(doc, port, hooks, saved)) << port.LastText();
    EXPECT_EQ(Contents(doc.Table), kTable);
}
#endif
} // namespace
