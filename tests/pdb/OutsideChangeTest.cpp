#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "DbFileBytes.h"
#include "FakeUserPort.h"
#include "TempDir.h"
#include "pdb/DatabaseFile.h"
#include "pdb/DatabaseLayout.h"

using namespace dbtest;
namespace fs = std::filesystem;

namespace {

// Appended to the file's bytes, so the file grows; found again later, it proves that the other
// version was not overwritten.
const char kOtherVersion[] = "\n(another program's version)";

std::string Question(const std::string& path) {
    return path + " was changed by another program since it was opened. Replace it with this "
                  "table?";
}

// What another program does to the file after Velmo-PC opened it.
struct TOutsideCase {
    const char* Name;
    std::function<void(const std::string&)> Act;
    bool Asks;
};

// Moves the file time 5 seconds on, enough to differ from the time at the open even where file
// times are coarse.
void MoveClock(const std::string& path) {
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
}

// Tests below pick "grown" as kCases[3], so new cases belong at the end. A removed file raises no
// question, as there is no other version to lose.
const TOutsideCase kCases[] = {
    {"left alone", [](const std::string&) {}, false},
    {"touched, same bytes", MoveClock, false},
    {"rewritten, same size",
     [](const std::string& p) {
         std::string bytes = ReadFileBytes(p);
         // Flips one bit and keeps the size, so only the time and the content can tell the change.
         bytes[bytes.size() - 3] ^= 1;
         WriteFileBytes(p, bytes);
         MoveClock(p);
     },
     true},
    {"grown", [](const std::string& p) { WriteFileBytes(p, ReadFileBytes(p) + kOtherVersion); },
     true},
    {"removed", [](const std::string& p) { fs::remove(p); }, false},
};

// The members are public because the save functions in WhichSavesAsk reach them through an
// OutsideChangeTest reference, which C++ does not allow a derived test class for protected
// members.
class OutsideChangeTest : public ::testing::Test {
public:
    TTempDir Dir;
    // Initialised from Dir, so Dir has to be declared before Path and Backup.
    std::string Path = Dir.File("t.pdb");
    std::string Backup = Dir.File("t.pd_");
    TDocument Doc;
    TFakeUserPort Port;
    TFakeMainHooks Hooks;

    // Opens a file of the table, edits a cell, lets the other program act.
    void OpenEditAndChange(const TOutsideCase& c) {
        const TDocument original = MakeDoc(2, 3);
        // Writes the file anew, so the helper can be called again in a loop whatever the round
        // before left there.
        WriteFileBytes(Path, BuildDatabaseFile(original.Table, "Test", 0));
        ASSERT_TRUE(OpenDatabase(Doc, Port, Hooks, Path));
        Doc.Table.SetCell(1, 1, "mine");
        Doc.SetModified(true);
        c.Act(Path);
    }
    // Builds the bytes a save should have written from Doc as it is at the call, so it is compared
    // after the save.
    std::string Mine() const {
        return BuildDatabaseFile(Doc.Table, Doc.DatabaseName(),
                                 DateToHeaderCount(Doc.DatabaseDate()));
    }
};

TEST_F(OutsideChangeTest, SaveAsksBeforeReplacingAnotherProgramsVersion) {
    for (const TOutsideCase& c : kCases)
        for (TMsgResult answer : {TMsgResult::Yes, TMsgResult::No}) {
            SCOPED_TRACE(std::string(c.Name) + (answer == TMsgResult::Yes ? ", Yes" : ", No"));
            // A backup left from an earlier round would fail the check that a No writes none.
            fs::remove(Backup);
            Port.Boxes.clear();
            OpenEditAndChange(c);
            const bool there = fs::exists(Path);
            const std::string theirs = there ? ReadFileBytes(Path) : "";
            // Replaces the list instead of adding to it, since cases that do not ask leave their
            // answer unused.
            Port.Answers = {answer};
            const bool saved = SaveDatabase(Doc, Port, "");
            if (!c.Asks) {
                EXPECT_TRUE(Port.Boxes.empty());
                EXPECT_TRUE(saved);
                EXPECT_EQ(ReadFileBytes(Path), Mine());
                continue;
            }
            ASSERT_EQ(Port.Boxes.size(), 1u);
            const auto& box = Port.Boxes[0];
            EXPECT_EQ(box.Text, Question(Path));
            EXPECT_EQ(box.Caption, "Velmo-PC");
            EXPECT_EQ(box.Icon, TMsgIcon::Warning);
            EXPECT_EQ(box.Buttons, TMsgButtons::YesNo);
            EXPECT_EQ(box.Default, TMsgResult::No);
            if (answer == TMsgResult::No) {
                EXPECT_FALSE(saved);
                EXPECT_TRUE(Doc.Modified());
                EXPECT_EQ(ReadFileBytes(Path), theirs);
                EXPECT_FALSE(fs::exists(Backup));
            } else {
                EXPECT_TRUE(saved);
                EXPECT_FALSE(Doc.Modified());
                EXPECT_EQ(ReadFileBytes(Path), Mine());
                // After a Yes the other program's version lives on in the backup.
                EXPECT_EQ(ReadFileBytes(Backup), theirs);
            }
        }
}

// After saving over it, the file is Velmo-PC's own again; Save As onto the
// same name asks like Save; the path form (Install's copy) never asks.
TEST_F(OutsideChangeTest, WhichSavesAsk) {
    struct TSaveCase {
        const char* Name;
        std::function<bool(OutsideChangeTest&)> Save;
        bool Asks;
    };
    const TSaveCase cases[] = {
        {"Save As onto the same name",
         [](OutsideChangeTest& t) {
             t.Port.DialogAnswers = {TFileDialogAnswer{t.Path, 1}};
             return SaveDatabase(t.Doc, t.Port, "?");
         },
         true},
        {"Save As onto another name",
         [](OutsideChangeTest& t) {
             t.Port.DialogAnswers = {TFileDialogAnswer{t.Dir.File("u.pdb"), 1}};
             return SaveDatabase(t.Doc, t.Port, "?");
         },
         false},
        {"path form", [](OutsideChangeTest& t) { return SaveDatabase(t.Doc, t.Port, t.Path); },
         false},
        {"second save after a Yes",
         [](OutsideChangeTest& t) {
             t.Port.Answers = {TMsgResult::Yes};
             EXPECT_TRUE(SaveDatabase(t.Doc, t.Port, ""));
             // Drops the box of the first save, so the count below covers the second one alone.
             t.Port.Boxes.clear();
             t.Doc.SetModified(true);
             return SaveDatabase(t.Doc, t.Port, "");
         },
         false},
    };
    for (const TSaveCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Port.Boxes.clear();
        OpenEditAndChange(kCases[3]);
        // With No prepared, a save that asks returns false and one that does not ask returns true,
        // hence the check against !c.Asks.
        Port.Answers = {TMsgResult::No};
        const bool saved = c.Save(*this);
        EXPECT_EQ(saved, !c.Asks);
        EXPECT_EQ(Port.Boxes.size(), c.Asks ? 1u : 0u);
        if (c.Asks) {
            EXPECT_EQ(Port.LastText(), Question(Path));
        }
    }
}

} // namespace

// The check knows the file by what it is, not by how its name is spelt:
// Save As onto another spelling of the opened file asks, and so does Save
// of a file opened through one.
TEST_F(OutsideChangeTest, AnotherSpellingOfTheSameFileAsks) {
    // The folder has to exist for "sub/../t.pdb" to resolve. The link's target is relative to the
    // folder the link lies in.
    fs::create_directory(Dir.File("sub"));
    fs::create_symlink("t.pdb", Dir.File("link.pdb"));
    const fs::path cwd = fs::current_path();
    // The relative spellings resolve only from here. The current folder belongs to the whole
    // process, so it is put back after the loop.
    fs::current_path(Dir.Path());
    const std::string spellings[] = {"./t.pdb",
                                     "t.pdb",
                                     Dir.File("./t.pdb"),
                                     Dir.File("link.pdb"),
                                     Dir.File("sub/../t.pdb"),
                                     "sub/../t.pdb",
                                     "link.pdb"};
    for (const std::string& other : spellings) {
        SCOPED_TRACE(other);
        Port.Boxes.clear();
        OpenEditAndChange(kCases[3]);
        Port.Answers = {TMsgResult::No};
        Port.DialogAnswers = {TFileDialogAnswer{other, 1}};
        EXPECT_FALSE(SaveDatabase(Doc, Port, "?"));
        EXPECT_EQ(Port.Boxes.size(), 1u);

        // Opened through the other spelling, saved under its own name.
        const TDocument original = MakeDoc(2, 3);
        WriteFileBytes(Path, BuildDatabaseFile(original.Table, "Test", 0));
        ASSERT_TRUE(OpenDatabase(Doc, Port, Hooks, other));
        Doc.SetModified(true);
        // The change is made through Path while the document was opened through the other
        // spelling.
        kCases[3].Act(Path);
        Port.Boxes.clear();
        Port.Answers = {TMsgResult::No};
        EXPECT_FALSE(SaveDatabase(Doc, Port, ""));
        EXPECT_EQ(Port.Boxes.size(), 1u);
        EXPECT_NE(ReadFileBytes(Path).find(kOtherVersion), std::string::npos);
    }
    fs::current_path(cwd);
    // The link itself must still be a link, not a file written in its place.
    EXPECT_TRUE(fs::is_symlink(Dir.File("link.pdb")));
}
