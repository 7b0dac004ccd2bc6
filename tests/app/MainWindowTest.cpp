/*
 * Tests the main window as a whole: the state of its commands, the caption and status bar, the
 * unsaved-changes question, the settings file and the recent files. The tests act on the window or
 * the document and read the result from the widgets, from the boxes recorded by the scripted port,
 * or from the settings file on disk. Answers for the port must be queued before the command that
 * asks. The settings file is written when the window closes, so tests that examine it close the
 * window first, and those that need a prepared file write it before making a new window.
 */
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <functional>
#include <set>
#include <sys/stat.h>

#include "MainWindowFixture.h"
#include "files/AnsiText.h"

namespace {

// One line per item: caption, shortcut and state, "-" for a separator.
std::vector<std::string> Describe(const QList<QAction*>& actions) {
    // For example, an enabled New gives "&New... [Ctrl+N]", a disabled Close gives "&Close off",
    // and a hidden recent file gives "(&1)". Menus can so be compared as plain lists, and a
    // failure prints readable text.
    std::vector<std::string> out;
    for (QAction* a : actions) {
        if (a->isSeparator()) {
            // A separator has no caption or state worth showing, but a hidden one must still be
            // told from a visible one.
            out.push_back(a->isVisible() ? "-" : "(-)");
            continue;
        }
        std::string line = a->text().toStdString();
        // shortcut() gives the primary key sequence only, so a second one, such as that of Redo,
        // has to be checked apart. Keys written into the caption after a tab, as F8 is for Cut
        // Cell, appear as part of the text and get no brackets.
        if (!a->shortcut().isEmpty())
            line += " [" + a->shortcut().toString().toStdString() + "]";
        if (!a->isEnabled() && a->isVisible()) // a hidden item counts as disabled
            line += " off";
        // The parentheses go round the finished line, so a hidden item would keep its shortcut
        // inside them.
        if (!a->isVisible())
            line = "(" + line + ")";
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> MenuNames(QMenuBar* bar) {
    std::vector<std::string> out;
    for (QAction* a : bar->actions())
        out.push_back(a->text().toStdString());
    return out;
}

} // namespace

TEST_F(MainWindowTest, StartsWithTheMenusToolBarAndPopUpOfNoTable) {
    EXPECT_EQ(MenuNames(Window->menuBar()),
              (std::vector<std::string>{"&File", "&Edit", "&Tools", "&View", "&Help"}));
    // The five recent-file items exist from the start but are hidden, with the separator above
    // them, while the list is empty. The visible separator after them still divides Exit from the
    // rest.
    EXPECT_EQ(Describe(Menu("File1")->actions()),
              (std::vector<std::string>{"&New... [Ctrl+N]",
                                        "&Open... [Ctrl+O]",
                                        "Open &Read-Only...",
                                        "&Close off",
                                        "-",
                                        "S&ave [Ctrl+S] off",
                                        "Save as... off",
                                        "&Install [Ctrl+I] off",
                                        "-",
                                        "I&mport...",
                                        "&Export... off",
                                        "-",
                                        "&Print off",
                                        "Print Pre&view... off",
                                        "-",
                                        "Compare &with... off",
                                        "Compare with the &Backup off",
                                        "(-)",
                                        "(&1)",
                                        "(&2)",
                                        "(&3)",
                                        "(&4)",
                                        "(&5)",
                                        "-",
                                        "E&xit [Alt+F4]"}));
    EXPECT_EQ(
        Describe(Menu("Edit")->actions()),
        (std::vector<std::string>{"&Undo [Ctrl+Z] off", "&Redo [Ctrl+Y] off", "-", "Fi&eld off",
                                  "-", "&DB Properties off", "-", "Cu&t Cell\tF8 off",
                                  "&Copy Cell\tF9 off", "&Paste Cell\tF10 off"}));
    EXPECT_EQ(Action("Redo1")->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
    EXPECT_EQ(Describe(Menu("Modify1")->actions()),
              (std::vector<std::string>{
                  "&Find [Ctrl+F] off", "R&eplace... [Ctrl+H] off", "-", "Sort &normal off",
                  "Sort &reverse off", "-", "&Append Row off", "&Insert Row off", "&Delete Row off",
                  "-", "A&ppend Column off", "I&nsert Column off", "Dele&te Column off"}));
    EXPECT_EQ(Describe(Menu("View1")->actions()),
              (std::vector<std::string>{"&Record View [Ctrl+R] off"}));
    EXPECT_EQ(Describe(Menu("N5")->actions()),
              (std::vector<std::string>{"&Read me... [F1]", "-", "&About..."}));
    // Unlike the Edit menu, the pop-up's items are enabled even with no table open.
    EXPECT_EQ(Describe(Menu("PopupMenu1")->actions()),
              (std::vector<std::string>{"Cu&t  Cell", "&Copy Cell", "&Paste Cell", "-",
                                        "&Edit Field", "&DB Properties"}));

    // Tool buttons are described by their tool tips, since these are what the user sees; "|"
    // stands for a separator and " off" marks a disabled button.
    std::vector<std::string> tools;
    for (QAction* a : ToolBar()->actions())
        tools.push_back(
            a->isSeparator() ? "|" : a->toolTip().toStdString() + (a->isEnabled() ? "" : " off"));
    EXPECT_EQ(tools, (std::vector<std::string>{"New",
                                               "Open",
                                               "Save off",
                                               "Install Database for Hotsync off",
                                               "|",
                                               "Print off",
                                               "Import",
                                               "Export off",
                                               "|",
                                               " Cut Cell off",
                                               "Copy Cell off",
                                               "Paste Cell off",
                                               "|",
                                               "Edit Cell off",
                                               "Find off",
                                               "Replace off",
                                               "|",
                                               "Sort normal off",
                                               "Sort reverse off",
                                               "|",
                                               "Append Row off",
                                               "Insert Row off",
                                               "DeleteRow off",
                                               "|",
                                               "Append Column off",
                                               "Delete Column off",
                                               "Insert Column off",
                                               "|",
                                               "Read me!",
                                               "|",
                                               "Undo off",
                                               "Redo off"}));
    for (QAction* a : ToolBar()->actions()) {
        if (!a->isSeparator()) {
            // The tool tip names the button in the failure message, as the loop alone would not
            // tell which icon is missing.
            EXPECT_FALSE(a->icon().isNull()) << a->toolTip().toStdString();
        }
    }

    EXPECT_TRUE(Grid().isHidden());
    EXPECT_TRUE(Find<QStatusBar>("StatusBar1")->isHidden());
    // Right from the first frame, not after the first tick.
    EXPECT_EQ(Window->windowTitle().toStdString(), "Velmo-PC ");
}

TEST_F(MainWindowTest, TableOpenEnablesTheTableCommandsButInstallNeedsAPalmUser) {
    OpenTable(3, 4);
    EXPECT_FALSE(Grid().isHidden());
    EXPECT_FALSE(Find<QStatusBar>("StatusBar1")->isHidden());
    // Hidden items are passed over because Qt counts them as disabled, and the recent files are
    // still hidden here.
    for (QAction* a : Menu("File1")->actions()) {
        if (!a->isSeparator() && a->isVisible()) {
            // No backup of a table that has no file yet.
            EXPECT_EQ(a->isEnabled(), a != Action("Install1") && a != Action("CompareBackup1"))
                << a->text().toStdString();
        }
    }
    // Undo and Redo wait for something to undo.
    const std::set<QAction*> waiting{Action("Undo1"), Action("Redo1")};
    // A new table has no history yet, so Undo and Redo are the only items of these menus that stay
    // disabled.
    for (QMenu* m : {Menu("Edit"), Menu("Modify1"), Menu("View1"), Menu("N5")})
        for (QAction* a : m->actions())
            EXPECT_EQ(a->isEnabled(), !waiting.count(a)) << a->text().toStdString();
    for (QAction* a : ToolBar()->actions())
        EXPECT_EQ(a->isEnabled(), a != Action("B_Install1") && !waiting.count(a))
            << a->toolTip().toStdString();

    // The change mark makes the close ask its question. Afterwards the names and the mark must be
    // empty again, or the next table would start with those of the old one.
    Doc.SetModified(true);
    Window->CloseDatabase();
    EXPECT_TRUE(Grid().isHidden());
    EXPECT_FALSE(Action("Save1")->isEnabled());
    EXPECT_FALSE(Action("B_Paste1")->isEnabled());
    EXPECT_EQ(Doc.FileName(), "");
    EXPECT_EQ(Doc.DatabaseName(), "");
    EXPECT_FALSE(Doc.Modified());
    ASSERT_EQ(Port.Boxes.size(), 1u); // the unsaved-changes question, answered Yes
}

// No tick in between: the caption and the status follow the document at once.
TEST_F(MainWindowTest, StatusShowsNamePositionTimeFileAndMark) {
    OpenTable(5, 12, "Adresses");
    // With the timer stopped, a refresh can come only from the changes below.
    Find<QTimer>("Timer1")->stop();
    Doc.SetDatabaseDate(MakeDateTime(2024, 3, 9, 10, 48, 7));
    Doc.SetFileName("/data/Adresses.pdb");
    SetCurrent(2, 3);
    EXPECT_EQ(Window->windowTitle().toStdString(), "Velmo-PC  - Adresses");
    // The counts leave out row 0 with the field names and column 0 with the record numbers: the
    // table has 13 rows and 6 columns but shows 12 and 5.
    EXPECT_EQ(StatusPanel(0)->text().toStdString(), "Row 3 of 12   Col 2 of 5");
    EXPECT_EQ(StatusPanel(2)->text().toStdString(), "/data/Adresses.pdb ");
    const QString time = StatusPanel(1)->text();
    // The time is written in the format of the locale, so only its parts are looked for and not
    // their order or separators. The year must be absent, as the panel shows the time of day
    // without the date.
    for (const char* part : {"10", "48", "07"})
        EXPECT_TRUE(time.contains(QLatin1String(part))) << time.toStdString();
    EXPECT_FALSE(time.contains(QLatin1String("2024")));
    // The panel must be at least as wide as its text, or the time would be cut off.
    EXPECT_GE(StatusPanel(1)->width(), StatusPanel(1)->fontMetrics().horizontalAdvance(time));

    Doc.SetModified(true);
    // The file name is followed by a space even when unmodified; the mark adds another space and a
    // plus, which makes two spaces in all.
    EXPECT_EQ(StatusPanel(2)->text().toStdString(), "/data/Adresses.pdb  +");

    // A database without a name: caption only, the status bar stands still.
    Doc.SetDatabaseName(std::string());
    // The current cell does move to (1, 1), but the panel must keep the old position.
    SetCurrent(1, 1);
    EXPECT_EQ(Window->windowTitle().toStdString(), "Velmo-PC ");
    EXPECT_EQ(StatusPanel(0)->text().toStdString(), "Row 3 of 12   Col 2 of 5");
}

// Every command that changes the position, the counts or the mark shows
// it in the same frame as the grid, without waiting for the tick.
TEST_F(MainWindowTest, StatusFollowsEachCommandWithoutTheTick) {
    OpenTable(3, 4);
    Find<QTimer>("Timer1")->stop();
    // The cases form one sequence, each starting from the table the previous one left, so their
    // order matters. Four rows become 3 by the delete, 4 again by the undo and 5 by the append,
    // which also moves to the new row; the columns go from 3 to 2 and back to 3. Undo clears the
    // mark because the table is again as it was when opened.
    const struct {
        const char* Name;
        std::function<void()> Run;
        const char* Position;
        bool Modified;
    } cases[] = {
        {"Delete Row", [&] { Window->DeleteRow(); }, "Row 1 of 3   Col 1 of 3", true},
        {"Undo", [&] { Window->Undo(); }, "Row 1 of 4   Col 1 of 3", false},
        {"Append Row", [&] { Window->AppendRow(); }, "Row 5 of 5   Col 1 of 3", true},
        {"Delete Column", [&] { Window->DeleteColumn(); }, "Row 5 of 5   Col 1 of 2", true},
        {"Insert Column", [&] { Window->InsertColumn(); }, "Row 5 of 5   Col 1 of 3", true},
        {"Move", [&] { SetCurrent(3, 2); }, "Row 2 of 5   Col 3 of 3", true},
        {"Saved", [&] { Doc.SetModified(false); }, "Row 2 of 5   Col 3 of 3", false},
    };
    for (const auto& c : cases) {
        c.Run();
        EXPECT_EQ(StatusPanel(0)->text().toStdString(), c.Position) << c.Name;
        // The leading space in " +" ties the check to the mark itself, so a plus at the end of a
        // file name would not count.
        EXPECT_EQ(StatusPanel(2)->text().endsWith(QStringLiteral(" +")), c.Modified) << c.Name;
    }
    Doc.SetDatabaseName("Renamed");
    EXPECT_EQ(Window->windowTitle().toStdString(), "Velmo-PC  - Renamed");
    // The seconds alone are checked, as 33 occurs nowhere else in this time, whatever the locale's
    // format.
    Doc.SetDatabaseDate(MakeDateTime(2024, 3, 9, 21, 5, 33));
    EXPECT_TRUE(StatusPanel(1)->text().contains(QLatin1String("33")));
    Doc.SetFileName("/data/Other.pdb");
    EXPECT_TRUE(StatusPanel(2)->text().startsWith(QLatin1String("/data/Other.pdb")));
}

TEST_F(MainWindowTest, OneRecordOneFieldAndTheTimer) {
    OpenTable(1, 1, "One");
    QTest::qWait(250); // the 100 ms timer refreshes on its own
    // The smallest table: with the heading row and the number column it is 2 by 2, and the panel
    // must still count one of each.
    EXPECT_EQ(StatusPanel(0)->text().toStdString(), "Row 1 of 1   Col 1 of 1");
    EXPECT_EQ(Window->windowTitle().toStdString(), "Velmo-PC  - One");
}

TEST_F(MainWindowTest, OnlyTheCurrentColumnIsCutTo240Pixels) {
    OpenTable(3, 3);
    // Header sections count from 0 and table columns from 1, because column 0 holds the record
    // numbers. Section 0 is therefore column 1, the current one, and section 1 is column 2.
    Grid().horizontalHeader()->resizeSection(0, 300); // as a dragged border
    Grid().horizontalHeader()->resizeSection(1, 300);
    // A dragged border reaches the table's own widths at once, past the limit, and does not count
    // as a change to the document.
    EXPECT_EQ(Doc.Table.ColWidths(2), 300);
    EXPECT_FALSE(Doc.Modified());
    // Only now is the current column cut, from 300 to 240; column 2 keeps its 300 until it becomes
    // current itself.
    Window->RefreshStatus();
    EXPECT_EQ(Doc.Table.ColWidths(1), 240);
    EXPECT_EQ(Grid().columnWidth(0), 240);
    EXPECT_EQ(Doc.Table.ColWidths(2), 300);
    SetCurrent(2, 1);
    Window->RefreshStatus();
    EXPECT_EQ(Doc.Table.ColWidths(2), 240);
    EXPECT_FALSE(Doc.Modified());
}

TEST(StripTimeZone, LeavesTheTimeOfDay) {
    // A "t" outside quotes stands for the time zone in Qt's formats and goes together with the
    // space beside it, whether at the end or in front. A quoted one is literal text and stays:
    // "HH'h'mm't' t" loses its last letter only.
    const std::pair<const char*, const char*> cases[] = {
        {"HH:mm:ss t", "HH:mm:ss"},       {"h:mm:ss AP t", "h:mm:ss AP"},
        {"t HH:mm:ss", "HH:mm:ss"},       {"HH:mm:ss tttt", "HH:mm:ss"},
        {"HH 'uur' mm t", "HH 'uur' mm"}, {"H.mm.ss", "H.mm.ss"},
        {"HH'h'mm't' t", "HH'h'mm't'"},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(StripTimeZone(QString::fromLatin1(in)).toStdString(), out) << in;
}

// --- The unsaved-changes question ------------------------------------------

TEST_F(MainWindowTest, UnsavedChangesQuestionIsAskedOnlyWhenModified) {
    OpenTable(2, 2);
    // False means that the caller may go on and drop the table. Without changes this is returned
    // with no question asked.
    EXPECT_FALSE(Window->KeepUnsavedChanges());
    EXPECT_TRUE(Port.Boxes.empty());

    Doc.SetModified(true);
    // Answers are used in order. No, do not close, makes the function return true, keep the table;
    // the Yes that follows makes it return false.
    Port.Answers = {TMsgResult::No, TMsgResult::Yes};
    EXPECT_TRUE(Window->KeepUnsavedChanges());
    EXPECT_FALSE(Window->KeepUnsavedChanges());
    ASSERT_EQ(Port.Boxes.size(), 2u);
    const TFakeUserPort::Box& box = Port.Boxes[0];
    EXPECT_EQ(box.Text, "You have not saved the changes to this file and you will lose the "
                        "changes if you close this file.\rAre sure that you want to close this "
                        "file?");
    EXPECT_EQ(box.Caption, "Information");
    EXPECT_EQ(box.Icon, TMsgIcon::Warning);
    EXPECT_EQ(box.Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(box.Default, TMsgResult::Yes);
    EXPECT_TRUE(Doc.Modified()); // either answer leaves the table as it is
}

TEST_F(MainWindowTest, CloseAndNewStopWhenTheUserKeepsTheTable) {
    OpenTable(2, 2);
    Doc.SetModified(true);
    // One No for each command, as both must ask on their own; after the first refusal the table is
    // still open and modified for the second.
    Port.Answers = {TMsgResult::No, TMsgResult::No};
    Window->CloseDatabase();
    Window->NewDatabase();
    EXPECT_EQ(Port.Boxes.size(), 2u);
    EXPECT_FALSE(Grid().isHidden());
    EXPECT_EQ(Doc.DatabaseName(), "Test");
    EXPECT_TRUE(Doc.Modified());
}

TEST_F(MainWindowTest, ExitAnsweredNoKeepsWindowAndSettings) {
    OpenTable(2, 2);
    // The list is kept in memory until the window closes, which is why a refused exit must leave
    // no settings file.
    Window->AddRecentFile("/data/a.pdb");
    Doc.SetModified(true);
    Port.Answers = {TMsgResult::No};
    EXPECT_FALSE(Window->close());
    EXPECT_TRUE(Window->isVisible());
    EXPECT_FALSE(std::filesystem::exists(IniPath()));

    Port.Answers = {TMsgResult::Yes};
    // Read before the close, while the window still stands where its position will be saved from.
    const std::string window = WindowSection();
    EXPECT_TRUE(Window->close());
    EXPECT_FALSE(Window->isVisible());
    // The whole file is compared, so the order of the sections is checked too. All five entries
    // are written, the unused ones with an empty value.
    EXPECT_EQ(ReadFileBytes(IniPath()),
              "[Files]\nFile1=/data/a.pdb\nFile2=\nFile3=\nFile4=\nFile5=\n" + window +
                  kPalmMissingSection);
    EXPECT_EQ(State->Palm.Data, nullptr);
}

TEST_F(MainWindowTest, ExitWithoutChangesAsksNothing) {
    // Exit ends in the same way as closing the window: the settings are written although nothing
    // was changed.
    Window->Exit();
    EXPECT_FALSE(Window->isVisible());
    EXPECT_TRUE(Port.Boxes.empty());
    EXPECT_TRUE(std::filesystem::exists(IniPath()));
}

TEST_F(MainWindowTest, SettingsThatCannotBeWrittenAreReportedAndExitGoesOn) {
    // A regular file takes the place of the folder in the path, so writing fails for any user,
    // even one to whom file permissions do not apply.
    WriteFileBytes(Dir.File("plain"), "a file, not a folder");
    MakeWindow(std::make_unique<TMemoryRegistry>(), Dir.File("plain/Velmo_PC.ini"));
    EXPECT_TRUE(Window->close());
    // MakeWindow has cleared the boxes of the start-up, so this one can come only from the close.
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Caption, "Warning");
    EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::Warning);
    // The message must name the path, or the user could not tell which file was not written.
    EXPECT_NE(Port.Boxes[0].Text.find("plain/Velmo_PC.ini"), std::string::npos);
}

// A named pipe or a link in place of the settings file is not read (a pipe
// would hold the start-up for ever): said at the start, and at the end
// replaced by a regular file of the user's own, never written through.
TEST_F(MainWindowTest, SettingsFileThatIsNoRegularFileIsSaidAndReplaced) {
    // The target of the link in the second case. Its entry must neither appear in the menu nor be
    // overwritten.
    const std::string elsewhere = Dir.File("elsewhere.ini");
    WriteFileBytes(elsewhere, "[Files]\nFile1=/kept/there.pdb\n");
    const struct {
        const char* What;
        std::function<void(const std::string&)> Make;
        const char* Why;
    } cases[] = {
        {"a named pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "it is a named pipe (FIFO), not a regular file"},
        {"a link", [&](const std::string& p) { std::filesystem::create_symlink(elsewhere, p); },
         "it is a link, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string ini = Dir.File(std::string(c.What) + ".ini");
        c.Make(ini);
        TFakeUserPort startUp; // the fixture drops the boxes of start-up
        // Must be set before MakeWindow, which hands the port to the new window's state; the
        // messages of the start-up then stay in startUp for the checks below.
        WindowPort = &startUp;
        MakeWindow(std::make_unique<TMemoryRegistry>(), ini);
        std::vector<TFakeUserPort::Box> said;
        // rfind with position 0 tests for a prefix. Other messages of the start-up, such as the
        // notice about Palm Desktop, are left out of the count.
        for (const auto& box : startUp.Boxes)
            if (box.Text.rfind("The settings file", 0) == 0)
                said.push_back(box);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0].Text, "The settings file " + ini + " was not read: " + c.Why + ".");
        EXPECT_EQ(said[0].Icon, TMsgIcon::Warning);
        EXPECT_FALSE(Action("F1")->isVisible()); // nothing of the file behind the link
        Window->AddRecentFile("/data/a.pdb");
        EXPECT_TRUE(Window->close());
        struct stat st {};
        // lstat looks at the path itself. stat would follow a link that was still there and report
        // the regular file behind it.
        ASSERT_EQ(::lstat(ini.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // Readable and writable by the owner alone, with no rights for group or others.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_NE(ReadFileBytes(ini).find("File1=/data/a.pdb"), std::string::npos);
        EXPECT_EQ(ReadFileBytes(elsewhere), "[Files]\nFile1=/kept/there.pdb\n");
        // The window goes before startUp, which ends with this pass of the loop. With WindowPort
        // null again, a later MakeWindow falls back on Port.
        Window.reset();
        WindowPort = nullptr;
    }
}

// --- Recent files ----------------------------------------------------------

TEST_F(MainWindowTest, RecentMenuFollowsTheList) {
    // New paths go to the front, so after the loop a&b is first and e last.
    for (const char* p : {"/d/e.pdb", "/d/d.pdb", "/d/c.pdb", "/d/b.pdb", "/d/a&b.pdb"})
        Window->AddRecentFile(p);
    // A known path does not move up. Paths are compared with their case, so C.pdb is new: it goes
    // to the front and pushes the oldest out of the five places.
    Window->AddRecentFile("/d/c.pdb"); // already entry 3: stays there
    Window->AddRecentFile("/d/C.pdb"); // another path: drops /d/e.pdb
    std::vector<std::string> items;
    for (int i = 0; i < 5; ++i)
        items.push_back(Action(("F" + std::to_string(i + 1)).c_str())->text().toStdString());
    // The items show the file name without folder and extension. The ampersand is doubled because
    // a single one would mark a menu shortcut, as the one before the number does.
    EXPECT_EQ(items, (std::vector<std::string>{"&1  C", "&2  a&&b", "&3  b", "&4  c", "&5  d"}));
    EXPECT_TRUE(Action("N1")->isVisible());
}

TEST_F(MainWindowTest, SettingsWithFile1EmptyShowItem2Only) {
    // Section and key are in lower case and must still be found. The file has to exist before
    // MakeWindow, as the list is read when the window is made.
    WriteFileBytes(IniPath(), "[files]\nfile2=/home/ann/Palm/Addresses.pdb\n");
    MakeWindow();
    // An empty first entry hides F1 and N1, but does not stop the second from being shown at its
    // own number.
    EXPECT_FALSE(Action("N1")->isVisible());
    EXPECT_FALSE(Action("F1")->isVisible());
    EXPECT_TRUE(Action("F2")->isVisible());
    EXPECT_EQ(Action("F2")->text().toStdString(), "&2  Addresses");
    for (QAction* a : {Action("F3"), Action("F4"), Action("F5")})
        EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(Action("N13")->isVisible());
    const std::string window = WindowSection();
    Window->close();
    // The existing section keeps its spelling "[files]", and its entry stays first though the key
    // is now written "File2". The entries that were missing follow it in order.
    EXPECT_EQ(ReadFileBytes(IniPath()), "[files]\nFile2=/home/ann/Palm/Addresses.pdb\nFile1=\n"
                                        "File3=\nFile4=\nFile5=\n" +
                                            window + kPalmMissingSection);
}

TEST_F(MainWindowTest, TheGridIsTheOnlyCopyOfTheTable) {
    OpenTable(3, 5000);
    Doc.Table.SetCell(2, 4999, "far down");
    // The model leaves out the heading row and the number column, so its indexes are one lower
    // than the table's: index (4998, 1) is row 4999, column 2.
    EXPECT_EQ(Grid().model()->rowCount(), 5000);
    EXPECT_EQ(Grid().model()->index(4998, 1).data().toString().toStdString(), "far down");
    // The side header takes its text from the table's column 0, and the top header from row 0.
    EXPECT_EQ(Grid().model()->headerData(4998, Qt::Vertical).toString().toStdString(), "4999");
    EXPECT_EQ(Grid().model()->headerData(0, Qt::Horizontal).toString().toStdString(), "Field1");
    EXPECT_EQ(Grid().rowHeight(4998), 20);
    // The width of column 0, set by OpenTable, becomes that of the side header, as the grid has no
    // column of its own for it.
    EXPECT_EQ(Grid().verticalHeader()->width(), 34);
    EXPECT_EQ(Grid().columnWidth(2), 60);
}
