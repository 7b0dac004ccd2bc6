/*
 * Checks recovery copies from the inside out: the bytes of a copy, the identity of the process
 * that owns it, and the store that keeps copies in a folder. A document goes to bytes through
 * BuildRecoveryCopy and back through ReadRecoveryCopy, with kSaved as the fixed saving time. The
 * process tests settle when an owner counts as ended, on which depends whether its copy is offered
 * to another editor. The store tests hand copies to Write and call Flush before they look at the
 * disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "DbFileBytes.h"
#include "FakeUserPort.h"
#include "RecoveryFixture.h"
#include "TempDir.h"
#include "pdb/DatabaseFile.h"
#include "recovery/RecoveryStore.h"

using namespace dbtest;
using namespace recoverytest;
namespace fs = std::filesystem;

namespace {

// Change edits the prepared document just before it is copied. Name labels a failure and also
// picks out the one case that expects Imported.
struct TRoundTripCase {
    const char* Name;
    std::function<void(TDocument&)> Change;
};

// Whatever the database layout cannot hold exactly still comes back.
TEST(RecoveryCopy, GivesBackTheDocumentAsItWas) {
    const TRoundTripCase cases[] = {
        {"plain", [](TDocument&) {}},
        {"widths between field widths",
         [](TDocument& d) {
             d.Table.SetColWidth(1, 65);
             d.Table.SetColWidth(0, 41);
         }},
        {"long cell", [](TDocument& d) { d.Table.SetCell(2, 3, std::string(250, 'x')); }},
        {"zero byte in a cell",
         [](TDocument& d) { d.Table.SetCell(1, 1, std::string("a\0b", 3)); }},
        {"long field name", [](TDocument& d) { d.Table.SetCell(3, 0, std::string(300, 'n')); }},
        {"long database name", [](TDocument& d) { d.SetDatabaseName(std::string(40, 'D')); }},
        {"last field unnamed", [](TDocument& d) { d.Table.SetCell(3, 0, ""); }},
        {"no field named",
         [](TDocument& d) {
             for (int c = 1; c <= 3; ++c)
                 d.Table.SetCell(c, 0, "");
         }},
        {"record number edited", [](TDocument& d) { d.Table.SetCell(0, 2, "x"); }},
        {"bytes that need escaping",
         [](TDocument& d) {
             // The cell holds single bytes above 127, while the file name below holds the two-byte
             // UTF-8 form of the same letter; both must come back byte for byte.
             d.Table.SetCell(1, 2, "100% \xE9t\xE9\n=end");
             d.Table.SetCell(2, 0, " ");
             d.SetFileName("/home/u/my data/caf\xC3\xA9 %.pdb");
         }},
        {"current cell",
         [](TDocument& d) {
             d.Table.SetCol(3);
             d.Table.SetRow(4);
         }},
        {"imported", [](TDocument& d) { d.SetFileName("/d/books.CSV"); }},
        {"file stamp",
         [](TDocument& d) {
             // The third value needs more than 32 bits, and the last has its top bit set, so it
             // would not fit a signed 64-bit number.
             d.OnDisk = {"/d/t.pdb", 695, 1234567890123, 0xFEDCBA9876543210ULL};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDocument doc = MakeDoc(3, 4);
        doc.SetFileName("/d/t.pdb");
        doc.SetDatabaseDate(MakeDateTime(2025, 1, 2, 3, 4, 5, 600));
        doc.SetModified(true);
        doc.Table.SetCol(2);
        doc.Table.SetRow(1);
        // Runs after the common settings, so a case can replace the file name or the current cell
        // set above.
        c.Change(doc);
        TRecoveryCopy copy;
        ASSERT_TRUE(ReadRecoveryCopy(BuildRecoveryCopy(doc, kSaved), copy));
        EXPECT_EQ(Shot(copy.Doc.Table), Shot(doc.Table));
        EXPECT_EQ(copy.Doc.DatabaseName(), doc.DatabaseName());
        EXPECT_EQ(copy.Doc.FileName(), doc.FileName());
        EXPECT_EQ(copy.Doc.DatabaseDate(), doc.DatabaseDate());
        EXPECT_EQ(copy.Doc.OnDisk, doc.OnDisk);
        EXPECT_TRUE(copy.Doc.Modified());
        EXPECT_EQ(copy.Saved, kSaved);
        EXPECT_EQ(copy.Imported, std::string(c.Name) == "imported");
    }
}

// A copy cut short anywhere, or with any one byte of its text part changed
// to another, is refused or read as some table; it never crashes.
TEST(RecoveryCopy, DamagedCopiesAreRefused) {
    TDocument doc = MakeDoc(2, 3);
    doc.SetFileName("/d/t.pdb");
    const std::string bytes = BuildRecoveryCopy(doc, kSaved);
    TRecoveryCopy copy;
    // Starts at 0, so the empty copy is refused too. With the extra byte tried after the loop, the
    // length must be exact in both directions.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(ReadRecoveryCopy(bytes.substr(0, cut), copy)) << "cut at " << cut;
    EXPECT_FALSE(ReadRecoveryCopy(bytes + "x", copy));
    const std::size_t text = bytes.find("\nDatabase ");
    // The result is ignored on purpose: a changed byte may still give a readable table, or be the
    // byte that was there. Reaching the end without a crash is the test.
    for (std::size_t at = 0; at < text; ++at)
        for (char to : {'\0', '\n', ' ', '9', 'Z', '%'}) {
            std::string broken = bytes;
            broken[at] = to;
            ReadRecoveryCopy(broken, copy);
        }
    std::string swapped = bytes;
    // The text replaced is 11 characters long. Its second number grows from 4 to 9 while the cells
    // that follow stay the same, so the counts no longer match the contents. Were the line
    // missing, replace would throw and fail the test.
    swapped.replace(swapped.find("Table 3 4 2"), 11, "Table 3 9 2");
    EXPECT_FALSE(ReadRecoveryCopy(swapped, copy));
}

TEST(RecoveryCopy, SameContentsWheneverWritten) {
    const TDocument doc = MakeDoc(2, 3);
    TDocument edited = doc;
    edited.Table.SetCell(2, 3, "new");
    const std::string a = BuildRecoveryCopy(doc, kSaved);
    EXPECT_TRUE(SameRecoveryContents(a, BuildRecoveryCopy(doc, MakeDateTime(2027, 1, 1, 0, 0, 0))));
    EXPECT_FALSE(SameRecoveryContents(a, BuildRecoveryCopy(edited, kSaved)));
}

TEST(RecoveryOwner, RunningProcessesAreToldApartFromEndedAndReusedOnes) {
    // Process number and boot stay those of the running test; a different start alone must mark
    // the number as reused.
    TProcessId reused = ThisProcess();
    reused.Start = "1";
    TProcessId otherBoot = ThisProcess();
    otherBoot.Boot = "feedbeef";
    EXPECT_TRUE(IsRunning(ThisProcess()));
    EXPECT_FALSE(IsRunning(EndedProcess()));
    EXPECT_FALSE(IsRunning(reused));
    EXPECT_FALSE(IsRunning(otherBoot));
    const auto back = TProcessId::FromText(ThisProcess().Text());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, ThisProcess());
}

// The state of a process in the process table (read only), '?' when it is
// not there.
char StateOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself contain spaces or ")", so the search
    // runs from the end. In "7 (sh) Z 1" the last ")" is at 5 and the state at 7. A missing
    // process gives an empty text and so '?'.
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

// A killed editor that its parent has not yet waited for is still in the
// process table, with its number and start: it has ended all the same.
TEST(RecoveryOwner, EndedProcessNotYetReapedHasEnded) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    if (child == 0) {
        char ch;
        // Without this the child would hold the pipe's write end open itself, and its read would
        // never see the end that tells it to stop.
        close(fds[1]);
        while (read(fds[0], &ch, 1) > 0) {
        }
        _exit(0);
    }
    close(fds[0]);
    std::ifstream in("/proc/" + std::to_string(child) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    TProcessId id = ThisProcess();
    id.Pid = child;
    // The text after the name begins with field 3, the state. Each pass overwrites Start, so what
    // remains is field 22, the start time.
    for (int i = 3; i <= 22; ++i)
        fields >> id.Start;
    EXPECT_TRUE(IsRunning(id)) << "while it runs";
    close(fds[1]);
    // Polls for about two seconds at least. Waiting with waitpid here would reap the child and
    // destroy the very state under test.
    for (int i = 0; i < 2000 && StateOf(child) != 'Z'; ++i)
        usleep(1000);
    ASSERT_EQ(StateOf(child), 'Z');
    EXPECT_FALSE(IsRunning(id)) << "ended, not yet reaped";
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(IsRunning(id));
}

TEST_F(RecoveryStoreTest, OwnCopyIsWrittenReplacedAndRemoved) {
    TRecoveryStore store(Folder);
    const TDocument doc = Edited("/d/a.pdb");
    store.Write(BuildRecoveryCopy(doc, kSaved));
    store.Write(BuildRecoveryCopy(Edited("/d/b.pdb"), kSaved));
    ASSERT_TRUE(store.Flush());
    TRecoveryCopy copy;
    ASSERT_TRUE(ReadRecoveryCopy(ReadFileBytes(store.OwnPath()), copy));
    EXPECT_EQ(copy.Doc.FileName(), "/d/b.pdb");
    EXPECT_EQ(fs::status(Folder).permissions(), fs::perms::owner_all);
    EXPECT_TRUE(store.Abandoned().empty()) << "its own copy is no abandoned one";
    store.Remove();
    EXPECT_TRUE(Files().empty());
}

TEST_F(RecoveryStoreTest, TwoEditorsCannotBothTakeOneCopy) {
    const std::string left = Leave(Edited("/d/a.pdb"));
    TRecoveryStore first(Folder), second(Folder, EndedProcess());
    ASSERT_EQ(first.Abandoned(), std::vector<std::string>{left});
    const std::string taken = first.Claim(left);
    EXPECT_NE(taken, "");
    EXPECT_EQ(second.Claim(left), "");
    EXPECT_TRUE(second.Abandoned().empty()) << "taken over by an editor still running";
    // Removes the claimed copy as well: the folder must be empty afterwards.
    first.Remove();
    EXPECT_TRUE(Files().empty());
}

// Several left behind: the newest first; declining it offers the next.
} // namespace
