// The program's text boxes read through AT-SPI as a screen reader reads
// them: whole characters, words and attribute runs at every offset, and an
// answer at once for the word at the end of the text after moving by word,
// where Qt's own line edit spins and holds the program.
#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "../app/MainWindowFixture.h"
#include "dialogs/EditCellDialog.h"
#include "dialogs/FindDialog.h"
#include "dialogs/NewDatabaseDialog.h"

namespace {

// A box that never answers holds the program, the test included: past the
// limit the test program ends with a message.
class TWatchdog {
public:
    TWatchdog(std::chrono::seconds limit, std::string what)
        : Thread_([this, limit, what = std::move(what)] {
              std::unique_lock lock(Mutex_);
              if (!Done_.wait_for(lock, limit, [this] { return Stopped_; })) {
                  std::fprintf(stderr, "No answer within %lld s: %s\n",
                               static_cast<long long>(limit.count()), what.c_str());
                  std::_Exit(3);
              }
          }) {}
    ~TWatchdog() {
        {
            std::lock_guard lock(Mutex_);
            Stopped_ = true;
        }
        Done_.notify_all();
        Thread_.join();
    }

private:
    std::mutex Mutex_;
    std::condition_variable Done_;
    bool Stopped_ = false;
    std::thread Thread_;
};

// AtspiText.py, listening for the box named so to take the focus.
class TAtspiReader {
public:
    explicit TAtspiReader(const QString& boxName) : Name_(boxName) {
        Reader_.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral(VELMO_A11Y_DIR "/AtspiText.py"),
                       QString::number(QCoreApplication::applicationPid()), boxName});
        EXPECT_TRUE(QTest::qWaitFor([this] { return Reader_.canReadLine(); }, 20000))
            << Reader_.readAllStandardError().toStdString()
            << "(python3-pyatspi is needed: scripts/deps.sh installs it)";
        Reader_.readLine();
    }
    // What it reads of the box now.
    QJsonObject Result() {
        Reader_.write("read\n");
        TWatchdog dog(std::chrono::seconds(20), "the box " + Name_.toStdString() + " spins");
        const bool ended =
            QTest::qWaitFor([this] { return Reader_.state() == QProcess::NotRunning; }, 15000);
        if (!ended)
            Reader_.kill();
        const QByteArray out = Reader_.readAllStandardOutput();
        EXPECT_TRUE(ended && Reader_.exitCode() == 0)
            << out.toStdString() << Reader_.readAllStandardError().toStdString();
        return QJsonDocument::fromJson(out).object();
    }

private:
    QString Name_;
    QProcess Reader_;
};

QJsonArray Piece(const char* text, int start, int end) {
    return {QString::fromLatin1(text), start, end};
}

// "New Phone" read whole: its characters, its words, one attribute run
// everywhere (read run by run, the line loses no character), each answer at
// once.
void ExpectReadWhole(const QJsonObject& read) {
    ASSERT_EQ(read.value(QLatin1String("count")).toInt(), 9)
        << QJsonDocument(read).toJson().toStdString();
    EXPECT_LT(read.value(QLatin1String("slowestMs")).toDouble(), 100.0);
    const QJsonArray words = read.value(QLatin1String("words")).toArray();
    const QJsonArray chars = read.value(QLatin1String("chars")).toArray();
    EXPECT_EQ(words.at(0).toArray(), Piece("New ", 0, 4));
    EXPECT_EQ(words.at(3).toArray(), Piece("New ", 0, 4));
    EXPECT_EQ(words.at(4).toArray(), Piece("Phone", 4, 9));
    EXPECT_EQ(words.at(9).toArray(), Piece("Phone", 4, 9));
    EXPECT_EQ(chars.at(0).toArray(), Piece("N", 0, 1));
    EXPECT_EQ(chars.at(8).toArray(), Piece("e", 8, 9));
    EXPECT_EQ(chars.at(9).toArray(), Piece("", 9, 9));
    for (const QJsonValue& run : read.value(QLatin1String("runs")).toArray())
        EXPECT_EQ(run.toArray(), (QJsonArray{0, 9}));
}

class TextBoxesTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        QAccessible::isActive();
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }));
    }
};

TEST_F(TextBoxesTest, WholeWordsAndCharactersAndAnAnswerAtOnceAtTheEnd) {
    OpenTable(2, 2);
    struct TCase {
        const char* Name; // as a screen reader finds the box
        std::function<QWidget*()> Show;
    };
    const auto shown = [](QWidget* window, QWidget* box) {
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        box->setFocus();
        return box;
    };
    auto* newDatabase = Window->findChild<TNewDatabaseDialog*>();
    auto* editCell = Window->findChild<TEditCellDialog*>();
    auto* find = Window->findChild<TFindDialog*>();
    const TCase cases[] = {
        {"Field2, record 0002",
         [this]() -> QWidget* {
             Window->activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(Window.get()));
             Grid().setFocus();
             SetCurrent(2, 2);
             Key(Qt::Key_F2);
             // Keys reach the program late while a reader listens.
             EXPECT_TRUE(QTest::qWaitFor([this] { return Grid().Editor() != nullptr; }));
             return Grid().Editor();
         }},
        {"Name", [&] { return shown(newDatabase, newDatabase->Edit); }},
        {"Cell", [&] { return shown(editCell, editCell->Memo1); }},
        {"Find  String", [&] { return shown(find, find->E_Find); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TAtspiReader reader(QString::fromLatin1(c.Name));
        QWidget* box = c.Show();
        ASSERT_NE(box, nullptr);
        if (auto* line = qobject_cast<QLineEdit*>(box))
            line->setText(QStringLiteral("New Phone"));
        else
            static_cast<QPlainTextEdit*>(box)->setPlainText(QStringLiteral("New Phone"));
        // Moving by word as a reader's user does, ending at the end.
        const auto cursor = [box] {
            if (auto* line = qobject_cast<QLineEdit*>(box))
                return line->cursorPosition();
            return static_cast<QPlainTextEdit*>(box)->textCursor().position();
        };
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_Left, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return cursor() == 4; }));
        QTest::keyClick(box, Qt::Key_Right, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Right, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return cursor() == 9; }));
        const QJsonObject read = reader.Result();
        ExpectReadWhole(read);
        EXPECT_EQ(read.value(QLatin1String("caret")).toInt(), 9);
        EXPECT_EQ(read.value(QLatin1String("wordAtCaret")).toArray(), Piece("Phone", 4, 9));
        if (box->window() != Window.get())
            box->window()->hide();
        else
            Grid().FinishEditing();
    }
}

// A cell of the grid is read so too, found as a reader finds it: by its
// text, as the focus comes to it.
TEST_F(TextBoxesTest, ACellIsReadByCharacterAndWord) {
    OpenTable(2, 2);
    Doc.Table.SetCell(2, 2, "New Phone");
    TAtspiReader reader(QStringLiteral("New Phone"));
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    Grid().setFocus();
    SetCurrent(1, 2);
    Key(Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Doc.Table.Col() == 2; }));
    const QJsonObject read = reader.Result();
    ExpectReadWhole(read);
    EXPECT_EQ(read.value(QLatin1String("text")).toString(), QStringLiteral("New Phone"));
}

} // namespace
