/*
 * Saves a table through SaveDatabase and checks the file, its backup, the folder's contents and
 * the document's name, date and modified flag. The fixture pins the clock, so the bytes expected
 * from Saved() can be compared whole with those on disk, and it runs each case with both kinds of
 * temporary file. The target chooses the path taken: "?" asks for a name, an empty one saves under
 * the document's own name with a backup, and a path writes there without one. Later cases force
 * failures and check that earlier files survive, the last of them in a child process with a file
 * size limit.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DbFileBytes.h"
#include "FakeUserPort.h"
#include "TempDir.h"
#include "files/AtomicFile.h"
#include "pdb/DatabaseFile.h"
#include "pdb/DatabaseLayout.h"
#include "pdb/FileStamp.h"

using namespace dbtest;

namespace {

const char* const kSaveError = "There was an error in saving the file. This may be caused by an "
                               "invalid filename or a full or write protected disk.";

TDateTime FixedNow() {
    return MakeDateTime(2023, 3, 4, 5, 6, 7, 890);
}
// Differs from FixedNow, so a test can tell whether a save has set the date.
const TDateTime kOldDate = MakeDateTime(2000, 1, 1, 0, 0, 0);

// Runs every case with the unnamed temporary files of Linux and with the
// named ones used elsewhere.
class SaveTest : public ::testing::TestWithParam<bool> {
protected:
    // The clock and the kind of temporary file are set through static calls that outlive the
    // fixture, so the destructor must put both back or later tests would inherit them.
    SaveTest() {
        SetClockForTesting(&FixedNow);
        TAtomicFile::SetUnnamedTempFilesForTesting(GetParam());
        Doc = MakeDoc(2, 3);
        Doc.SetDatabaseDate(kOldDate);
        Doc.SetModified(true);
    }
    ~SaveTest() override {
        SetClockForTesting(nullptr);
        TAtomicFile::SetUnnamedTempFilesForTesting(true);
    }

    bool Save(const std::string& target) { return SaveDatabase(Doc, Port, target); }
    // Lists everything in the folder, so comparing the whole set also catches temporary files left
    // behind.
    std::set<std::string> Files() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Dir.Path()))
            names.insert(e.path().filename().string());
        return names;
    }
    // Built from the table as it is now: call it before changing Doc again, or keep the bytes as
    // SaveKeepsThePreviousFileAsTheOneBackup does. It uses the same builder as the document's
    // other tests, so it checks what reaches the disk rather than the layout itself.
    std::string Saved() const { return BuildDatabaseFile(Doc.Table, Doc.DatabaseName(), Count()); }
    static std::uint32_t Count() { return DateToHeaderCount(FixedNow()); }

    TTempDir Dir;
    TDocument Doc;
    TFakeUserPort Port;
};

INSTANTIATE_TEST_SUITE_P(TempFiles, SaveTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

TEST_P(SaveTest, SaveAsAsksAndWritesThePdbName) {
    // The extension is replaced twice: x.csv is offered as x.pdb in the dialog, and the typed.txt
    // answered becomes typed.pdb.
    Doc.SetFileName(Dir.File("x.csv"));
    Port.DialogAnswers.push_back(TFileDialogAnswer{Dir.File("typed.txt"), 1});
    ASSERT_TRUE(Save("?"));
    ASSERT_EQ(Port.Dialogs.size(), 1u);
    const auto& req = Port.Dialogs[0].Request;
    EXPECT_TRUE(Port.Dialogs[0].Save);
    EXPECT_EQ(req.Title, "Save Velmo database");
    EXPECT_EQ(req.Filter, "Velmo database (*.pdb)|*.pdb");
    EXPECT_EQ(req.DefaultExt, "pdb");
    EXPECT_EQ(req.InitialDir, Dir.Path().string());
    EXPECT_EQ(req.FileName, Dir.File("x.pdb"));
    EXPECT_TRUE(req.OverwritePrompt);

    EXPECT_EQ(Doc.FileName(), Dir.File("typed.pdb"));
    EXPECT_EQ(Files(), std::set<std::string>{"typed.pdb"});
    EXPECT_EQ(ReadFileBytes(Dir.File("typed.pdb")), Saved());
    EXPECT_FALSE(Doc.Modified());
    EXPECT_EQ(Doc.DatabaseDate(), FixedNow());
    EXPECT_TRUE(Port.Boxes.empty());
    EXPECT_EQ(Port.BusyDepth, 0);
}

TEST_P(SaveTest, CancelledDialogChangesNothing) {
    // No dialog answer is queued, so both dialogs end as cancelled. "?" asks although the document
    // has a name; the empty target asks because it has none.
    for (const char* target : {"?", ""}) {
        SCOPED_TRACE(target);
        Doc.SetFileName(*target ? Dir.File("x.pdb") : "");
        const std::string before = Doc.FileName();
        EXPECT_FALSE(Save(target));
        EXPECT_EQ(Doc.FileName(), before);
        EXPECT_TRUE(Doc.Modified());
        EXPECT_EQ(Doc.DatabaseDate(), kOldDate);
    }
    ASSERT_EQ(Port.Dialogs.size(), 2u);
    // The second dialog belongs to the unnamed document, which has neither folder nor name to
    // suggest.
    EXPECT_EQ(Port.Dialogs[1].Request.InitialDir, "");
    EXPECT_EQ(Port.Dialogs[1].Request.FileName, "");
    EXPECT_TRUE(Port.Boxes.empty());
    EXPECT_TRUE(Files().empty());
}

TEST_P(SaveTest, BareFileNameIsWrittenIntoTheCurrentFolder) {
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(Dir.Path());
    Doc.SetFileName("New.pdb");
    const bool ok = Save("x"); // one character counts as empty
    // The current folder belongs to the whole process, so it is put back before ASSERT_TRUE, which
    // would leave the test at once on failure.
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(Port.Dialogs.empty());
    EXPECT_EQ(Doc.FileName(), "New.pdb");
    EXPECT_EQ(Files(), std::set<std::string>{"New.pdb"});
}

TEST_P(SaveTest, SaveKeepsThePreviousFileAsTheOneBackup) {
    Doc.SetFileName(Dir.File("x.csv"));
    WriteFileBytes(Dir.File("x.pdb"), "previous");
    WriteFileBytes(Dir.File("x.csv"), "imported text");
    ASSERT_TRUE(Save(""));
    EXPECT_EQ(Doc.FileName(), Dir.File("x.pdb"));
    EXPECT_EQ(ReadFileBytes(Dir.File("x.pd_")), "previous");
    const std::string first = ReadFileBytes(Dir.File("x.pdb"));
    EXPECT_EQ(first, Saved());

    // The second save moves the first one's bytes to x.pd_, and "previous" is gone: one backup is
    // kept, not a chain.
    Doc.Table.SetCell(1, 1, "changed");
    ASSERT_TRUE(Save(""));
    EXPECT_EQ(ReadFileBytes(Dir.File("x.pd_")), first);
    EXPECT_EQ(ReadFileBytes(Dir.File("x.pdb")), Saved());
    EXPECT_EQ(Files(), (std::set<std::string>{"x.csv", "x.pd_", "x.pdb"}));
    EXPECT_EQ(ReadFileBytes(Dir.File("x.csv")), "imported text");
    EXPECT_TRUE(Port.Boxes.empty());
}

TEST_P(SaveTest, NewFileMakesNoBackup) {
    Doc.SetFileName(Dir.File("fresh.pdb"));
    ASSERT_TRUE(Save(""));
    EXPECT_EQ(Files(), std::set<std::string>{"fresh.pdb"});
    EXPECT_TRUE(Port.Boxes.empty());
}

TEST_P(SaveTest, PathFormReplacesTheTargetWithoutBackup) {
    Doc.SetFileName(Dir.File("mine.pdb"));
    const std::string target = Dir.File("install.pdb");
    WriteFileBytes(target, "old copy");
    WriteFileBytes(Dir.File("install.pd_"), "older backup");
    ASSERT_TRUE(Save(target));
    EXPECT_EQ(ReadFileBytes(target), Saved());
    EXPECT_EQ(ReadFileBytes(Dir.File("install.pd_")), "older backup");
    EXPECT_EQ(Files(), (std::set<std::string>{"install.pd_", "install.pdb"}));
    // Writing to another path keeps the document's own name, yet counts as a save for its date and
    // modified flag.
    EXPECT_EQ(Doc.FileName(), Dir.File("mine.pdb"));
    EXPECT_FALSE(Doc.Modified());
    EXPECT_EQ(Doc.DatabaseDate(), FixedNow());
    EXPECT_TRUE(Port.Dialogs.empty());
}

TEST_P(SaveTest, FullTableIsWrittenInPiecesAndReadBack) {
    Doc = MakeDoc(20, 5000);
    // The longest text sits in the last field of the last record, so a file missing its end would
    // not compare equal.
    Doc.Table.SetCell(20, 5000, std::string(199, 'z'));
    const std::string path = Dir.File("full.pdb");
    ASSERT_TRUE(Save(path));
    EXPECT_EQ(ReadFileBytes(path), Saved());
    TDocument back;
    TFakeMainHooks hooks;
    OpenDatabase(back, Port, hooks, path);
    EXPECT_TRUE(Port.Boxes.empty()) << Port.LastText();
    EXPECT_EQ(Shot(back.Table).Cells, Shot(Doc.Table).Cells);
}

// The stamp kept after a save or an open is that of the file as written or
// read: the same as one read anew, so that only a real change elsewhere is
// taken for one.
TEST_P(SaveTest, SaveStampsTheFileAsWritten) {
    Doc = MakeDoc(20, 300);
    Doc.Table.SetCell(3, 7, std::string(199, 'q'));
    const std::string path = Dir.File("stamped.pdb");
    Doc.SetFileName(path);
    ASSERT_TRUE(Save(""));
    EXPECT_EQ(Doc.OnDisk, StampOfFile(path));
    EXPECT_FALSE(ChangedSinceStamp(Doc.OnDisk));
    TDocument back; // and opened, with the stamp of the bytes read
    TFakeMainHooks hooks;
    ASSERT_TRUE(OpenDatabase(back, Port, hooks, path));
    EXPECT_EQ(back.OnDisk, StampOfFile(path));
    std::string bytes = ReadFileBytes(path);
    // With the size unchanged, the length alone cannot reveal the change.
    bytes[bytes.size() / 2] ^= 1; // the same size, one bit else
    WriteFileBytes(path, bytes);
    EXPECT_TRUE(ChangedSinceStamp(Doc.OnDisk));
}

TEST_P(SaveTest, ReplacedFileKeepsItsPermissions) {
    Doc.SetFileName(Dir.File("x.pdb"));
    WriteFileBytes(Doc.FileName(), "previous");
    // 0640 is neither the 0600 that mkstemp gives nor the usual 0644, so it can only come from the
    // file replaced.
    ASSERT_EQ(::chmod(Doc.FileName().c_str(), 0640), 0);
    ASSERT_TRUE(Save(""));
    struct stat st;
    ASSERT_EQ(::stat(Doc.FileName().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_P(SaveTest, FileThatCannotBeCreatedGivesSaveError) {
    // A plain file used as a folder makes creation fail whatever the user's rights are.
    WriteFileBytes(Dir.File("plain"), "a file, not a folder");
    Doc.SetFileName(Dir.File("x.pdb"));
    for (const std::string& target : {std::string("?"), Dir.File("plain/y.pdb")}) {
        SCOPED_TRACE(target);
        Port.Boxes.clear();
        // Only the "?" pass takes an answer; the path form opens no dialog and leaves its answer
        // queued.
        Port.DialogAnswers.push_back(TFileDialogAnswer{Dir.File("plain/z.pdb"), 1});
        EXPECT_FALSE(Save(target));
        ASSERT_EQ(Port.Boxes.size(), 1u);
        EXPECT_EQ(Port.Boxes[0].Text, kSaveError);
        EXPECT_EQ(Port.Boxes[0].Caption, "Save Error");
        EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::Error);
        EXPECT_EQ(Port.Boxes[0].Buttons, TMsgButtons::Ok);
        EXPECT_EQ(Doc.FileName(), Dir.File("x.pdb"));
        EXPECT_TRUE(Doc.Modified());
        EXPECT_EQ(Doc.DatabaseDate(), kOldDate);
        EXPECT_EQ(Port.BusyDepth, 0);
    }
    EXPECT_EQ(Files(), std::set<std::string>{"plain"});
}

TEST_P(SaveTest, TableBeyondTheLayoutIsNotWritten) {
    Doc.SetFileName(Dir.File("x.pdb"));
    // Column 0 holds the record numbers, so 22 columns are 21 fields, one more than the 20 saved
    // above.
    Doc.Table.SetColCount(22); // 21 fields
    EXPECT_FALSE(Save(""));
    // Back to two fields, so that the second refusal can only come from the missing records.
    Doc.Table.SetColCount(3);
    Doc.Table.SetRowCount(1); // no records
    EXPECT_FALSE(Save(""));
    ASSERT_EQ(Port.Boxes.size(), 2u);
    EXPECT_EQ(Port.Boxes[1].Caption, "Save Error");
    EXPECT_TRUE(Files().empty());
}

// A write that fails for real: a child process may write files of at most
// 4 KB, so the table of 20 x 100 cannot be written in full.
TEST_P(SaveTest, FailedWriteLeavesThePreviousFileUnderItsName) {
    const std::string path = Dir.File("x.pdb");
    for (const std::string& target : {std::string(), path}) {
        SCOPED_TRACE(target.empty() ? "Save" : "path form");
        Doc = MakeDoc(2, 3);
        Doc.SetFileName(path);
        ASSERT_TRUE(Save(""));
        // On the second pass the save above has made a backup of the first pass's file. On the
        // first pass there is none, and remove simply returns false.
        std::filesystem::remove(Dir.File("x.pd_"));
        const std::string previous = ReadFileBytes(path);
        WriteFileBytes(Dir.File("x.pd_"), "old backup");

        Doc = MakeDoc(20, 100);
        // The plain save changes x.csv to x.pdb even though the write then fails; the path form
        // must leave other.pdb alone.
        Doc.SetFileName(target.empty() ? Dir.File("x.csv") : Dir.File("other.pdb"));
        Doc.SetDatabaseDate(kOldDate);
        Doc.SetModified(true);
        // The limit holds for a whole process and its hard value cannot normally be raised again,
        // so it is set in a child that ends with this pass.
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // SIGXFSZ would kill the child by default. Ignored, it lets the write past 4096 bytes
            // fail with an error that SaveDatabase can report.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
            TFakeUserPort port;
            const bool ok = SaveDatabase(Doc, port, target);
            // Expectations failing in the child would not reach the parent's results, so each
            // check sets its own bit in the exit status: 20, for example, means a wrong name (4)
            // and a cleared modified flag (16). All six add up to 63, which fits the eight bits a
            // status has.
            int faults = 0;
            faults |= ok ? 1 : 0;
            faults |= port.Boxes.size() == 1 && port.Boxes[0].Text == kSaveError &&
                              port.Boxes[0].Caption == "Save Error"
                          ? 0
                          : 2;
            faults |= Doc.FileName() == (target.empty() ? path : Dir.File("other.pdb")) ? 0 : 4;
            // The date is already the new one when the write fails, unlike in the case of a file
            // that cannot be created, but the document stays modified.
            faults |= Doc.DatabaseDate() == FixedNow() ? 0 : 8;
            faults |= Doc.Modified() ? 0 : 16;
            faults |= port.BusyDepth == 0 ? 0 : 32;
            // Ends the child without running the destructors and exit handlers copied from the
            // parent.
            _exit(faults);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The exit status has a meaning only if the child ended by itself and not by a signal.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(ReadFileBytes(path), previous);
        EXPECT_EQ(ReadFileBytes(Dir.File("x.pd_")), "old backup");
        EXPECT_EQ(Files(), (std::set<std::string>{"x.pd_", "x.pdb"})) << "no temporary file left";
    }
}

} // namespace
