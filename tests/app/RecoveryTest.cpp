/*
 * Checks recovery from end to end: a real editor process is killed and a new main window in the
 * test process finds its copy. Both use one state folder, set through XDG_STATE_HOME, which is how
 * the window comes upon the child's file. Further tests follow the copy through edits, Close and a
 * normal end, and make the folder unusable by a link, a full disk or a read-only mount. The keeper
 * works in steps: Check looks at the table, Flush waits for the writing, and a later Check takes
 * in the result. The last fixture has a file changed on disk while it is open and checks what
 * saving asks.
 */
#include <QAction>
#include <QCheckBox>
#include <QProcess>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "MainWindowFixture.h"
#include "PalmDesktop.h"
#include "app/Recovery.h"
#include "dialogs/PropertiesDialog.h"
#include "palm/RegistryFile.h"
#include "pdb/DatabaseFile.h"
#include "pdb/DatabaseLayout.h"
#include "recovery/RecoveryStore.h"

namespace fs = std::filesystem;

namespace {

// One cell to change. Fields and records count from 1, as row 0 and column 0 hold the names and
// the record numbers.
struct TEdit {
    int Col, Row;
    std::string Text;
};

// The editor in a process of its own, with the state and settings folders
// of the test.
class TEditorProcess {
public:
    // The child gets the file and then three arguments for each edit, so kEdits becomes: file, 1,
    // 1, typed, 3, 4, and this. The offscreen platform lets it run without a display. start does
    // not wait, so a child that cannot be started shows up as a false from WaitForCopy.
    TEditorProcess(const TTempDir& dir, const std::string& file, const std::vector<TEdit>& edits) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_STATE_HOME"), QString::fromStdString(dir.File("state")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(dir.File("config")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        Process_.setProcessEnvironment(env);
        QStringList args{QString::fromStdString(file)};
        for (const TEdit& e : edits)
            args << QString::number(e.Col) << QString::number(e.Row)
                 << QString::fromStdString(e.Text);
        Process_.start(QStringLiteral(VELMO_EDITOR_CHILD), args);
    }
    // A test that stops early at an ASSERT must not leave the child running.
    ~TEditorProcess() { Kill(); }

    // Until the editor says its recovery copy holds the edits.
    bool WaitForCopy() {
        // The output is collected, because the word can arrive in pieces, such as "cop" and then
        // "ied" with the line end. The 30 seconds hold for one wait, not for the whole loop. False
        // means that nothing came in that time or that the child has ended.
        while (!Output_.contains("copied\n")) {
            if (!Process_.waitForReadyRead(30000))
                return false;
            Output_ += Process_.readAllStandardOutput();
        }
        return true;
    }
    // SIGKILL cannot be caught, so the child has no chance to remove its copy, as in a crash.
    // Waiting for the end matters: until then the process could still count as running and its
    // copy would not be offered. On a child that has ended it does nothing, so the destructor may
    // call it again.
    void Kill() {
        if (Process_.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(Process_.processId()), SIGKILL);
        Process_.waitForFinished(30000);
    }
    bool Running() const { return Process_.state() == QProcess::Running; }

private:
    QProcess Process_;
    QByteArray Output_;
};

class RecoveryTest : public MainWindowTest {
protected:
    void SetUp() override {
        // Set before the base class sets up, so that the window and DefaultRecoveryFolder use the
        // test's folder and not the user's. It is the same folder that TEditorProcess gives the
        // child.
        qputenv("XDG_STATE_HOME", QByteArray::fromStdString(Dir.File("state")));
        MainWindowTest::SetUp();
    }
    void TearDown() override {
        // The window goes while the variable still points to the test's folder.
        MainWindowTest::TearDown();
        qunsetenv("XDG_STATE_HOME");
    }

    // A database file of 3 fields and 4 records; every cell names itself.
    std::string MakeFile(const std::string& name) {
        TDocument doc;
        TCellTable& t = doc.Table;
        // Four columns and five rows, as column 0 holds the record numbers and row 0 the field
        // names.
        t.SetColCount(4);
        t.SetRowCount(5);
        t.SetColWidth(0, 34);
        for (int c = 1; c <= 3; ++c) {
            t.SetCell(c, 0, "F" + std::to_string(c));
            // The widths are 55, 65 and 75: all different, so that exchanged or lost widths are
            // noticed by ExpectCells.
            t.SetColWidth(c, 45 + 10 * c);
            for (int r = 1; r <= 4; ++r)
                t.SetCell(c, r, "c" + std::to_string(c) + "r" + std::to_string(r));
        }
        WriteRecordNumbers(t);
        doc.SetDatabaseName(name);
        const std::string path = Dir.File(name + ".pdb");
        TFakeUserPort quiet;
        EXPECT_TRUE(SaveDatabase(doc, quiet, path));
        return path;
    }
    // The table as Open reads the file, with the edits made.
    static TDocument Expected(const std::string& file, const std::vector<TEdit>& edits) {
        // Reads the file through OpenDatabase and does not build the table by hand, so that it has
        // whatever the reading gives, such as the widths. The port and hooks are its own and leave
        // the test's counts alone. With no edits it simply gives the file's present content.
        TDocument doc;
        TFakeUserPort quiet;
        TFakeMainHooks hooks;
        EXPECT_TRUE(OpenDatabase(doc, quiet, hooks, file));
        for (const TEdit& e : edits)
            doc.Table.SetCell(e.Col, e.Row, e.Text);
        return doc;
    }
    // An editor that made the edits in file, killed once its copy holds them.
    void EditAndKill(const std::string& file, const std::vector<TEdit>& edits) {
        TEditorProcess editor(Dir, file, edits);
        // On a failure this leaves the helper, and the editor's destructor ends the child.
        ASSERT_TRUE(editor.WaitForCopy());
        editor.Kill();
    }
    // The main window as the program starts it.
    void Restart(std::deque<TMsgResult> answers = {}) {
        // The answers go in after the new window is made and before StartRecovery, which asks its
        // questions during the call. Without answers the test expects nothing to be asked.
        MakeWindow();
        Port.Answers = std::move(answers);
        Window->StartRecovery(DefaultRecoveryFolder());
    }
    std::vector<std::string> RecoveryFiles() const {
        std::vector<std::string> names;
        // With the error code a missing folder gives an empty list and no exception. The order of
        // the names is the directory's own, so the callers compare one name at most.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(DefaultRecoveryFolder(), ec))
            names.push_back(e.path().filename().string());
        return names;
    }
    void ExpectCells(const TCellTable& got, const TCellTable& expected) {
        // The sizes are asserted first, so that the loops below never read a cell that one of the
        // tables lacks. Row 0 and column 0 are compared too.
        ASSERT_EQ(got.ColCount(), expected.ColCount());
        ASSERT_EQ(got.RowCount(), expected.RowCount());
        for (int r = 0; r < got.RowCount(); ++r)
            for (int c = 0; c < got.ColCount(); ++c)
                EXPECT_EQ(got.Cells(c, r), expected.Cells(c, r)) << c << "," << r;
        for (int c = 0; c < got.ColCount(); ++c)
            EXPECT_EQ(got.ColWidths(c), expected.ColWidths(c)) << "width " << c;
    }
};

const std::vector<TEdit> kEdits = {{1, 1, "typed"}, {3, 4, "and this"}};
const char kQuestionStart[] = "Velmo-PC was not closed properly. Restore the unsaved changes to ";

TEST_F(RecoveryTest, YesRestoresTheKilledEditorsTable) {
    const std::string file = MakeFile("Books");
    EditAndKill(file, kEdits);
    Restart({TMsgResult::Yes});
    ASSERT_EQ(Port.Boxes.size(), 1u);
    const auto& box = Port.Boxes[0];
    // The start of the text up to " from " is fixed; what follows is the time of the copy, which
    // changes from run to run.
    EXPECT_EQ(box.Text.rfind(kQuestionStart + file + " from ", 0), 0u) << box.Text;
    EXPECT_EQ(box.Caption, "Recover");
    EXPECT_EQ(box.Icon, TMsgIcon::Question);
    EXPECT_EQ(box.Default, TMsgResult::Yes);

    const TDocument expected = Expected(file, kEdits);
    ExpectCells(Doc.Table, expected.Table);
    EXPECT_EQ(Doc.FileName(), file);
    EXPECT_EQ(Doc.DatabaseName(), "Books");
    EXPECT_TRUE(Doc.Modified());
    EXPECT_TRUE(Grid().isVisible());
    EXPECT_TRUE(Action("Save1")->isEnabled());
    // The table is this editor's now: its copy alone is left.
    EXPECT_EQ(RecoveryFiles(),
              std::vector<std::string>{fs::path(Window->Recovery()->Store().OwnPath()).filename()});

    Window->Save();
    EXPECT_EQ(Port.Boxes.size(), 1u) << Port.LastText();
    // The keeper has to look at the saved table, which has no unsaved changes now, before its copy
    // is expected to be gone.
    Window->Recovery()->Check();
    EXPECT_TRUE(RecoveryFiles().empty());
    // Read back from disk, so that this proves what Save wrote and not what the window holds.
    TDocument saved = Expected(file, {});
    ExpectCells(saved.Table, expected.Table);
}

TEST_F(RecoveryTest, NoKeepsTheTableInTheRecoveryFolder) {
    const std::string file = MakeFile("Books");
    EditAndKill(file, kEdits);
    Restart({TMsgResult::No});
    ASSERT_EQ(Port.Boxes.size(), 2u);
    EXPECT_FALSE(Grid().isVisible());
    ASSERT_EQ(RecoveryFiles().size(), 1u);
    const std::string kept = DefaultRecoveryFolder() + "/" + RecoveryFiles()[0];
    EXPECT_EQ(Port.Boxes[1].Text, "The unsaved changes to " + file + " are kept in " + kept + ".");
    // The kept table must open as an ordinary database file and equal the original file with the
    // same edits.
    ExpectCells(Expected(kept, {}).Table, Expected(file, kEdits).Table);

    Port.Boxes.clear();
    // The kept file is still in the recovery folder, and a new start must not ask about it.
    Restart();
    EXPECT_TRUE(Port.Boxes.empty()) << Port.LastText();
}

TEST_F(RecoveryTest, DamagedCopyIsReportedOnce) {
    const std::string file = MakeFile("Books");
    EditAndKill(file, kEdits);
    ASSERT_EQ(RecoveryFiles().size(), 1u);
    const std::string copy = DefaultRecoveryFolder() + "/" + RecoveryFiles()[0];
    std::string bytes = ReadFileBytes(copy);
    // Cuts off the end of the copy. It must be longer than 100 bytes, as the subtraction is
    // unsigned.
    bytes.resize(bytes.size() - 100);
    WriteFileBytes(copy, bytes);
    Restart();
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text.rfind("A recovery copy cannot be read: " + copy, 0), 0u);
    EXPECT_FALSE(Grid().isVisible());
    Port.Boxes.clear();
    Restart();
    EXPECT_TRUE(Port.Boxes.empty()) << Port.LastText();
}

// A second editor started while the first still runs leaves its copy alone.
TEST_F(RecoveryTest, RunningEditorsCopyIsNotOffered) {
    const std::string file = MakeFile("Books");
    TEditorProcess first(Dir, file, kEdits);
    ASSERT_TRUE(first.WaitForCopy());
    Restart();
    EXPECT_TRUE(Port.Boxes.empty()) << Port.LastText();
    EXPECT_TRUE(first.Running());
    first.Kill();
    // The same copy is offered as soon as its editor is dead, which also shows that the first
    // start left it whole.
    Restart({TMsgResult::Yes});
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text.rfind(kQuestionStart, 0), 0u);
}

// The copy follows the table: written after an edit, gone after Close and
// after a normal end.
TEST_F(RecoveryTest, CopyFollowsTheTable) {
    Restart();
    OpenTable(2, 2);
    Window->Recovery()->Check();
    EXPECT_TRUE(RecoveryFiles().empty()) << "no unsaved changes, no copy";
    SetCurrent(2, 1);
    Type("x");
    Key(Qt::Key_Return);
    Window->Recovery()->Check();
    // Check may leave the writing still under way; the file can be read once Flush has returned
    // true.
    ASSERT_TRUE(Window->Recovery()->Flush());
    TRecoveryCopy copy;
    ASSERT_TRUE(ReadRecoveryCopy(ReadFileBytes(Window->Recovery()->Store().OwnPath()), copy));
    EXPECT_EQ(copy.Doc.Table.Cells(2, 1), "x");
    Port.Answers = {TMsgResult::Yes}; // lose the changes
    Action("Close1")->trigger();
    Window->Recovery()->Check();
    EXPECT_TRUE(RecoveryFiles().empty());

    // Quitting with changes given up ends the program normally: no copy is left.
    OpenTable(2, 2);
    SetCurrent(1, 1);
    Type("y");
    Key(Qt::Key_Return);
    Window->Recovery()->Check();
    ASSERT_TRUE(Window->Recovery()->Flush());
    ASSERT_EQ(RecoveryFiles().size(), 1u);
    Port.Answers = {TMsgResult::Yes};
    // True means that the window accepted the close. The window is then destroyed, and the folder
    // is looked at after that, when the editor's work has ended.
    EXPECT_TRUE(Window->close());
    Window.reset();
    EXPECT_TRUE(RecoveryFiles().empty());
}

// The test process in a mount namespace of its own, so that what it mounts
// over its temporary folder no other process sees. "" when done, else why not.
std::string OwnMountNamespace() {
    // Mounting needs privileges; a test run by another user gets this as the reason to skip.
    if (geteuid() != 0)
        return "needs root to mount";
    // The calling thread gets the new namespace, and threads it starts later inherit it. The
    // callers therefore mount before Restart makes the window.
    if (unshare(CLONE_NEWNS) != 0)
        return std::string("no mount namespace of its own: ") + std::strerror(errno);
    // The new namespace starts as a copy of the old one, and its mounts may still pass changes on
    // to it. Making the whole tree private stops that, so that the tests' mounts stay inside.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("cannot make the mounts private: ") + std::strerror(errno);
    return {};
}

// When the recovery folder cannot be used, the window says so once, with the
// folder and the reason, shows in the status bar that the changes have no
// copy, and goes on.
class RecoveryFailureTest : public RecoveryTest {
protected:
    // The folder that SetUp names in XDG_STATE_HOME, and so the one to spoil before Restart.
    std::string State = Dir.File("state");
    // What TearDown has to unmount; empty as long as nothing is mounted.
    std::string Mounted;

    // The window goes first, since it may still use files in the folder. MNT_DETACH takes the
    // mount away even if something there is still open.
    void TearDown() override {
        RecoveryTest::TearDown();
        if (!Mounted.empty())
            umount2(Mounted.c_str(), MNT_DETACH);
    }
    bool NoCopyShown() const {
        // isVisibleTo asks whether the note would show if the window did, so the answer does not
        // depend on the window being on the screen. No note at all counts as not shown.
        const QLabel* note = Window->Recovery()->NoCopyNote();
        return note && note->isVisibleTo(Window.get()) && note->text() == "No recovery copy";
    }
    // Edits the open table and gives the keeper its look.
    void Edit(const QString& text, int row = 1) {
        SetCurrent(1, row);
        Type(text);
        Key(Qt::Key_Return);
        // The first Check sees the edit and has a copy written, Flush waits for that, and the
        // second Check lets the keeper take in the failure, which is when a box or the note can be
        // expected.
        Window->Recovery()->Check();
        Window->Recovery()->Flush();
        Window->Recovery()->Check();
    }
    std::string WriteFailure(const std::string& reason) const {
        return "A recovery copy cannot be written in " + DefaultRecoveryFolder() + ": " + reason +
               ". Until one can, only saving the table keeps its changes.";
    }
};

TEST_F(RecoveryFailureTest, LinkedFolderIsRefusedOnceAndTheEditorGoesOn) {
    const std::string theirs = Dir.File("theirs");
    fs::create_directories(theirs);
    fs::create_directories(State);
    // The link must be in place before Restart, as StartRecovery examines the folder and reports
    // it.
    fs::create_directory_symlink(theirs, State + "/Velmo-PC");
    Restart();
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text, "Velmo-PC keeps no recovery copies in " +
                                      DefaultRecoveryFolder() + ": " + State +
                                      "/Velmo-PC is a link.");
    EXPECT_EQ(Port.Boxes[0].Caption, "Recover");
    EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::Warning);
    EXPECT_EQ(Port.Boxes[0].Path, DefaultRecoveryFolder());
    OpenTable(2, 2);
    EXPECT_FALSE(NoCopyShown()) << "no unsaved changes";
    Edit("x");
    Edit("y", 2);
    // Two more edits bring no second box; the note alone goes on telling that there is no copy.
    EXPECT_EQ(Port.Boxes.size(), 1u) << Port.LastText();
    EXPECT_TRUE(NoCopyShown());
    EXPECT_EQ(Doc.Table.Cells(1, 2), "y");
    // Nothing may have been written through the link into the folder it points to.
    EXPECT_TRUE(fs::is_empty(theirs));
}

TEST_F(RecoveryFailureTest, FullStateFolderIsSaidOnceUntilACopySucceeds) {
    if (const std::string why = OwnMountNamespace(); !why.empty())
        GTEST_SKIP() << why;
    fs::create_directories(State);
    // The file system holds 65536 bytes, which is 16 blocks of 4096. The loop below offers up to
    // 64 blocks, four times as much, and ends early once a write fails.
    ASSERT_EQ(
        mount("velmo-test", State.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=65536,mode=0700"),
        0)
        << std::strerror(errno);
    Mounted = State;
    {
        // The inner block closes the file, so that what is buffered is written out and the space
        // is taken before the window starts.
        std::ofstream filler(State + "/filler", std::ios::binary);
        const std::string block(4096, 'f');
        for (int i = 0; i < 64 && filler; ++i)
            filler.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    Restart();
    // A full folder is no reason for a box at the start; the failure shows when the first copy is
    // to be written.
    EXPECT_TRUE(Port.Boxes.empty()) << Port.LastText();
    OpenTable(2, 2);
    Edit("x");
    ASSERT_EQ(Port.Boxes.size(), 1u);
    // The reason is the system's own text for the error, so the expected one is taken from
    // strerror as well.
    EXPECT_EQ(Port.Boxes[0].Text, WriteFailure(std::strerror(ENOSPC)));
    EXPECT_EQ(Port.Boxes[0].Caption, "Recover");
    EXPECT_TRUE(NoCopyShown());
    Edit("y", 2);
    EXPECT_EQ(Port.Boxes.size(), 1u) << "once in a run";
    EXPECT_TRUE(NoCopyShown());

    // Room again: the next try writes the copy, and the note goes.
    fs::remove(State + "/filler");
    QTest::qWait(2100);
    Window->Recovery()->Check();
    ASSERT_TRUE(Window->Recovery()->Flush());
    Window->Recovery()->Check();
    EXPECT_FALSE(NoCopyShown());
    TRecoveryCopy copy;
    ASSERT_TRUE(ReadRecoveryCopy(ReadFileBytes(Window->Recovery()->Store().OwnPath()), copy));
    // The copy written at last holds the second edit, made while no copy could be written.
    EXPECT_EQ(copy.Doc.Table.Cells(1, 2), "y");
    EXPECT_EQ(Port.Boxes.size(), 1u);
}

TEST_F(RecoveryFailureTest, ReadOnlyStateFolderIsSaid) {
    fs::create_directories(State);
    std::string reason;
    // Permission bits do not stop root, so root needs a read-only mount, while for another user it
    // is enough to take the write permission away. The two ways fail with different errors, hence
    // the reason is set in each branch.
    if (geteuid() == 0) {
        if (const std::string why = OwnMountNamespace(); !why.empty())
            GTEST_SKIP() << why;
        // Binding the folder to itself makes it a mount of its own, which can then be made
        // read-only without touching the file system around it. It takes two calls, because Linux
        // ignores the read-only flag when a bind mount is made.
        ASSERT_EQ(mount(State.c_str(), State.c_str(), nullptr, MS_BIND, nullptr), 0);
        // Noted before the second call, so that TearDown unmounts the folder even if the remount
        // fails.
        Mounted = State;
        ASSERT_EQ(mount(nullptr, State.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr),
                  0)
            << std::strerror(errno);
        reason = std::strerror(EROFS);
    } else {
        fs::permissions(State, fs::perms::owner_read | fs::perms::owner_exec);
        reason = std::strerror(EACCES);
    }
    Restart();
    EXPECT_TRUE(Port.Boxes.empty()) << Port.LastText();
    OpenTable(2, 2);
    Edit("x");
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text, WriteFailure(reason));
    EXPECT_TRUE(NoCopyShown());
    EXPECT_EQ(Doc.Table.Cells(1, 1), "x");
    // Gives the owner the write permission back, so that the folder can be emptied and removed
    // again.
    if (geteuid() != 0)
        fs::permissions(State, fs::perms::owner_all);
}

// Sets up a conflict: the window holds an unsaved "mine" in cell (1, 1), and the file it was
// opened from has since got "theirs" in cell (2, 2). Theirs keeps the exact bytes of that outside
// version, so that a test can tell whether the file, or its backup, is still the other program's.
class OutsideChangeWindowTest : public MainWindowTest {
protected:
    TPalmDesktop Palm{Dir, ThreePalmUsers(), "Bob"};
    std::string Path = Dir.File("Books.pdb");
    std::string Theirs;

    void SetUp() override {
        // The window is made with the registry file of the simulated desktop, so that Install1 has
        // users and an install folder to work with.
        MakeWindow(std::make_unique<TRegistryFile>(QString::fromStdString(Palm.RegistryPath)));
        TDocument doc;
        doc.Table.SetColCount(3);
        doc.Table.SetRowCount(3);
        WriteRecordNumbers(doc.Table);
        doc.Table.SetCell(1, 0, "Name");
        WriteFileBytes(Path, BuildDatabaseFile(doc.Table, "Books", 0));
        Port.DialogAnswers = {TFileDialogAnswer{Path, 1}};
        // The order matters here: the file is opened first and rewritten afterwards, as otherwise
        // the window would simply read the outside version and have nothing to ask.
        Window->Open();
        SetCurrent(1, 1);
        Type("mine");
        Key(Qt::Key_Return);
        doc.Table.SetCell(2, 2, "theirs");
        Theirs = BuildDatabaseFile(doc.Table, "Books", 0);
        WriteFileBytes(Path, Theirs);
    }
};

TEST_F(OutsideChangeWindowTest, SaveAsksAndNoSavesNothing) {
    const std::string question =
        Path + " was changed by another program since it was opened. Replace it with this table?";
    // Three ways to save, the menu, the tool button and Install, must ask the same question. A No
    // leaves the table modified, the file as the other program wrote it and nothing in the install
    // folder.
    for (QAction* command : {Action("Save1"), Action("B_Save"), Action("Install1")}) {
        SCOPED_TRACE(command->text().toStdString());
        Find<TPropertiesDialog>()->CB_BackSyn->setChecked(true);
        // The boxes are cleared in each round, so that the count of 1 holds for this command
        // alone.
        Port.Boxes.clear();
        Port.Answers = {TMsgResult::No};
        command->trigger();
        ASSERT_EQ(Port.Boxes.size(), 1u);
        EXPECT_EQ(Port.Boxes[0].Text, question);
        EXPECT_EQ(Port.Boxes[0].Caption, "Velmo-PC");
        EXPECT_EQ(Port.Boxes[0].Default, TMsgResult::No);
        EXPECT_TRUE(Doc.Modified());
        EXPECT_EQ(ReadFileBytes(Path), Theirs);
        EXPECT_FALSE(fs::exists(Palm.InstallFolder("BobF") + "/Books.pdb"));
    }
    Port.Boxes.clear();
    Port.Answers = {TMsgResult::Yes};
    Action("Save1")->trigger();
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_FALSE(Doc.Modified());
    // After the Yes the outside version is not lost: it becomes the backup, byte for byte, while
    // the file itself gets the window's table.
    EXPECT_EQ(ReadFileBytes(Dir.File("Books.pd_")), Theirs);
    TDocument saved;
    TFakeMainHooks hooks;
    ASSERT_TRUE(OpenDatabase(saved, Port, hooks, Path));
    EXPECT_EQ(saved.Table.Cells(1, 1), "mine");
}

} // namespace
