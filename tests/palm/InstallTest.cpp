/*
 * Runs the HotSync install against a Palm Desktop set up in a temporary folder and checks the
 * files, registry text, message boxes and document state it leaves. The order these tests pin down
 * is: find the user and HotSync Manager, save the own file if a backup is asked for, mark the user
 * in the registry, write the copy, then show one box. A failure at one step leaves the later ones
 * undone but keeps what the earlier ones did. The fixture supplies a small book table that is not
 * yet saved, so tests that need an own file save it first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "FakeUserPort.h"
#include "PalmDesktop.h"
#include "TempDir.h"
#include "palm/Install.h"
#include "pdb/DatabaseFile.h"

namespace {

const char* const kSaveError = "There was an error in saving the file. This may be caused by an "
                               "invalid filename or a full or write protected disk.";
const char* const kReady = "The Database is ready for Hotsync.";
const char* const kSavedAndReady = "The Database is saved and ready for Hotsync.";

TDateTime FixedNow() {
    return MakeDateTime(2024, 5, 6, 7, 8, 9);
}

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// Records, at each box, which files exist by then.
class TWatchingPort : public TFakeUserPort {
public:
    // Run before the box is recorded, so its result shows the disk as it was when the user would
    // see the message. Left empty, nothing is added to Seen.
    std::function<std::string()> Look;
    std::vector<std::string> Seen;
    TMsgResult MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon,
                          TMsgButtons buttons, TMsgResult defaultButton) override {
        if (Look)
            Seen.push_back(Look());
        return TFakeUserPort::MessageBox(text, caption, icon, buttons, defaultButton);
    }
};

struct InstallTest : ::testing::Test {
    // Declared first because Palm and Data are initialised from it, and members are built in the
    // order of declaration.
    TTempDir Dir;
    TPalmDesktop Palm{Dir, ThreePalmUsers(), "Bob"};
    std::string Data = Dir.File("data");
    TDocument Doc;
    TWatchingPort Port;

    InstallTest() {
        // The clock is global to the program. Fixing it keeps any bytes taken from the time equal
        // when whole files are compared; the destructor puts it back.
        SetClockForTesting(&FixedNow);
        std::filesystem::create_directory(Data);
        Doc.Table.SetColCount(3);
        Doc.Table.SetRowCount(3);
        for (int c = 0; c < 3; ++c)
            Doc.Table.SetColWidth(c, 60);
        // Cells are addressed column first, then row. Row 0 holds the field names and rows 1 and 2
        // one book each, so (1, 1) is the title of the first book, the cell the tests edit and
        // read back.
        Doc.Table.SetCell(1, 0, "Title");
        Doc.Table.SetCell(2, 0, "Author");
        Doc.Table.SetCell(1, 1, "Emma");
        Doc.Table.SetCell(2, 1, "Austen");
        Doc.Table.SetCell(1, 2, "Ulysses");
        Doc.Table.SetCell(2, 2, "Joyce");
        WriteRecordNumbers(Doc.Table);
        Doc.SetDatabaseName("Books");
        Doc.SetFileName(Data + "/Books.pdb");
    }
    ~InstallTest() override { SetClockForTesting(nullptr); }

    // The user is an index into the Palm users: 1 installs into the folder AlphaUser, 2 into BobF.
    bool Install(int user, bool backup) {
        return InstallForHotSync(Doc, Port, *Palm.Data, user, backup);
    }
    // The cell (1, 1) of the database file at path.
    static std::string FirstCell(const std::string& path) {
        // Loads into a document and port of its own, so neither Doc nor the boxes counted in Port
        // are touched.
        TDocument read;
        TFakeUserPort port;
        TFakeMainHooks hooks;
        OpenDatabase(read, port, hooks, path);
        EXPECT_TRUE(port.Boxes.empty()) << port.LastText();
        // A file that did not load leaves too few cells; the empty text then fails the caller's
        // comparison instead of reading out of range.
        return read.Table.RowCount() > 1 && read.Table.ColCount() > 1 ? read.Table.Cells(1, 1) : "";
    }
    // Every line of before is still in the registry file.
    void ExpectRegistryKept(const std::string& before) const {
        // Added lines are allowed, since an install sets a value of its own.
        const std::string now = Palm.RegistryText();
        std::istringstream lines(before);
        for (std::string line; std::getline(lines, line);)
            EXPECT_NE(now.find(line + "\n"), std::string::npos) << line;
    }
};

// The folder is dropped and only the last extension replaced: "/d/a.b.c" gives "a.b.c", then
// "a.b.pdb".
TEST(InstallCopyPath, TakesTheFileNamePartWithPdb) {
    const struct {
        const char* FileName;
        const char* Expected;
    } cases[] = {
        {"/d/Data/Books.csv", "/p/Install/Books.pdb"}, // after an import
        {"/d/Data/Books.pdb", "/p/Install/Books.pdb"},
        {"New.pdb", "/p/Install/New.pdb"},          // after New Database
        {"club.csv", "/p/Install/club.pdb"},        // after Export
        {"/d/my.data/list", "/p/Install/list.pdb"}, // a dot in the folder only
        {"/d/a.b.c", "/p/Install/a.b.pdb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstallCopyPath("/p/Install", c.FileName), c.Expected) << c.FileName;
}

TEST_F(InstallTest, ChosenUserGetsTheCopyAndTheValue) {
    // Gives the copy an own file to be compared with byte for byte, as an install without backup
    // writes none.
    ASSERT_TRUE(SaveDatabase(Doc, Port, ""));
    const std::string before = Palm.RegistryText();
    // Palm Desktop used Bob last; DB Properties chose Alpha.
    ASSERT_TRUE(Install(1, false));
    const std::string copy = Palm.InstallFolder("AlphaUser") + "/Books.pdb";
    EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(Doc.FileName()));
    // Install folders are made on demand, so a folder for another user would mean the copy went
    // astray.
    EXPECT_FALSE(Exists(Palm.InstallFolder("BobF")));
    EXPECT_FALSE(Exists(Palm.InstallFolder("AnnF")));

    // The number in the value name is not the index passed in: index 1 gives Install2 here.
    EXPECT_NE(Palm.RegistryText().find("\"Install2\"=dword:00000001\n"), std::string::npos);
    EXPECT_EQ(Palm.RegistryText().find("Install7"), std::string::npos);
    ExpectRegistryKept(before);

    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text, kReady);
    EXPECT_EQ(Port.Boxes[0].Caption, "Velmo-PC");
    EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::None);
    EXPECT_EQ(Port.Boxes[0].Buttons, TMsgButtons::Ok);
}

TEST_F(InstallTest, WithoutBackupOnlyTheCopyHoldsTheEdits) {
    ASSERT_TRUE(SaveDatabase(Doc, Port, ""));
    // Taken before the edit, to show below that the install leaves the own file as it was.
    const std::string own = ReadFileBytes(Doc.FileName());
    Doc.Table.SetCell(1, 1, "Persuasion");
    Doc.SetModified(true);

    ASSERT_TRUE(Install(2, false));
    EXPECT_EQ(FirstCell(Palm.InstallFolder("BobF") + "/Books.pdb"), "Persuasion");
    EXPECT_EQ(ReadFileBytes(Doc.FileName()), own);
    // A save over an existing file would leave its former contents in Books.pd_, so its absence
    // also shows that no save took place.
    EXPECT_FALSE(Exists(Data + "/Books.pd_"));
    EXPECT_EQ(Doc.FileName(), Data + "/Books.pdb");
    // A successful copy clears the flag even though the own file still holds "Emma".
    EXPECT_FALSE(Doc.Modified());
    EXPECT_EQ(Port.LastText(), kReady);
}

TEST_F(InstallTest, WithBackupAfterAnImportSavesBesideTheTextFileFirst) {
    // The state an import of Books.csv leaves.
    const std::string csv = Data + "/Books.csv";
    WriteFileBytes(csv, "Title,Author\r\nEmma,Austen\r\nUlysses,Joyce\r\n");
    Doc.SetFileName(csv);
    Doc.SetModified(false);
    const std::string own = Data + "/Books.pdb";
    const std::string copy = Palm.InstallFolder("AlphaUser") + "/Books.pdb";
    Port.Look = [&] {
        // The two parts tell the cases apart: "own copy" means both files exist, "copy" that the
        // own file is missing.
        return std::string(Exists(own) ? "own " : "") + (Exists(copy) ? "copy" : "");
    };

    ASSERT_TRUE(Install(1, true));
    // The save moves the document from the text file to the database file, leaving Books.csv in
    // place.
    EXPECT_EQ(Doc.FileName(), own);
    EXPECT_EQ(ReadFileBytes(copy), ReadFileBytes(own));
    EXPECT_EQ(FirstCell(copy), "Emma");
    EXPECT_TRUE(Exists(csv));
    EXPECT_FALSE(Doc.Modified());
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Text, kSavedAndReady);
    EXPECT_EQ(Port.Boxes[0].Caption, "Velmo-PC");
    EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::None);
    // One entry means one box, shown after both files were written.
    EXPECT_EQ(Port.Seen, std::vector<std::string>{"own copy"});
}

TEST_F(InstallTest, WithBackupTheOwnFileKeepsItsBackup) {
    ASSERT_TRUE(SaveDatabase(Doc, Port, ""));
    // These bytes, still with "Emma", must turn up in Books.pd_ once the second save replaces the
    // own file.
    const std::string first = ReadFileBytes(Doc.FileName());
    Doc.Table.SetCell(1, 1, "Persuasion");
    Doc.SetModified(true);
    ASSERT_TRUE(Install(1, true));
    EXPECT_EQ(ReadFileBytes(Data + "/Books.pd_"), first);
    EXPECT_EQ(FirstCell(Doc.FileName()), "Persuasion");
    EXPECT_EQ(FirstCell(Palm.InstallFolder("AlphaUser") + "/Books.pdb"), "Persuasion");
    EXPECT_FALSE(Doc.Modified());
}

TEST_F(InstallTest, InstallingTwiceReplacesTheWaitingCopy) {
    const std::string copy = Palm.InstallFolder("AlphaUser") + "/Books.pdb";
    ASSERT_TRUE(Install(1, false));
    Doc.Table.SetCell(1, 1, "Persuasion");
    Doc.SetModified(true);
    ASSERT_TRUE(Install(1, false));
    EXPECT_EQ(FirstCell(copy), "Persuasion");
    const std::filesystem::directory_iterator files(Palm.InstallFolder("AlphaUser"));
    // A count of one rules out a second copy under another name as well as a leftover temporary
    // file.
    EXPECT_EQ(std::distance(begin(files), end(files)), 1);

    const std::string reg = Palm.RegistryText();
    const std::size_t at = reg.find("\"Install2\"=dword:00000001\n");
    ASSERT_NE(at, std::string::npos);
    // The match at at begins with the quote, so the name starts at at + 1. Searching from at + 2
    // skips this entry and finds only a second one.
    EXPECT_EQ(reg.find("Install2", at + 2), std::string::npos);
    ASSERT_EQ(Port.Boxes.size(), 2u);
    EXPECT_EQ(Port.Boxes[0].Text, kReady);
    EXPECT_EQ(Port.Boxes[1].Text, kReady);
    EXPECT_FALSE(Doc.Modified());
}

TEST_F(InstallTest, NoHotSyncManagerWritesNothing) {
    TTempDir other;
    // The last argument leaves out HotSync Manager.
    TPalmDesktop noHotSync(other, ThreePalmUsers(), "Bob", false);
    const std::string before = noHotSync.RegistryText();
    // Set so that a save or copy, which would clear the flag, shows up below.
    Doc.SetModified(true);
    for (bool backup : {false, true}) {
        EXPECT_FALSE(InstallForHotSync(Doc, Port, *noHotSync.Data, 1, backup));
        EXPECT_FALSE(Exists(noHotSync.InstallFolder("AlphaUser") + "/Books.pdb"));
        // Holds with backup too: the missing manager is noticed before the own file is saved.
        EXPECT_FALSE(Exists(Doc.FileName()));
        EXPECT_TRUE(Doc.Modified());
        EXPECT_TRUE(Port.Boxes.empty()) << Port.LastText();
        EXPECT_EQ(noHotSync.RegistryText(), before);
    }
}

TEST_F(InstallTest, PalmKeysGoneShowTheirBoxOnly) {
    // Leaves only the header line, so the keys that lead to the users are gone.
    WriteFileBytes(Palm.RegistryPath, "Windows Registry Editor Version 5.00\n\n");
    EXPECT_FALSE(Install(1, true));
    // The user list reports through the port it was made with.
    ASSERT_EQ(Palm.Port.Boxes.size(), 1u);
    EXPECT_EQ(Palm.Port.Boxes[0].Caption, "Korbit");
    EXPECT_TRUE(Port.Boxes.empty());
    // A backup was asked for, yet nothing is saved, because the user lookup fails first.
    EXPECT_FALSE(Exists(Doc.FileName()));
    EXPECT_FALSE(Exists(Palm.InstallFolder("AlphaUser") + "/Books.pdb"));
}

TEST_F(InstallTest, CopyThatCannotBeWrittenShowsTheSaveError) {
    // A plain file where the install folder should be.
    WriteFileBytes(Palm.InstallFolder("AlphaUser"), "not a folder");
    // The order matters: the round without backup expects no own file, and the round with backup
    // creates one that stays.
    for (bool backup : {false, true}) {
        SCOPED_TRACE(backup);
        Port.Boxes.clear();
        Doc.SetModified(true);
        // Taken anew in each round; in the second it already holds the mark set by the first.
        const std::string before = Palm.RegistryText();
        EXPECT_FALSE(Install(1, backup));
        ASSERT_EQ(Port.Boxes.size(), 1u);
        EXPECT_EQ(Port.Boxes[0].Text, kSaveError);
        EXPECT_EQ(Port.Boxes[0].Caption, "Save Error");
        EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::Error);
        // The mark for HotSync is set before the copy fails.
        EXPECT_NE(Palm.RegistryText().find("\"Install2\"=dword:00000001\n"), std::string::npos);
        ExpectRegistryKept(before);
        // Only the own file, when asked for, was saved.
        EXPECT_EQ(Exists(Doc.FileName()), backup);
        // With backup, the own save has already cleared the flag when the copy fails. Without it
        // the edits are stored nowhere, so the flag stays set.
        EXPECT_EQ(Doc.Modified(), !backup);
    }
    EXPECT_EQ(ReadFileBytes(Palm.InstallFolder("AlphaUser")), "not a folder");
}

TEST_F(InstallTest, FailedOrCancelledOwnSaveStopsBeforeTheCopy) {
    const std::string copy = Palm.InstallFolder("AlphaUser") + "/Books.pdb";
    // The folder "missing" is never created, so the own save must fail.
    Doc.SetFileName(Dir.File("missing") + "/Books.pdb");
    Doc.SetModified(true);
    EXPECT_FALSE(Install(1, true));
    ASSERT_EQ(Port.Boxes.size(), 1u);
    EXPECT_EQ(Port.Boxes[0].Caption, "Save Error");
    EXPECT_FALSE(Exists(copy));
    EXPECT_TRUE(Doc.Modified());

    // No name yet and the Save dialog cancelled: no box at all.
    Port.Boxes.clear();
    Doc.SetFileName(std::string());
    EXPECT_FALSE(Install(1, true));
    // Dialogs is not cleared between the halves, so one entry also shows that the failed save
    // above opened none.
    EXPECT_EQ(Port.Dialogs.size(), 1u);
    EXPECT_TRUE(Port.Boxes.empty());
    EXPECT_FALSE(Exists(copy));
}

} // namespace
