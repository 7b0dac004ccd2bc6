#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "OtherUser.h"
#include "RecoveryFixture.h"
#include "recovery/RecoveryFolder.h"
#include "recovery/RecoveryStore.h"

using namespace recoverytest;
namespace fs = std::filesystem;

namespace {

// The user the hostile folders and files belong to: nobody.
bool AsOtherUser(const std::function<bool()>& work) {
    return AsUser(kNobody, work);
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

struct THostileCase {
    const char* Name;
    // Prepares state (the state folder); false when it could not.
    std::function<bool(const std::string& state)> Plant;
    const char* Refused; // the level and reason, after the state folder; "" when used
};

// A folder that is not the user's alone is refused before anything is
// written, with the level and the reason; a folder of the user's own that
// others may change is tightened and used.
TEST(RecoveryFolder, HostileLevelsAreRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to make folders and links of another user";
    const THostileCase cases[] = {
        {"Velmo-PC a link to another user's folder",
         [](const std::string& s) {
             return AsOtherUser([&] {
                 return mkdir((s + "/theirs").c_str(), 0777) == 0 &&
                        symlink("theirs", (s + "/Velmo-PC").c_str()) == 0;
             });
         },
         "/Velmo-PC is a link"},
        {"recovery a link to another user's folder",
         [](const std::string& s) {
             return mkdir((s + "/Velmo-PC").c_str(), 0777) == 0 &&
                    chmod((s + "/Velmo-PC").c_str(), 0777) == 0 && AsOtherUser([&] {
                        return mkdir((s + "/theirs").c_str(), 0777) == 0 &&
                               symlink("../theirs", (s + "/Velmo-PC/recovery").c_str()) == 0;
                    });
         },
         "/Velmo-PC/recovery is a link"},
        {"Velmo-PC another user's",
         [](const std::string& s) {
             return AsOtherUser([&] { return mkdir((s + "/Velmo-PC").c_str(), 0777) == 0; });
         },
         "/Velmo-PC belongs to another user"},
        {"recovery another user's",
         [](const std::string& s) {
             return mkdir((s + "/Velmo-PC").c_str(), 0700) == 0 &&
                    chmod((s + "/Velmo-PC").c_str(), 0777) == 0 && AsOtherUser([&] {
                        return mkdir((s + "/Velmo-PC/recovery").c_str(), 0700) == 0;
                    });
         },
         "/Velmo-PC/recovery belongs to another user"},
        {"Velmo-PC a file",
         [](const std::string& s) {
             WriteFileBytes(s + "/Velmo-PC", "");
             return true;
         },
         "/Velmo-PC is not a folder"},
        {"own folders open to the group and others",
         [](const std::string& s) {
             return mkdir((s + "/Velmo-PC").c_str(), 0700) == 0 &&
                    chmod((s + "/Velmo-PC").c_str(), 0775) == 0 &&
                    mkdir((s + "/Velmo-PC/recovery").c_str(), 0700) == 0 &&
                    chmod((s + "/Velmo-PC/recovery").c_str(), 0777) == 0;
         },
         ""},
    };
    for (const THostileCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        // Like /tmp: anyone may make things in the state folder, and no one
        // may remove what others made.
        const std::string state = dir.File("state");
        ASSERT_EQ(chmod(dir.Path().c_str(), 0711), 0);
        ASSERT_EQ(mkdir(state.c_str(), 0700), 0);
        ASSERT_EQ(chmod(state.c_str(), 01777), 0);
        if (!AsOtherUser([&] { return access(state.c_str(), W_OK | X_OK) == 0; }))
            GTEST_SKIP() << "another user cannot reach " << state << " (a folder above is closed)";
        ASSERT_TRUE(c.Plant(state));
        const std::string folder = state + "/Velmo-PC/recovery";

        TRecoveryStore store(folder, ThisProcess());
        const std::string refused = std::string(c.Refused).empty() ? "" : state + c.Refused;
        EXPECT_EQ(store.Open(), refused.empty());
        EXPECT_EQ(store.State().Refused, !refused.empty());
        EXPECT_EQ(store.State().Reason, refused);
        EXPECT_TRUE(store.Abandoned().empty());
        TDocument doc = MakeDoc(2, 2);
        doc.SetModified(true);
        store.Write(BuildRecoveryCopy(doc, kSaved));
        EXPECT_EQ(store.Flush(), refused.empty());
        if (refused.empty()) {
            EXPECT_EQ(ModeOf(state + "/Velmo-PC"), 0700u);
            EXPECT_EQ(ModeOf(folder), 0700u);
            EXPECT_EQ(ModeOf(store.OwnPath()), 0600u);
            store.Remove();
        }
        // Nothing was written anywhere.
        for (const auto& e : fs::recursive_directory_iterator(state))
            EXPECT_FALSE(e.is_regular_file() && e.file_size() > 0) << e.path();
    }
}

// Inside the folder: only the user's own regular files are copies, and a
// kept table never goes through a name that is taken, whatever a copy says.
class PlantedFileTest : public RecoveryStoreTest {
protected:
    void SetUp() override {
        TRecoveryStore own(Folder);
        ASSERT_TRUE(own.Open());
    }
};

TEST_F(PlantedFileTest, OnlyTheUsersOwnCopiesAreOffered) {
    const std::string left = Leave(Edited("/d/a.pdb"));
    const std::string bytes = ReadFileBytes(left);
    ASSERT_EQ(rename(left.c_str(), (Dir.File("elsewhere.recovery")).c_str()), 0);
    // A link to a copy, and a copy of another user's.
    ASSERT_EQ(symlink(Dir.File("elsewhere.recovery").c_str(), (Folder + "/1-2-3.recovery").c_str()),
              0);
    if (geteuid() == 0) {
        WriteFileBytes(Folder + "/4-5-6.recovery", bytes);
        ASSERT_EQ(chown((Folder + "/4-5-6.recovery").c_str(), kNobody.Uid, kNobody.Gid), 0);
    }
    TRecoveryStore store(Folder);
    EXPECT_TRUE(store.Abandoned().empty());
    EXPECT_EQ(store.Claim(Folder + "/1-2-3.recovery"), "");
    TRecoveryCopy copy;
    EXPECT_FALSE(store.Read(Folder + "/1-2-3.recovery", copy)) << "a link is not followed";
    store.Remove();
    EXPECT_TRUE(fs::is_symlink(Folder + "/1-2-3.recovery"));
    if (geteuid() == 0) {
        EXPECT_EQ(ReadFileBytes(Folder + "/4-5-6.recovery"), bytes);
    }
}

TEST_F(PlantedFileTest, KeptTableNeverGoesThroughATakenName) {
    // A root-only folder outside, and a dangling link into it with the name
    // the kept table would take.
    const std::string secret = Dir.File("secret");
    ASSERT_EQ(mkdir(secret.c_str(), 0700), 0);
    TDocument doc = Edited("/d/../../secret/Books.pdb");
    Leave(doc);
    const std::string name = "Books 2026-12-22 10-42-13.pdb";
    ASSERT_EQ(symlink((secret + "/Books.pdb").c_str(), (Folder + "/" + name).c_str()), 0);
    TRecoveryStore store(Folder);
    const std::vector<std::string> found = store.Abandoned();
    ASSERT_EQ(found.size(), 1u);
    const std::string claimed = store.Claim(found[0]);
    TRecoveryCopy copy;
    ASSERT_TRUE(store.Read(claimed, copy));
    EXPECT_EQ(store.KeepAsDatabase(claimed, copy), Folder + "/Books 2026-12-22 10-42-13 (2).pdb");
    EXPECT_FALSE(fs::exists(secret + "/Books.pdb"));
    EXPECT_TRUE(fs::is_symlink(Folder + "/" + name));
    EXPECT_EQ(ModeOf(Folder + "/Books 2026-12-22 10-42-13 (2).pdb"), 0600u);
    EXPECT_EQ(Files(), (std::vector<std::string>{"Books 2026-12-22 10-42-13 (2).pdb", name}));
}

TEST(RecoveryKeptName, OnlyTheTablesFileNameWithItsBadCharactersReplaced) {
    const struct {
        const char* File;
        const char* Kept;
    } cases[] = {
        {"/d/Books.pdb", "Books"},
        {"/d/../../etc/passwd", "passwd"},
        {"/d/a\\b:c*d?e\"f<g>h|i.csv", "a_b_c_d_e_f_g_h_i"},
        {"/d/line\nbreak\x7F.pdb", "line_break_"},
        {"/d/..pdb", "Table"},
        {"/d/.hidden.pdb", "_hidden"},
        {"", "Table"},
        {"/d/", "Table"},
    };
    for (const auto& c : cases) {
        TRecoveryCopy copy;
        copy.Doc.SetFileName(c.File);
        copy.Saved = kSaved;
        EXPECT_EQ(KeptName(copy), std::string(c.Kept) + " 2026-12-22 10-42-13") << c.File;
    }
    TRecoveryCopy copy;
    copy.Doc.SetFileName("/d/" + std::string(300, 'x') + ".pdb");
    EXPECT_LE(KeptName(copy).size() + std::string(" (999).pdb").size(), 255u);
}

} // namespace

namespace {
// The user's own levels: whatever bits others hold on them, a level the
// program makes or finds ends 0700, and the state folder's missing levels
// are made 0700 too.
TEST(RecoveryFolder, OwnLevelsEndOpenToTheUserAlone) {
    struct TCase {
        const char* Name;
        mode_t Program, Recovery; // 0: missing
    };
    const TCase cases[] = {
        {"missing, made now", 0, 0},
        {"open to others only", 0705, 0703},
        {"open to the group only", 0750, 0770},
        {"others may only pass", 0701, 0711},
        {"already the user's alone", 0700, 0700},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        // The state folder's levels are missing as well when the program's are.
        const std::string state = dir.File(c.Program ? "state" : "new/state");
        if (c.Program) {
            ASSERT_EQ(mkdir(state.c_str(), 0700), 0);
            ASSERT_EQ(mkdir((state + "/Velmo-PC").c_str(), 0700), 0);
            ASSERT_EQ(chmod((state + "/Velmo-PC").c_str(), c.Program), 0);
            ASSERT_EQ(mkdir((state + "/Velmo-PC/recovery").c_str(), 0700), 0);
            ASSERT_EQ(chmod((state + "/Velmo-PC/recovery").c_str(), c.Recovery), 0);
        }
        const mode_t old = umask(0);
        TRecoveryFolder folder(state + "/Velmo-PC/recovery", "");
        const bool opened = folder.Open();
        umask(old);
        ASSERT_TRUE(opened) << folder.Refusal() << folder.Error();
        if (!c.Program) {
            EXPECT_EQ(ModeOf(dir.File("new")), 0700u);
            EXPECT_EQ(ModeOf(state), 0700u);
        }
        EXPECT_EQ(ModeOf(state + "/Velmo-PC"), 0700u);
        EXPECT_EQ(ModeOf(state + "/Velmo-PC/recovery"), 0700u);
        std::string error;
        ASSERT_TRUE(folder.Write("a.recovery", "x", true, error)) << error;
        EXPECT_EQ(ModeOf(folder.PathOf("a.recovery")), 0600u);
    }
}

// The folder taken away while the editor runs (a clean-up of the state
// folder): the next copy makes it again and lands there, not in the removed
// folder that the open descriptor still names.
TEST_F(RecoveryStoreTest, FolderRemovedWhileRunningIsMadeAgain) {
    TRecoveryStore store(Folder, ThisProcess());
    ASSERT_TRUE(store.Open());
    TDocument doc = MakeDoc(2, 2);
    doc.SetModified(true);
    store.Write(BuildRecoveryCopy(doc, kSaved));
    ASSERT_TRUE(store.Flush());
    fs::remove_all(Dir.File("state/Velmo-PC"));
    doc.Table.SetCell(1, 1, "after");
    store.Write(BuildRecoveryCopy(doc, kSaved));
    EXPECT_TRUE(store.Flush());
    ASSERT_TRUE(fs::is_regular_file(store.OwnPath()));
    EXPECT_EQ(ModeOf(Folder), 0700u);
    TRecoveryCopy copy;
    ASSERT_TRUE(store.Read(store.OwnPath(), copy));
    EXPECT_EQ(copy.Doc.Table.Cells(1, 1), "after");
    store.Remove();
}

// A copy is read up to its limit exactly, and not a byte beyond.
TEST(RecoveryFolder, ReadTakesAFileOfExactlyTheLimit) {
    TTempDir dir;
    TRecoveryFolder folder(dir.File("state/Velmo-PC/recovery"), "");
    ASSERT_TRUE(folder.Open());
    std::string error;
    ASSERT_TRUE(folder.Write("c.recovery", std::string(70000, 'x'), true, error)) << error;
    std::string bytes;
    EXPECT_TRUE(folder.Read("c.recovery", 70000, bytes, error)) << error;
    EXPECT_EQ(bytes.size(), 70000u);
    EXPECT_FALSE(folder.Read("c.recovery", 69999, bytes, error));
}
} // namespace
