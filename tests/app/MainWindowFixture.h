#pragma once

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

#include "FakeUserPort.h"
#include "TempDir.h"
#include "app/AppState.h"
#include "app/MainWindow.h"
#include "app/TableGrid.h"
#include "palm/Registry.h"
#include "settings/Profile.h"

// A registry hive in memory: keys by full path, string values by key.
class TMemoryRegistry : public TRegistry {
public:
    std::map<std::string, std::map<std::string, std::string>> Keys;

    Key OpenKey(Key parent, const std::string& subKey) override {
        const std::string path = parent ? Paths_.at(parent) + "\\" + subKey : subKey;
        if (!Keys.count(path))
            return 0;
        Paths_[++Next_] = path;
        return Next_;
    }
    bool ReadString(Key key, const std::string& name, char* buffer, std::size_t capacity) override {
        auto& values = Keys.at(Paths_.at(key));
        auto it = values.find(name);
        if (it == values.end() || capacity == 0)
            return false;
        const std::size_t n = std::min(capacity - 1, it->second.size());
        it->second.copy(buffer, n);
        buffer[n] = '\0';
        return true;
    }
    bool SetDword(Key key, const std::string& name, std::uint32_t value) override {
        Keys.at(Paths_.at(key))[name] = std::to_string(value);
        return true;
    }
    void CloseKey(Key key) override { Paths_.erase(key); }

private:
    std::map<Key, std::string> Paths_;
    Key Next_ = 0;
};

// The real main window over a fresh document, with a scripted port, an
// empty registry and a settings file in a folder of its own.
class MainWindowTest : public ::testing::Test {
protected:
    TTempDir Dir;
    TDocument Doc;
    TFakeUserPort Port;
    // The port the window gets: Port, unless a test sets another before
    // SetUp.
    TUserPort* WindowPort = nullptr;
    std::unique_ptr<TAppState> State;
    std::unique_ptr<TMainWindow> Window;

    std::string IniPath() const { return Dir.File("Velmo_PC.ini"); }
    // The section that closing the window writes after the recent files,
    // for where the window stands now.
    // ... and after it, at the first close without Palm Desktop, that it was
    // missing.
    static constexpr char kPalmMissingSection[] = "\n[Palm Desktop]\nFound=0\n";
    std::string WindowSection() const {
        return "\n[Window]\nLeft=" + std::to_string(Window->x()) +
               "\nTop=" + std::to_string(Window->y()) +
               "\nWidth=" + std::to_string(Window->width()) +
               "\nHeight=" + std::to_string(Window->height()) + "\n";
    }

    void MakeWindow(std::unique_ptr<TRegistry> registry = std::make_unique<TMemoryRegistry>(),
                    std::string iniPath = std::string()) {
        Window.reset();
        State =
            std::make_unique<TAppState>(Doc, WindowPort ? *WindowPort : Port, std::move(registry),
                                        MakeIniFileProfile(iniPath.empty() ? IniPath() : iniPath));
        Window = std::make_unique<TMainWindow>(*State);
        Port.Boxes.clear(); // the Palm Desktop notice of start-up
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        // The other windows are made once the first frame is shown.
        QApplication::processEvents();
    }

    void SetUp() override { MakeWindow(); }
    void TearDown() override {
        Window.reset();
        State.reset();
    }

    // A table as New would make it: names Field1.., empty cells, 60 pixels.
    void OpenTable(int fields, int records, const std::string& name = "Test") {
        TCellTable& t = Doc.Table;
        t.SetColCount(fields + 1);
        t.SetRowCount(records + 1);
        for (int c = 0; c <= fields; ++c)
            for (int r = 0; r <= records; ++r)
                t.SetCell(c, r, std::string());
        for (int c = 1; c <= fields; ++c)
            t.SetCell(c, 0, "Field" + std::to_string(c));
        WriteRecordNumbers(t);
        t.SetColWidth(0, 34);
        for (int c = 1; c <= fields; ++c)
            t.SetColWidth(c, 60);
        t.SetCol(1);
        t.SetRow(1);
        Doc.SetDatabaseName(name);
        Doc.SetFileName("New.pdb");
        Doc.SetModified(false);
        Window->SetTableOpen(true);
    }

    // The window's controls and other windows, found by object name.
    template <class T> T* Find(const char* name = nullptr) const {
        T* found = name ? Window->findChild<T*>(QLatin1String(name)) : Window->findChild<T*>();
        EXPECT_NE(found, nullptr) << (name ? name : "the window");
        return found;
    }
    TTableGrid& Grid() { return *Find<TTableGrid>("StringGrid"); }
    // A command by the object name of its menu item or of its tool button.
    QAction* Action(const char* name) const {
        if (name[0] == 'B' && name[1] == '_')
            return Find<QToolButton>(name)->defaultAction();
        return Find<QAction>(name);
    }
    QMenu* Menu(const char* name) const { return Find<QMenu>(name); }
    QLabel* StatusPanel(int i) const {
        return Find<QLabel>(("StatusPanel" + std::to_string(i)).c_str());
    }
    QToolBar* ToolBar() const { return Find<QToolBar>("ToolBar1"); }
    void SetCurrent(int c, int r) { Doc.Table.SetCurrent(c, r); }
    // The widget that gets typed keys: the cell's editor once it is open.
    QWidget* KeyTarget() {
        QWidget* editor = Grid().Editor();
        return editor ? editor : static_cast<QWidget*>(&Grid());
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(KeyTarget(), key, mods);
    }
    // Selects the range by keys, as the user does: Shift and the arrows.
    void Select(int left, int top, int right, int bottom) {
        SetCurrent(left, top);
        for (int c = left; c < right; ++c)
            Key(Qt::Key_Right, Qt::ShiftModifier);
        for (int r = top; r < bottom; ++r)
            Key(Qt::Key_Down, Qt::ShiftModifier);
    }
    void Type(const QString& text) {
        for (QChar ch : text) {
            if (ch.unicode() < 128)
                QTest::keyClick(KeyTarget(), static_cast<char>(ch.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, KeyTarget(),
                                    static_cast<Qt::Key>(ch.toUpper().unicode()), QString(ch),
                                    Qt::NoModifier);
        }
    }
    const std::string& Cell(int c, int r) { return Doc.Table.Cells(c, r); }

    // Runs f on the next modal window once it is up (a command's dialog);
    // f must close it.
    static void WhenModal(std::function<void(QWidget*)> f) {
        QTimer::singleShot(0, [f] { f(QApplication::activeModalWidget()); });
    }
    // The modal window as a T, or a failure and the window closed.
    template <class T> static T* ModalAs(QWidget* w) {
        auto* t = qobject_cast<T*>(w);
        if (!t) {
            ADD_FAILURE() << "unexpected modal window";
            if (w)
                w->close();
        }
        return t;
    }
};
