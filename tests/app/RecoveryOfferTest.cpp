/*
 * Checks what the user is asked about recovery copies that an earlier editor left behind, without
 * a main window. A test leaves copies in a temporary folder, opens a store on it, queues answers
 * in Port and calls OfferRecovery. That call fills the document, records the table's opening in
 * Hooks and returns the path of the claimed copy, or an empty string when nothing was restored.
 * Several tests call it again to see that a copy once dealt with is not offered a second time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "RecoveryFixture.h"
#include "app/Recovery.h"
#include "pdb/DatabaseFile.h"

using namespace recoverytest;
namespace fs = std::filesystem;

namespace {
using RecoveryOfferTest = RecoveryStoreTest;

TEST_F(RecoveryOfferTest, CopiesOfRunningEditorsAreLeftAlone) {
    TRecoveryStore running(Folder, ThisProcess());
    running.Write(BuildRecoveryCopy(Edited("/d/a.pdb"), kSaved));
    // The copy has to be on disk before the second store looks at the folder.
    ASSERT_TRUE(running.Flush());
    TProcessId other = ThisProcess();
    // The same process number with another start stands for a different process, so the second
    // store does not take the copy for its own. The first process still runs, so the copy is not
    // abandoned either.
    other.Start = "1"; // a later process with this process's number
    TRecoveryStore later(Folder, other);
    EXPECT_TRUE(later.Abandoned().empty());
    EXPECT_EQ(OfferRecovery(later, Doc_, Port, Hooks), "");
    EXPECT_TRUE(Port.Boxes.empty());
}

TEST_F(RecoveryOfferTest, YesRestoresTheTable) {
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
    // rfind with position 0 tests the start of the text. The date that follows is checked by its
    // minute alone, which leaves its format free.
    EXPECT_EQ(box.Text.rfind("Velmo-PC was not closed properly. Restore the unsaved changes to "
                             "/d/a.pdb from ",
                             0),
              0u)
        << box.Text;
    EXPECT_NE(box.Text.find("42"), std::string::npos) << "the minute of the copy";
    EXPECT_EQ(box.Text.back(), '?');
    EXPECT_EQ(box.Path, "/d/a.pdb") << "the path the box keeps whole";
    EXPECT_EQ(Shot(Doc_.Table), Shot(doc.Table));
    EXPECT_EQ(Doc_.FileName(), "/d/a.pdb");
    EXPECT_TRUE(Doc_.Modified());
    EXPECT_EQ(Hooks.TableOpenCalls, std::vector<bool>{true});
    // The claimed copy stays on disk, as the restored changes are still unsaved, but it is no
    // longer abandoned and another store does not find it.
    EXPECT_TRUE(fs::exists(claimed));
    EXPECT_TRUE(TRecoveryStore(Folder, EndedProcess()).Abandoned().empty());
}

TEST_F(RecoveryOfferTest, NoKeepsTheTableAsADatabaseFileAndOffersItNoMore) {
    const TDocument doc = Edited("/d/Books.csv");
    Leave(doc);
    TRecoveryStore store(Folder);
    Port.Answers = {TMsgResult::No};
    EXPECT_EQ(OfferRecovery(store, Doc_, Port, Hooks), "");
    EXPECT_TRUE(Hooks.TableOpenCalls.empty());
    // The name is built from the table's file name without its folder and extension, and the time
    // of the copy. It ends in .pdb although the table came from a .csv, and it is the one file
    // left in the folder.
    const std::string kept = Folder + "/Books 2026-12-22 10-42-13.pdb";
    EXPECT_EQ(Files(), std::vector<std::string>{"Books 2026-12-22 10-42-13.pdb"});
    ASSERT_EQ(Port.Boxes.size(), 2u);
    EXPECT_EQ(Port.Boxes[1].Text, "The unsaved changes to /d/Books.csv are kept in " + kept + ".");
    EXPECT_EQ(Port.Boxes[1].Caption, "Recover");
    EXPECT_EQ(Port.Boxes[1].Path, kept) << "the path the box keeps whole";

    TDocument opened;
    TFakeMainHooks hooks;
    // The kept file must open like any database file, with the edit in it.
    ASSERT_TRUE(OpenDatabase(opened, Port, hooks, kept));
    EXPECT_EQ(opened.Table.Cells(1, 2), "edited");

    Port.Boxes.clear();
    // The kept file lies in the same folder, but it is not a recovery copy and must not be asked
    // about.
    EXPECT_EQ(OfferRecovery(store, Doc_, Port, Hooks), "");
    EXPECT_TRUE(Port.Boxes.empty());
}

TEST_F(RecoveryOfferTest, DamagedCopyIsReportedOnceAndSetAside) {
    const std::string left = Leave(Edited("/d/a.pdb"));
    const std::string bytes = ReadFileBytes(left);
    // Half a file stands for a copy whose writing was cut short.
    WriteFileBytes(left, bytes.substr(0, bytes.size() / 2));
    TRecoveryStore store(Folder);
    EXPECT_EQ(OfferRecovery(store, Doc_, Port, Hooks), "");
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::Warning);
    EXPECT_EQ(Port.Boxes[0].Text.rfind("A recovery copy cannot be read: " + left, 0), 0u);
    ASSERT_EQ(Files().size(), 1u);
    // The box must name the place the file has now as well as the one where it was found.
    EXPECT_NE(Port.Boxes[0].Text.find(Folder + "/" + Files()[0]), std::string::npos);

    Port.Boxes.clear();
    EXPECT_EQ(OfferRecovery(store, Doc_, Port, Hooks), "");
    EXPECT_TRUE(Port.Boxes.empty());
    EXPECT_TRUE(Hooks.TableOpenCalls.empty());
}

TEST_F(RecoveryOfferTest, NewestCopyIsOfferedFirst) {
    const std::string older = Leave(Edited("/d/old.pdb"), MakeDateTime(2026, 1, 1, 0, 0, 0));
    // The older copy is written first and gets an earlier date and a file time one hour back, so
    // that the order does not hang on two writes made within the same moment.
    fs::last_write_time(older, fs::last_write_time(older) - std::chrono::hours(1));
    Leave(Edited("/d/new.pdb"));
    TRecoveryStore store(Folder);
    // No answers the question about the new table, Ok the box that tells where it is kept, and Yes
    // the question about the old one.
    Port.Answers = {TMsgResult::No, TMsgResult::Ok, TMsgResult::Yes};
    EXPECT_NE(OfferRecovery(store, Doc_, Port, Hooks), "");
    ASSERT_EQ(Port.Boxes.size(), 3u);
    EXPECT_NE(Port.Boxes[0].Text.find("/d/new.pdb"), std::string::npos);
    EXPECT_NE(Port.Boxes[2].Text.find("/d/old.pdb"), std::string::npos);
    EXPECT_EQ(Doc_.FileName(), "/d/old.pdb");
}

} // namespace

namespace {
// Show Changes sets the file on disk beside the recovery copy and comes
// back to the question.
TEST_F(RecoveryOfferTest, ShowChangesComparesTheFileWithTheCopyAndAsksAgain) {
    const std::string file = Dir.File("a.pdb");
    // The file on disk holds the table without the edit, so the two sides differ in cell (1, 2).
    WriteFileBytes(file, BuildDatabaseFile(MakeDoc(2, 3).Table, "A", 0));
    Leave(Edited(file));
    TRecoveryStore store(Folder);
    Port.ShowsChanges = true;
    // Other is the answer of the Show Changes button. Two of them give two comparisons, and with
    // the final Yes the same question is asked three times.
    Port.Answers = {TMsgResult::Other, TMsgResult::Other, TMsgResult::Yes};
    EXPECT_NE(OfferRecovery(store, Doc_, Port, Hooks), "");
    ASSERT_EQ(Port.Boxes.size(), 3u);
    for (const auto& box : Port.Boxes) {
        EXPECT_EQ(box.Other, "Show Changes");
        EXPECT_EQ(box.Text, Port.Boxes[0].Text);
    }
    ASSERT_EQ(Port.Comparisons.size(), 2u);
    const auto& shown = Port.Comparisons[0];
    EXPECT_EQ(shown.OursName, file);
    EXPECT_EQ(shown.TheirsName, "the recovery copy");
    // Row 2, column 0 of the comparison is cell (1, 2) of the table, as row 0 holds the field
    // names.
    EXPECT_EQ(shown.Ours[2][0], "c1r2");
    EXPECT_EQ(shown.Theirs[2][0], "edited");
    EXPECT_EQ(Doc_.Table.Cells(1, 2), "edited"); // Yes restored it after all

    // A copy of a table that never had a file offers nothing to compare.
    TDocument unnamed = Edited("");
    unnamed.SetDatabaseName("New");
    Leave(unnamed);
    TFakeUserPort plain;
    plain.ShowsChanges = true;
    plain.Answers = {TMsgResult::Yes};
    // One box is expected although two copies were left: the first was claimed above and is not
    // offered again.
    TRecoveryStore again(Folder);
    OfferRecovery(again, Doc_, plain, Hooks);
    ASSERT_EQ(plain.Boxes.size(), 1u);
    EXPECT_EQ(plain.Boxes[0].Other, "");
}
} // namespace
