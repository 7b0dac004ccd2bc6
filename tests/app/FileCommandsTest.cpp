/*
 * Drives the main window's file commands (open, recent files, save, save as, import, install)
 * against files written under Dir and a fake user port. A test queues the answers to dialogs and
 * boxes first, then runs the command, then checks the document, the recent list, the menu texts
 * and the boxes shown. That order is needed because a command takes its answer while it runs. The
 * later classes swap in a port that throws std::bad_alloc, to show that a failed command reports
 * itself and leaves the table as it was.
 */
#include <QAction>
#include <QClipboard>
#include <filesystem>

#include "MainWindowFixture.h"
#include "PalmDesktop.h"
#include "palm/RegistryFile.h"
#include "pdb/DatabaseFile.h"

class FileCommandsTest : public MainWindowTest {
protected:
    // A database file of fields x records, cell (1, 1) holding first.
    std::string MakeFile(const std::string& name, const std::string& first, int fields = 3,
                         int records = 2) {
        TDocument doc;
        TCellTable& t = doc.Table;
        // The table keeps field names in row 0 and record numbers in column 0, so both counts are
        // one larger than the data: 3 fields and 2 records make 4 columns and 3 rows.
        t.SetColCount(fields + 1);
        t.SetRowCount(records + 1);
        for (int c = 1; c <= fields; ++c) {
            t.SetCell(c, 0, "F" + std::to_string(c));
            t.SetColWidth(c, 60);
        }
        t.SetColWidth(0, 34);
        WriteRecordNumbers(t);
        t.SetCell(1, 1, first);
        doc.SetDatabaseName(name);
        const std::string path = Dir.File(name + ".pdb");
        // Saving gets a port of its own, so that a box shown here would not count in Port.Boxes,
        // which the tests compare with exact numbers.
        TFakeUserPort quiet;
        EXPECT_TRUE(SaveDatabase(doc, quiet, path));
        return path;
    }
    // Queues one answer and has to be called before the command that opens the dialog. One dialog
    // uses it up; an Open with none queued is a cancelled one.
    void AnswerOpenDialog(const std::string& path) {
        Port.DialogAnswers.push_back(TFileDialogAnswer{path, 1});
    }
};

// Caption and status show the table the moment it opens, not at the next
// tick of the timer (stopped here), also after a table with changes.
TEST_F(FileCommandsTest, CaptionAndStatusShowTheTableAtOnce) {
    const std::string path = MakeFile("Books", "old", 3, 4);
    Find<QTimer>("Timer1")->stop();
    OpenTable(2, 2, "Before");
    Doc.SetModified(true);
    AnswerOpenDialog(path);
    Port.Answers = {TMsgResult::Yes}; // the changes may go
    Window->Open();
    ASSERT_EQ(Doc.FileName(), path);
    EXPECT_EQ(Window->windowTitle().toStdString(), "Velmo-PC  - Books");
    EXPECT_EQ(StatusPanel(0)->text().toStdString(), "Row 1 of 4   Col 1 of 3");
    // The panel text is the path and a space, with " +" added once the document is changed, so the
    // unchanged text ends in a single space.
    EXPECT_EQ(StatusPanel(2)->text().toStdString(), path + " ");
    Type("x");
    EXPECT_EQ(StatusPanel(2)->text().toStdString(), path + "  +");
}

TEST_F(FileCommandsTest, OpenTypeSaveAndReopen) {
    const std::string path = MakeFile("Books", "old");
    AnswerOpenDialog(path);
    Window->Open();
    ASSERT_FALSE(Grid().isHidden());
    EXPECT_EQ(Doc.FileName(), path);
    EXPECT_EQ(State->RecentFiles.Entry(0), path);
    EXPECT_EQ(Action("F1")->text().toStdString(), "&1  Books");
    // Model indexes leave out the names row and the numbers column, so index (0, 0) is table cell
    // (1, 1).
    EXPECT_EQ(Grid().currentIndex(), Grid().model()->index(0, 0));
    Window->RefreshStatus();
    EXPECT_EQ(Window->windowTitle().toStdString(), "Velmo-PC  - Books");

    Type("new");
    Key(Qt::Key_Return);
    EXPECT_TRUE(Doc.Modified());
    Window->Save();
    EXPECT_FALSE(Doc.Modified());
    EXPECT_TRUE(Port.Boxes.empty()) << Port.LastText();

    // Closing drops the table in memory, so the text found after the reopen can only have come
    // from the file.
    Window->CloseDatabase();
    EXPECT_TRUE(Grid().isHidden());
    Window->OpenRecentFile(0); // the recent file, without a dialog
    EXPECT_EQ(Port.Dialogs.size(), 1u);
    ASSERT_FALSE(Grid().isHidden());
    EXPECT_EQ(Cell(1, 1), "new");
    EXPECT_EQ(Grid().model()->index(0, 0).data().toString().toStdString(), "new");
}

TEST_F(FileCommandsTest, OpenAndRecentFileAskFirstAndStopOnNo) {
    const std::string books = MakeFile("Books", "books"), other = MakeFile("Other", "other");
    Window->AddRecentFile(other);
    OpenTable(2, 2, "Current");
    Doc.SetModified(true);

    // One No for each command. The question comes before the dialog, so a No to Open leaves
    // Port.Dialogs empty.
    Port.Answers = {TMsgResult::No, TMsgResult::No};
    Window->Open();
    Window->OpenRecentFile(0);
    EXPECT_EQ(Port.Boxes.size(), 2u);
    EXPECT_TRUE(Port.Dialogs.empty());
    EXPECT_EQ(Doc.DatabaseName(), "Current");
    EXPECT_TRUE(Doc.Modified());

    // Yes, then the Open dialog cancelled: the table stays, still changed.
    Port.Answers = {TMsgResult::Yes};
    Window->Open();
    EXPECT_EQ(Port.Dialogs.size(), 1u);
    EXPECT_EQ(Doc.DatabaseName(), "Current");
    EXPECT_TRUE(Doc.Modified());

    Port.Answers = {TMsgResult::Yes};
    Window->OpenRecentFile(0);
    EXPECT_EQ(Doc.DatabaseName(), "Other");
    EXPECT_EQ(Cell(1, 1), "other");
    EXPECT_FALSE(Doc.Modified());
    EXPECT_EQ(State->RecentFiles.Entry(0), other); // a recent file changes no order

    Port.Boxes.clear();
    AnswerOpenDialog(books);
    Window->Open(); // not modified: no question
    EXPECT_TRUE(Port.Boxes.empty());
    EXPECT_EQ(Doc.DatabaseName(), "Books");
    EXPECT_EQ(State->RecentFiles.Entry(0), books);
    EXPECT_EQ(State->RecentFiles.Entry(1), other);
}

TEST_F(FileCommandsTest, OpenStartsInTheTablesFolderElseTheOneUsedLast) {
    // Makes a database file in a subfolder of Dir. MakeFile writes straight into Dir, so the
    // folder is created first and the file then moved, since rename does not create missing
    // folders.
    auto inFolder = [this](const std::string& folder, const std::string& name) {
        std::filesystem::create_directories(Dir.File(folder));
        const std::string path = Dir.File(folder + "/" + name + ".pdb");
        std::filesystem::rename(MakeFile(name, name), path);
        return path;
    };
    const std::string first = inFolder("one", "First"), second = inFolder("two", "Second");
    const std::string imported = Dir.File("three/Sheet.csv");
    std::filesystem::create_directories(Dir.File("three"));
    WriteFileBytes(imported, "\"A\",\"B\"\r\n\"1\",\"2\"\r\n");
    // Reports the folder the Open dialog started in. The cancelled dialog leaves the open table
    // alone, so this can be repeated between the steps, and the last request in Port.Dialogs is
    // the one just made.
    auto openStartsIn = [this] {
        Window->Open(); // the dialog cancelled
        return Port.Dialogs.empty() ? std::string("no dialog")
                                    : Port.Dialogs.back().Request.InitialDir;
    };

    AnswerOpenDialog(first);
    Window->Open();
    ASSERT_EQ(Doc.DatabaseName(), "First");
    Window->AddRecentFile(second);
    EXPECT_EQ(openStartsIn(), Dir.File("one")) << "the open table's folder";
    Window->CloseDatabase();
    EXPECT_EQ(openStartsIn(), Dir.File("one")) << "no table: the folder used last";

    Window->OpenRecentFile(0); // a recent file is opened from its folder too
    ASSERT_EQ(Doc.DatabaseName(), "Second");
    EXPECT_EQ(openStartsIn(), Dir.File("two"));
    OpenTable(2, 2, "Fresh"); // as New makes it: a file name without a folder
    EXPECT_EQ(openStartsIn(), Dir.File("two")) << "a new table has no folder yet";

    Port.DialogAnswers.push_back(TFileDialogAnswer{imported, 1});
    Window->Import();
    ASSERT_EQ(Doc.FileName(), imported);
    EXPECT_EQ(openStartsIn(), Dir.File("three")) << "an imported table's folder";
}

TEST_F(FileCommandsTest, AKnownPathOpenedAgainKeepsItsPlace) {
    const std::string a = MakeFile("A", "a"), b = MakeFile("B", "b"), c = MakeFile("C", "c");
    for (const std::string& p : {a, b, c})
        Window->AddRecentFile(p); // c, b, a
    AnswerOpenDialog(a);
    Window->Open();
    EXPECT_EQ(Doc.DatabaseName(), "A");
    EXPECT_EQ(State->RecentFiles.Entry(0), c);
    // The path stays in third place instead of moving to the top, and its menu item keeps the
    // number 3 with it.
    EXPECT_EQ(State->RecentFiles.Entry(2), a);
    EXPECT_EQ(Action("F3")->text().toStdString(), "&3  A");
}

TEST_F(FileCommandsTest, AFileThatFailsToOpenStaysInTheList) {
    const std::string gone = Dir.File("gone.pdb");
    AnswerOpenDialog(gone);
    Window->Open();
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Caption, "Error");
    EXPECT_EQ(State->RecentFiles.Entry(0), gone);
    Window->OpenRecentFile(0);
    EXPECT_EQ(Port.Boxes.size(), 2u);
    EXPECT_TRUE(Action("F1")->isVisible());
    EXPECT_TRUE(Grid().isHidden());
    const std::string window = WindowSection();
    Window->close();
    EXPECT_EQ(ReadFileBytes(IniPath()), "[Files]\nFile1=" + gone +
                                            "\nFile2=\nFile3=\nFile4=\nFile5=\n" + window +
                                            kPalmMissingSection);
}

TEST_F(FileCommandsTest, SaveAsAlwaysAsksForAName) {
    OpenTable(2, 2, "Fresh");
    Doc.SetModified(true);
    const std::string target = Dir.File("saved.pdb");
    Port.DialogAnswers.push_back(TFileDialogAnswer{target, 1});
    Window->SaveAs();
    ASSERT_EQ(Port.Dialogs.size(), 1u);
    EXPECT_TRUE(Port.Dialogs[0].Save);
    EXPECT_EQ(Doc.FileName(), target);
    EXPECT_FALSE(Doc.Modified());
}

TEST_F(FileCommandsTest, InstallNeedsATableAndAPalmUser) {
    TPalmDesktop palm(Dir, ThreePalmUsers(), "Bob");
    MakeWindow(std::make_unique<TRegistryFile>(QString::fromStdString(palm.RegistryPath)));
    EXPECT_EQ(State->Palm.Data->GetUserCount(), 3);
    EXPECT_EQ(State->Palm.InstallUserIndex, 2);
    // Install needs both a Palm user and an open table: here the users are there and the table is
    // not.
    EXPECT_FALSE(Action("Install1")->isEnabled());
    OpenTable(2, 2);
    EXPECT_TRUE(Action("Install1")->isEnabled());
    EXPECT_TRUE(Action("B_Install1")->isEnabled());
    Window->CloseDatabase();
    EXPECT_FALSE(Action("B_Install1")->isEnabled());
}

// A port that runs out of memory in the file dialog, or in the first box
// whose text holds Marker, as any step of a command may.
class TOutOfMemoryPort : public TFakeUserPort {
public:
    std::string Marker = "\x01"; // in no box's text
    std::optional<TFileDialogAnswer> OpenFileDialog(const TFileDialogRequest&) override {
        throw std::bad_alloc();
    }
    TMsgResult MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon,
                          TMsgButtons buttons, TMsgResult defaultButton) override {
        if (text.find(Marker) != std::string::npos) {
            // Reset before the throw, so that the marker fires once. The box that reports the
            // failure comes through this same method and has to get past the check: with Marker
            // set to "left out", the first box holding these words throws and the next one is
            // recorded.
            Marker = "\x01";
            throw std::bad_alloc();
        }
        return TFakeUserPort::MessageBox(text, caption, icon, buttons, defaultButton);
    }
};

// Runs the window on Failing instead of Port, with a table of 2 fields and 3 records whose cell
// (1, 1) holds "kept", so that a test can tell whether the table survived a failure.
class UncaughtTest : public FileCommandsTest {
protected:
    // Builds State and Window itself and does not call the base SetUp, because the port is handed
    // over when TAppState is made.
    void SetUp() override {
        State = std::make_unique<TAppState>(Doc, Failing, std::make_unique<TMemoryRegistry>(),
                                            MakeIniFileProfile(IniPath()));
        Window = std::make_unique<TMainWindow>(*State);
        Failing.Boxes.clear();
        OpenTable(2, 3);
        Doc.Table.SetCell(1, 1, "kept");
        Doc.SetFileName(Dir.File("Kept.pdb"));
    }
    TOutOfMemoryPort Failing;
};

// Through the window's dispatch, as a user would: the failure is said with
// the file's name, and the table is as it was.
TEST_F(UncaughtTest, ACommandThatRunsOutOfMemorySaysSoAndKeepsTheTable) {
    Action("Open1")->trigger();
    ASSERT_EQ(Failing.Boxes.size(), 1u);
    EXPECT_EQ(Failing.Boxes[0].Text, Dir.File("Kept.pdb") + ": out of memory");
    EXPECT_EQ(Failing.Boxes[0].Caption, "Error");
    EXPECT_EQ(Cell(1, 1), "kept");
    EXPECT_EQ(Doc.Table.RowCount(), 4);
}

// A paste that changed the table before it failed is taken back.
TEST_F(UncaughtTest, AChangeMadeBeforeTheFailureIsTakenBack) {
    Doc.Table.SetCell(2, 3, "corner");
    SetCurrent(1, 3);
    // Pasted at field 1, record 3 of a 2 by 3 table, p and q fit into (1, 3) and (2, 3), while r
    // falls right of the last field and s below the last record. The box with the words "left out"
    // is where the port throws, so (2, 3) has to go back from q to "corner".
    QGuiApplication::clipboard()->setText(QStringLiteral("p\tq\tr\ns\n"));
    Failing.Marker = "left out";
    Action("PasteRange")->trigger();
    ASSERT_EQ(Failing.Boxes.size(), 1u);
    EXPECT_EQ(Failing.Boxes[0].Text, Dir.File("Kept.pdb") + ": out of memory");
    EXPECT_EQ(Cell(1, 3), "");
    EXPECT_EQ(Cell(2, 3), "corner");
    EXPECT_EQ(Cell(1, 1), "kept");
}
