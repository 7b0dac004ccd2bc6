/*
 * Opens damaged databases and saves over a file changed from outside, checking the message boxes,
 * the resulting table and the bytes left on disk. The rescue tests build one small database in
 * memory, damage it, write it to a temporary folder and open it with OpenDatabase. TFakeUserPort
 * stands in for the user: answers are queued before the call, and the boxes it recorded are read
 * afterwards. The last test edits both an opened table and its file, then follows the question
 * SaveDatabase asks.
 */
#include <gtest/gtest.h>

#include <functional>

#include "DbFileBytes.h"
#include "FakeUserPort.h"
#include "TempDir.h"
#include "pdb/DatabaseFile.h"
#include "pdb/DatabaseLayout.h"

using namespace dbtest;

namespace {

// Labels Name and Age, records (Ann, 31), (Bob, 40), (Cyd, 22).
std::string ThreeRecords() {
    // Entry 0 holds the labels, entry 1 the column widths and entries 2 to 4 the records, so
    // record n lies in entry n + 1.
    TFileParts p;
    p.Name = "Club";
    p.Records = {{1, Indexed({"Name", "Age"})},
                 {6, Indexed({"52", "30"})},
                 {2, Indexed({"Ann", "31"})},
                 {2, Indexed({"Bob", "40"})},
                 {2, Indexed({"Cyd", "22"})}};
    return p.Build();
}

// Row 0 gives the labels. Column 0 is skipped, so each row must have at least one cell.
std::vector<std::vector<std::string>> Rows(const TCellTable& t) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < t.RowCount(); ++r)
        rows.emplace_back(t.RowCells(r).begin() + 1, t.RowCells(r).end());
    return rows;
}

// The refusals a damaged database meets on opening offer Rescue...; the
// others do not.
TEST(RescueButton, OnTheRefusalsOfADamagedDatabase) {
    struct TCase {
        const char* Name;
        std::function<void(std::string&)> Damage;
        std::string Refusal;
        bool Offered;
    };
    const auto record = [](const std::string& f, int k) { return Entries(f)[k].first; };
    const TCase cases[] = {
        {"a record without marker", [&](std::string& f) { f[record(f, 3)] = 'X'; },
         "Error: Get Record", true},
        {"a filtered record without marker",
         [&](std::string& f) {
             // The header takes 78 bytes and each list entry 8, with the attributes in its fifth
             // byte: 78 + 24 + 4 = 106 belongs to entry 3. The offset in bytes 102 to 105 is
             // untouched, so record() still finds the entry.
             f[78 + 8 * 3 + 4] = 3;
             f[record(f, 3)] = 'X';
         },
         "Error: Get Filtered Record", true},
        {"a width text too long",
         [&](std::string& f) { f.replace(record(f, 1) + 8, 2, std::string(21, '7') + "5"); },
         "Error: Get Field width", true},
        {"the record list cut", [](std::string& f) { f.resize(78 + 3); }, "Error: Record Ptr",
         true},
        {"labels out of order", [&](std::string& f) { f[record(f, 0) + 6 + 2 + 4 + 1] = 5; },
         "Error: Get Field names", false},
        {"not a Velmo database", [](std::string& f) { f[60] = 'X'; }, "It's not a Velmo database!",
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const std::string path = dir.File("club.pdb");
        std::string bytes = ThreeRecords();
        c.Damage(bytes);
        WriteFileBytes(path, bytes);
        TDocument doc;
        TFakeUserPort port;
        TFakeMainHooks hooks;
        // Set for every case, so that a button missing in the last two comes from the refusal and
        // not from the hook.
        hooks.Offers = true;
        EXPECT_FALSE(OpenDatabase(doc, port, hooks, path));
        ASSERT_EQ(port.Boxes.size(), 1u);
        EXPECT_EQ(port.Boxes[0].Text, c.Refusal);
        EXPECT_EQ(port.Boxes[0].Other, c.Offered ? "Rescue..." : "");
    }
}

TEST(RescueButton, OpensWhatWasReadAsANewTableAndSaysWhatWasLeftOut) {
    TTempDir dir;
    const std::string path = dir.File("club.pdb");
    std::string bytes = ThreeRecords();
    // Entry 3 is Bob, which the report below counts as record 2.
    bytes[Entries(bytes)[3].first] = 'X';
    WriteFileBytes(path, bytes);
    TDocument doc;
    // A name set beforehand shows that the rescue clears it.
    doc.SetFileName("/elsewhere/before.pdb");
    TFakeUserPort port;
    TFakeMainHooks hooks;
    hooks.Offers = true;
    port.Answers = {TMsgResult::Other};
    EXPECT_TRUE(OpenDatabase(doc, port, hooks, path));
    EXPECT_EQ(Rows(doc.Table), (std::vector<std::vector<std::string>>{
                                   {"Name", "Age"}, {"Ann", "31"}, {"Cyd", "22"}}));
    EXPECT_EQ(doc.FileName(), ""); // Save asks where
    EXPECT_EQ(doc.DatabaseName(), "Club");
    EXPECT_TRUE(doc.Modified());
    EXPECT_EQ(hooks.TableOpenCalls, std::vector<bool>{true});
    ASSERT_EQ(port.Boxes.size(), 2u);
    EXPECT_EQ(port.Boxes[1].Text, path + ": 1 of 3 records could not be read (record 2: no record "
                                         "marker); the rest is in the new table.");
    EXPECT_EQ(ReadFileBytes(path), bytes); // the damaged file as it was
}

TEST(ShowChanges, TheOutsideChangeQuestionShowsTheFileAgainstTheTable) {
    TTempDir dir;
    const std::string path = dir.File("t.pdb");
    WriteFileBytes(path, BuildDatabaseFile(MakeDoc(1, 2).Table, "T", 0));
    TDocument doc;
    TFakeUserPort port;
    TFakeMainHooks hooks;
    ASSERT_TRUE(OpenDatabase(doc, port, hooks, path));
    doc.Table.SetCell(1, 1, "mine");
    TDocument theirs = MakeDoc(1, 2);
    theirs.Table.SetCell(1, 2, "theirs");
    // The added byte makes the file's length differ too.
    WriteFileBytes(path, BuildDatabaseFile(theirs.Table, "T", 0) + "x");

    port.ShowsChanges = true;
    // Other shows the changes and brings the question back; No then ends the save without writing.
    port.Answers = {TMsgResult::Other, TMsgResult::No};
    EXPECT_FALSE(SaveDatabase(doc, port, ""));
    ASSERT_EQ(port.Boxes.size(), 2u); // the question, again after the changes
    EXPECT_EQ(port.Boxes[0].Other, "Show Changes");
    EXPECT_EQ(port.Boxes[1].Text, port.Boxes[0].Text);
    ASSERT_EQ(port.Comparisons.size(), 1u);
    const auto& shown = port.Comparisons[0];
    EXPECT_EQ(shown.OursName, "this table");
    EXPECT_EQ(shown.TheirsName, path);
    // SetCell takes column then row, but these rows come first and lack the number column: cell
    // (1, 1) is Ours[1][0].
    EXPECT_EQ(shown.Ours[1][0], "mine");
    EXPECT_EQ(shown.Theirs[2][0], "theirs");

    // A port that cannot show them offers no such button.
    TFakeUserPort plain;
    EXPECT_FALSE(SaveDatabase(doc, plain, ""));
    ASSERT_EQ(plain.Boxes.size(), 1u);
    EXPECT_EQ(plain.Boxes[0].Other, "");
}

} // namespace
