/*
 * Checks the recovery copies that keep unsaved changes when an editor ends without closing
 * properly. A document is built into bytes, which a store writes to a file belonging to one
 * process; a later store lists the files whose process has ended, claims one and offers it to the
 * user. The first tests cover the bytes and the process identity alone, the fixture's tests the
 * store and the offer. Ended editors are played by real child processes that have exited, so the
 * running check works on true process numbers. In the offer tests the fake port's answers are
 * queued before the call and its boxes inspected afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "DbFileBytes.h"
#include "FakeUserPort.h"
#include "TempDir.h"
#include "dbfile/DatabaseFile.h"
#include "dbfile/RecoveryStore.h"

using namespace dbtest;
namespace fs = std::filesystem;

namespace {

// Fixed so that tests can look for its parts: the minute 42 in the question, and "2026-12-22
// 10-42-13" in the name of a kept file.
const TDateTime kSaved = MakeDateTime(2026, 12, 22, 10, 42, 13);

// A process that has ended: a child that exits at once, waited for.
TProcessId EndedProcess() {
    // The child leaves through _exit, so it neither runs exit handlers nor flushes output buffers
    // copied from the test program. Waiting for it matters as well: until then it would linger as
    // a zombie whose number still exists.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    // Boot stays that of this process, so only the number and start tell the two apart. The
    // made-up start keeps the identity from matching even if the system hands the number out
    // again.
    TProcessId id = ThisProcess();
    id.Pid = child;
    id.Start = "7";
    return id;
}

// One change applied to a common starting document; Name labels failures and also picks out the
// case expected to count as imported.
struct TRoundTripCase {
    const char* Name;
    std::function<void(TDocument&)> Change;
};

// Whatever the database layout cannot hold exactly still comes back.
TEST(RecoveryCopy, GivesBackTheDocumentAsItWas) {
    // The starting document has 3 fields and 4 records, so columns run from 1 to 3 and rows from 1
    // to 4, with names in row 0 and record numbers in column 0. The zero byte case passes a length
    // of 3, without which the string would end after "a".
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
             // A percent sign, high bytes, a line break and an equals sign in a cell, a name that
             // is just a space, and a path with spaces: text that a line-based format could
             // misread if written raw.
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
             // The third number does not fit in 32 bits and the last is above the signed 64-bit
             // range, so a narrower or signed reading would change them.
             d.OnDisk = {"/d/t.pdb", 695, 1234567890123, 0xFEDCBA9876543210ULL};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDocument doc = MakeDoc(3, 4);
        doc.SetFileName("/d/t.pdb");
        // The 600 is finer than a second, so a copy that kept whole seconds would fail the date
        // comparison below.
        doc.SetDatabaseDate(MakeDateTime(2025, 1, 2, 3, 4, 5, 600));
        doc.SetModified(true);
        doc.Table.SetCol(2);
        doc.Table.SetRow(1);
        // Applied last, so that a case can override the state set above, as the current cell case
        // does with column 3 and row 4.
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
        // The upper-case ".CSV" shows that the ending is matched without regard to case; the other
        // cases have a .pdb name and must not count as imported.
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
    // Each proper prefix, from no bytes up to all but the last, must be refused, so a write that
    // stopped halfway cannot pass for a whole copy. One byte too many is refused as well.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(ReadRecoveryCopy(bytes.substr(0, cut), copy)) << "cut at " << cut;
    EXPECT_FALSE(ReadRecoveryCopy(bytes + "x", copy));
    // Limits the changes to the text ahead of the database part.
    const std::size_t text = bytes.find("\nDatabase ");
    for (std::size_t at = 0; at < text; ++at)
        for (char to : {'\0', '\n', ' ', '9', 'Z', '%'}) {
            std::string broken = bytes;
            broken[at] = to;
            // The result is left unchecked on purpose: a new digit or letter can still make a
            // readable copy, and some replacements equal the byte already there.
            ReadRecoveryCopy(broken, copy);
        }
    std::string swapped = bytes;
    // Both strings are 11 characters, so nothing after them moves and only the 4 becomes 9. The
    // size then disagrees with the data that follows, which must be refused even though the line
    // itself reads well.
    swapped.replace(swapped.find("Table 3 4 2"), 11, "Table 3 9 2");
    EXPECT_FALSE(ReadRecoveryCopy(swapped, copy));
}

// The time of saving does not count as contents, so copies of an unchanged document compare equal
// whenever they were made; one edited cell makes them differ.
TEST(RecoveryCopy, SameContentsWheneverWritten) {
    const TDocument doc = MakeDoc(2, 3);
    TDocument edited = doc;
    edited.Table.SetCell(2, 3, "new");
    const std::string a = BuildRecoveryCopy(doc, kSaved);
    EXPECT_TRUE(SameRecoveryContents(a, BuildRecoveryCopy(doc, MakeDateTime(2027, 1, 1, 0, 0, 0))));
    EXPECT_FALSE(SameRecoveryContents(a, BuildRecoveryCopy(edited, kSaved)));
}

// A process number alone is not enough, since numbers are used again. The same number with another
// start, or with the same start under another boot, must count as ended.
TEST(RecoveryOwner, RunningProcessesAreToldApartFromEndedAndReusedOnes) {
    TProcessId reused = ThisProcess();
    reused.Start = "1";
    TProcessId otherBoot = ThisProcess();
    otherBoot.Boot = "feedbeef";
    EXPECT_TRUE(IsRunning(ThisProcess()));
    EXPECT_FALSE(IsRunning(EndedProcess()));
    EXPECT_FALSE(IsRunning(reused));
    EXPECT_FALSE(IsRunning(otherBoot));
    // The identity must survive being written as text and read back, with all that the comparison
    // looks at.
    const auto back = TProcessId::FromText(ThisProcess().Text());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, ThisProcess());
}

class RecoveryStoreTest : public ::testing::Test {
protected:
    TTempDir Dir;
    // Initialised from Dir, so it must stay declared after it.
    std::string Folder = Dir.File("state/Velmo-PC/recovery");
    TFakeUserPort Port;
    TFakeMainHooks Hooks;
    TDocument Doc_;

    // A copy of doc as an editor that has ended left it.
    std::string Leave(const TDocument& doc, TDateTime saved = kSaved) {
        // Each call uses a new ended process. Flush makes sure the file is on disk before its path
        // is returned, and the file stays behind when this store goes out of scope.
        TRecoveryStore ended(Folder, EndedProcess());
        ended.Write(BuildRecoveryCopy(doc, saved));
        EXPECT_TRUE(ended.Flush());
        return ended.OwnPath();
    }
    // Besides the edit it sets a column width and a current cell, so a restore that brought back
    // only the cell texts would not match.
    static TDocument Edited(const std::string& file) {
        TDocument doc = MakeDoc(2, 3);
        doc.SetFileName(file);
        doc.Table.SetCell(1, 2, "edited");
        doc.Table.SetColWidth(2, 65);
        doc.Table.SetCol(1);
        doc.Table.SetRow(2);
        doc.SetModified(true);
        return doc;
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Folder))
            names.push_back(e.path().filename().string());
        // Directory order is unspecified, so names are sorted before tests compare them. Listing
        // throws if the folder does not exist.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(RecoveryStoreTest, OwnCopyIsWrittenReplacedAndRemoved) {
    TRecoveryStore store(Folder);
    const TDocument doc = Edited("/d/a.pdb");
    store.Write(BuildRecoveryCopy(doc, kSaved));
    // Queued without a flush in between: the later contents must win, and both go to the one file
    // the store owns.
    store.Write(BuildRecoveryCopy(Edited("/d/b.pdb"), kSaved));
    ASSERT_TRUE(store.Flush());
    TRecoveryCopy copy;
    ASSERT_TRUE(ReadRecoveryCopy(ReadFileBytes(store.OwnPath()), copy));
    EXPECT_EQ(copy.Doc.FileName(), "/d/b.pdb");
    // Copies hold the user's data, so nobody but the owner may enter the folder (mode 0700).
    EXPECT_EQ(fs::status(Folder).permissions(), fs::perms::owner_all);
    EXPECT_TRUE(store.Abandoned().empty()) << "its own copy is no abandoned one";
    store.Remove();
    // An empty folder also proves that writing left no temporary files behind.
    EXPECT_TRUE(Files().empty());
}

TEST_F(RecoveryStoreTest, CopiesOfRunningEditorsAreLeftAlone) {
    TRecoveryStore running(Folder, ThisProcess());
    running.Write(BuildRecoveryCopy(Edited("/d/a.pdb"), kSaved));
    ASSERT_TRUE(running.Flush());
    TProcessId other = ThisProcess();
    other.Start = "1"; // a later process with this process's number
    TRecoveryStore later(Folder, other);
    EXPECT_TRUE(later.Abandoned().empty());
    // An empty result means nothing was restored; here the user is not even asked.
    EXPECT_EQ(OfferRecovery(later, Doc_, Port, Hooks), "");
    EXPECT_TRUE(Port.Boxes.empty());
}

TEST_F(RecoveryStoreTest, TwoEditorsCannotBothTakeOneCopy) {
    const std::string left = Leave(Edited("/d/a.pdb"));
    // The first store belongs to this running process, the second to an ended one, so the two have
    // different owners within one test program.
    TRecoveryStore first(Folder), second(Folder, EndedProcess());
    ASSERT_EQ(first.Abandoned(), std::vector<std::string>{left});
    // Claiming gives the copy's new path, or an empty string when another store got there first.
    // From then on it belongs to the claimer, whose Remove deletes it.
    const std::string taken = first.Claim(left);
    EXPECT_NE(taken, "");
    EXPECT_EQ(second.Claim(left), "");
    EXPECT_TRUE(second.Abandoned().empty()) << "taken over by an editor still running";
    first.Remove();
    EXPECT_TRUE(Files().empty());
}

TEST_F(RecoveryStoreTest, YesRestoresTheTable) {
    const TDocument doc = Edited("/d/a.pdb");
    Leave(doc);
    TRecoveryStore store(Folder);
    Port.Answers = {TMsgResult::Yes};
    const std::string claimed = OfferRecovery(store, Doc_, Port, Hooks);
    ASSERT_EQ(Port.Boxes.size(), 1u);
    const auto& box = Port.Boxes[0];
    EXPECT_EQ(box.Caption, "Recover");
    EXPECT_EQ(box.Icon, TMsgIcon::Question);
    EXPECT_EQ(box.Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(box.Default, TMsgResult::Yes);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
    // date after it is checked just by its minute, which leaves its format open.
    EXPECT_EQ(box.Text.rfind("Velmo-PC was not closed properly. Restore the unsaved changes to "
                             "/d/a.pdb from ",
                             0),
              0u)
        << box.Text;
    EXPECT_NE(box.Text.find("42"), std::string::npos) << "the minute of the copy";
    EXPECT_EQ(box.Text.back(), '?');
    EXPECT_EQ(Shot(Doc_.Table), Shot(doc.Table));
    EXPECT_EQ(Doc_.FileName(), "/d/a.pdb");
    EXPECT_TRUE(Doc_.Modified());
    EXPECT_EQ(Hooks.TableOpenCalls, std::vector<bool>{true});
    // The restored changes are still unsaved, so the copy must outlive the restore. It now belongs
    // to this running process, and another editor therefore does not see it as abandoned.
    EXPECT_TRUE(fs::exists(claimed));
    EXPECT_TRUE(TRecoveryStore(Folder, EndedProcess()).Abandoned().empty());
}

TEST_F(RecoveryStoreTest, NoKeepsTheTableAsADatabaseFileAndOffersItNoMore) {
    const TDocument doc = Edited("/d/Books.csv");
    Leave(doc);
    TRecoveryStore store(Folder);
    Port.Answers = {TMsgResult::No};
    EXPECT_EQ(OfferRecovery(store, Doc_, Port, Hooks), "");
    EXPECT_TRUE(Hooks.TableOpenCalls.empty());
    // The name joins the file's base name and the time of saving, with hyphens in place of colons,
    // and ends in .pdb although the document came from a .csv file.
    const std::string kept = Folder + "/Books 2026-12-22 10-42-13.pdb";
    // Exactly one file: the recovery copy itself is gone once the database file is kept.
    EXPECT_EQ(Files(), std::vector<std::string>{"Books 2026-12-22 10-42-13.pdb"});
    ASSERT_EQ(Port.Boxes.size(), 2u);
    EXPECT_EQ(Port.Boxes[1].Text, "The unsaved changes to /d/Books.csv are kept in " + kept + ".");
    EXPECT_EQ(Port.Boxes[1].Caption, "Recover");

    TDocument opened;
    TFakeMainHooks hooks;
    // The kept file must open like an ordinary database, with the edit in it.
    ASSERT_TRUE(OpenDatabase(opened, Port, hooks, kept));
    EXPECT_EQ(opened.Table.Cells(1, 2), "edited");

    Port.Boxes.clear();
    // The same folder again: the kept .pdb must not be taken for another copy to offer.
    EXPECT_EQ(OfferRecovery(store, Doc_, Port, Hooks), "");
    EXPECT_TRUE(Port.Boxes.empty());
}

TEST_F(RecoveryStoreTest, DamagedCopyIsReportedOnceAndSetAside) {
    const std::string left = Leave(Edited("/d/a.pdb"));
    const std::string bytes = ReadFileBytes(left);
    // Half the bytes are a proper prefix, which the reader refuses.
    WriteFileBytes(left, bytes.substr(0, bytes.size() / 2));
    TRecoveryStore store(Folder);
    EXPECT_EQ(OfferRecovery(store, Doc_, Port, Hooks), "");
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::Warning);
    EXPECT_EQ(Port.Boxes[0].Text.rfind("A recovery copy cannot be read: " + left, 0), 0u);
    // The unreadable file is kept, not deleted, and the warning names where it now lies as well as
    // where it was.
    ASSERT_EQ(Files().size(), 1u);
    EXPECT_NE(Port.Boxes[0].Text.find(Folder + "/" + Files()[0]), std::string::npos);

    Port.Boxes.clear();
    // Set aside, it is no longer picked up, so later starts do not repeat the warning.
    EXPECT_EQ(OfferRecovery(store, Doc_, Port, Hooks), "");
    EXPECT_TRUE(Port.Boxes.empty());
    EXPECT_TRUE(Hooks.TableOpenCalls.empty());
}

// Several left behind: the newest first; declining it offers the next.
TEST_F(RecoveryStoreTest, NewestCopyIsOfferedFirst) {
    const std::string older = Leave(Edited("/d/old.pdb"), MakeDateTime(2026, 1, 1, 0, 0, 0));
    // Both files are written moments apart, so this one's file time is moved back an hour to agree
    // with its earlier saving time and make the order certain.
    fs::last_write_time(older, fs::last_write_time(older) - std::chrono::hours(1));
    Leave(Edited("/d/new.pdb"));
    TRecoveryStore store(Folder);
    // No declines the newer copy, Ok closes the notice saying where it was kept, and Yes takes the
    // older one. Boxes 0 and 2 are therefore the questions and box 1 the notice.
    Port.Answers = {TMsgResult::No, TMsgResult::Ok, TMsgResult::Yes};
    EXPECT_NE(OfferRecovery(store, Doc_, Port, Hooks), "");
    ASSERT_EQ(Port.Boxes.size(), 3u);
    EXPECT_NE(Port.Boxes[0].Text.find("/d/new.pdb"), std::string::npos);
    EXPECT_NE(Port.Boxes[2].Text.find("/d/old.pdb"), std::string::npos);
    EXPECT_EQ(Doc_.FileName(), "/d/old.pdb");
}

} // namespace
