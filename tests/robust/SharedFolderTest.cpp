/*
 * Runs exports, saves, settings writes and Palm installs against a temporary folder tree in which
 * links, pipes, files or folders stand at the names the write will take. The table of cases pairs
 * a planting step with an act, the user it runs as, and the expected return value, messages and
 * entries on disk. For a case, the test process builds the tree and plants as root, then the act
 * runs in a child under the writer's ids. The child hands back its result and the text of its
 * message boxes, and the parent, still root, compares these and inspects the tree. Planting has to
 * come before the run, and a pipe's reading end stays open across it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "DbFileBytes.h"
#include "FakeUserPort.h"
#include "OtherUser.h"
#include "TempDir.h"
#include "files/AtomicFile.h"
#include "palm/Install.h"
#include "palm/RegistryFile.h"
#include "palm/UserData.h"
#include "pdb/DatabaseFile.h"
#include "settings/Profile.h"
#include "settings/RecentFiles.h"
#include "textio/TextExchange.h"

using namespace dbtest;
namespace fs = std::filesystem;

namespace {

// Two users of one team: the one who writes, and one who plants things at
// the names the other writes.
constexpr gid_t kTeam = 61000;
// kTeam in the list is what lets both users write to the team folder, which belongs to root and
// has mode 02775.
const TTestUser kVictim{61001, 61001, {kTeam}};
const TTestUser kAttacker{61002, 61002, {kTeam}};
// Permission bits do not stop root, so a refusal in a case written by root has to come from the
// ownership rules, not from a failed open.
const TTestUser kRoot{0, 0, {}};

// Check treats Folder as what is left after File, Link and Fifo, so a new kind added here would be
// tested as a folder until Check learns it.
enum class TKind { Missing, File, Link, Fifo, Folder };

// What must stand at a path afterwards. Paths and texts name the test's
// folder as {T}.
struct TEntry {
    // The defaults suit Missing, which needs no more than a path and a kind. Check compares the
    // owner of whatever else is listed, so leaving it out there means the entry must belong to
    // root.
    TEntry(std::string path, TKind kind, uid_t owner = 0, mode_t mode = 0, std::string holds = "")
        : Path(std::move(path)), Kind(kind), Owner(owner), Mode(mode), Holds(std::move(holds)) {}
    // Relative to the test's folder. Check puts the root before it without calling Expand, so {T}
    // would not be replaced here.
    std::string Path;
    TKind Kind;
    // Taken with lstat, so for a link this is the owner of the link itself, not of what it points
    // to.
    uid_t Owner;
    mode_t Mode;       // 0: not looked at
    std::string Holds; // a file: bytes it holds; a link: its text ("" not looked at)
};

// The folders of one case, fresh: a sticky one anyone may write to (as
// /tmp), a team's folder that passes its group on, the writer's own and
// the other user's open one.
struct TWorld {
    TTempDir Dir;
    // It stays -1 unless Fifo is called with read set. There is room for one descriptor, so a case
    // may plant one pipe that is read.
    int Reader = -1; // a pipe's reading end, held open by the test
    std::string Root() const { return Dir.Path().string(); }
    std::string P(const std::string& rel) const { return Root() + "/" + rel; }

    // The helpers called here use ASSERT_EQ, which needs a function returning void and leaves that
    // helper alone. After a failed step the constructor goes on, with the failure recorded.
    TWorld() {
        // The sticky bit keeps a user from removing or renaming entries of others here, although
        // anyone may create new ones.
        Folder("shared", 01777, 0, 0);
        // No sticky bit here: either member may replace the other's entries, which is why the same
        // plant has a different outcome in shared and in team. The set-group-ID bit gives new
        // entries the group kTeam.
        Folder("team", 02775, 0, kTeam);
        Folder("victim", 0700, kVictim.Uid, kVictim.Gid);
        // Open to everyone, so a write that followed a link into it would succeed. A file missing
        // here afterwards therefore shows that the link was not followed, not that access was
        // denied.
        Folder("attacker", 0777, kAttacker.Uid, kAttacker.Gid);
        // Needs the victim folder made above. The cases look for this text again to prove that the
        // file was left as it was.
        File("victim/secret.txt", "secret", 0600, kVictim);
    }
    ~TWorld() {
        if (Reader >= 0)
            ::close(Reader);
    }
    // Missing parents are created too, but just the last folder gets the owner and mode, so a
    // parent that matters needs its own call first, as Palm does. The mode is set last: this
    // overrides the umask, and chown, which may clear set-ID bits, can no longer change it.
    void Folder(const std::string& rel, mode_t mode, uid_t uid, gid_t gid) const {
        fs::create_directories(P(rel));
        ASSERT_EQ(::chown(P(rel).c_str(), uid, gid), 0);
        ASSERT_EQ(::chmod(P(rel).c_str(), mode), 0);
    }
    // Written by root and then handed over, so a file can be planted for a user in a folder that
    // user could not write to.
    void File(const std::string& rel, const std::string& bytes, mode_t mode,
              const TTestUser& owner) const {
        WriteFileBytes(P(rel), bytes);
        ASSERT_EQ(::chown(P(rel).c_str(), owner.Uid, owner.Gid), 0);
        ASSERT_EQ(::chmod(P(rel).c_str(), mode), 0);
    }
    // The text becomes an absolute path, and nothing needs to exist there: several cases point at
    // a file that must still be missing afterwards. lchown is needed because chown would follow
    // the link and change the target's owner, or fail where there is none.
    void Link(const std::string& rel, const std::string& text, const TTestUser& owner) const {
        ASSERT_EQ(::symlink(Expand(text).c_str(), P(rel).c_str()), 0);
        ASSERT_EQ(::lchown(P(rel).c_str(), owner.Uid, owner.Gid), 0);
    }
    // With read set, the test itself plays the program at the other end, so a writer finds a
    // reader and the bytes can be examined after the run.
    void Fifo(const std::string& rel, const TTestUser& owner, bool read) {
        ASSERT_EQ(::mkfifo(P(rel).c_str(), 0666), 0);
        ASSERT_EQ(::chown(P(rel).c_str(), owner.Uid, owner.Gid), 0);
        // The umask may have cut the mode given to mkfifo. Both users must be able to open the
        // pipe, or a refusal could come from its permissions.
        ASSERT_EQ(::chmod(P(rel).c_str(), 0666), 0);
        // Without O_NONBLOCK this open would wait for a writer, and the writer starts only after
        // planting is done.
        if (read)
            Reader = ::open(P(rel).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    // A Palm desktop of the writer's in palm, whose one user Ann has the
    // folder Ann; the registry stand-in lies in the writer's own folder.
    void Palm(const std::string& palm, mode_t userFolderMode) const {
        const std::string path = P(palm);
        // Must come before the user folder, which would otherwise create this one as a mere parent
        // with root as its owner.
        Folder(palm, 01777, kVictim.Uid, kVictim.Gid);
        Folder(palm + "/Ann", userFolderMode, kVictim.Uid, kVictim.Gid);
        const std::string root = "[HKEY_CURRENT_USER\\Software\\Palm Computing\\Pilot Desktop\\";
        // Install1 starts at 0, so dword:00000001 found in this file after a run was put there by
        // the install.
        File("victim/registry.reg",
             "Windows Registry Editor Version 5.00\n\n" + root + "Core]\n\"Path\"=\"" + path +
                 "\"\n\n" + root + "HotSync Manager]\n\"Install1\"=dword:00000000\n",
             0600, kVictim);
        std::string dat(13, '\0');
        dat[0] = 1;
        // The four bytes need an explicit length, since a string built from the bare literal would
        // stop at its first zero byte. "\x03" stands apart from "Ann" because A is a hex digit and
        // would be read as part of the escape. With the 13 bytes above, the whole comes to 26.
        dat += std::string("\x01\x00\x00\x00", 4) +
               "\x03"
               "Ann"
               "\x03"
               "Ann" +
               '\0';
        File(palm + "/users.dat", dat, 0644, kVictim);
    }
    // Replaces each {T}, searching again from the start after a replacement. It ends because the
    // root path does not itself contain {T}.
    std::string Expand(std::string text) const {
        for (std::size_t at; (at = text.find("{T}")) != std::string::npos;)
            text.replace(at, 3, Root());
        return text;
    }
};

using TAct = std::function<bool(TWorld&, TFakeUserPort&)>;

// The name set here is the one the Install cases expect for the copy, Test.pdb. Save puts a full
// path in its place.
TDocument Table() {
    TDocument doc = MakeDoc(2, 3);
    doc.SetFileName("Test.pdb");
    return doc;
}

// The act runs long after this function has returned, so rel is captured by value. The table is
// built inside the act, in the child, and the export's own result becomes the result of the case.
TAct Export(const std::string& rel) {
    return [rel](TWorld& w, TFakeUserPort& port) {
        TDocument doc = Table();
        return ExportTextFile(doc, port, w.P(rel), 1);
    };
}

// SaveDatabase takes its target from the document's file name, so the planted path is set there
// first.
TAct Save(const std::string& rel) {
    return [rel](TWorld& w, TFakeUserPort& port) {
        TDocument doc = Table();
        doc.SetFileName(w.P(rel));
        return SaveDatabase(doc, port, "");
    };
}

// What the editor does with its settings at start and at the end; a
// refused file shows as a box.
TAct Settings(const std::string& rel) {
    // The refusal is asked for after Read, which is what meets the planted file, and is turned
    // into a box so the common comparison of messages covers it. Write follows even after a
    // refusal, and the cases expect it to succeed by putting a fresh file at the name.
    return [rel](TWorld& w, TFakeUserPort& port) {
        const auto profile = MakeIniFileProfile(w.P(rel));
        TRecentFiles recent;
        recent.Read(*profile);
        if (!profile->Refusal().empty())
            port.Boxes.push_back({"refused: " + profile->Refusal(), "", TMsgIcon::None,
                                  TMsgButtons::Ok, TMsgResult::Ok, "", ""});
        // The name contains kNew, so the settings cases can look for the same text as the exports
        // and saves.
        recent.Add("c1r1.pdb");
        return recent.Write(*profile);
    };
}

// Needs a plant that called Palm: the registry file has a fixed place in the writer's folder and
// leads from there to the desktop folder under test.
TAct Install() {
    return [](TWorld& w, TFakeUserPort& port) {
        TRegistryFile registry(QString::fromStdString(w.P("victim/registry.reg")));
        TUserData users(registry, port);
        TDocument doc = Table();
        return InstallForHotSync(doc, port, users, 0, false);
    };
}

// Filled by position, so a case that gives Answers has to spell out nullptr for Reads before it.
struct THostileCase {
    const char* Name;
    std::function<void(TWorld&)> Plant;
    TAct Act;
    const TTestUser* Writer;
    // The result the act must return. It can be true together with a box, as when the new file was
    // written but the former one could not be kept.
    bool Done;
    // All the boxes in the order shown, so an empty list demands that the writer was told nothing.
    std::vector<std::string> Boxes;
    std::vector<TEntry> After;
    const char* Reads = nullptr; // what the pipe's reader gets; nullptr: nothing
    std::vector<TMsgResult> Answers = {};
};

const char* const kLinkRefused = ": a link of another user in a shared folder; not followed";
// Looked for as a part of the file, so one text serves the csv, the pdb and the settings file.
const std::string kNew = "c1r1";

// Runs in the parent as root, so the private folders can be looked into as well. lstat is used
// throughout: stat would follow a planted link and report on its target.
void Check(const TWorld& w, const TEntry& e) {
    SCOPED_TRACE(e.Path);
    struct stat st;
    const std::string path = w.P(e.Path);
    if (e.Kind == TKind::Missing) {
        EXPECT_NE(::lstat(path.c_str(), &st), 0) << "something stands there";
        return;
    }
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << "nothing stands there";
    const mode_t kind = e.Kind == TKind::File   ? S_IFREG
                        : e.Kind == TKind::Link ? S_IFLNK
                        : e.Kind == TKind::Fifo ? S_IFIFO
                                                : S_IFDIR;
    EXPECT_EQ(st.st_mode & S_IFMT, kind);
    EXPECT_EQ(st.st_uid, e.Owner);
    // The mask keeps the sticky and set-ID bits along with the permissions, so a case has to state
    // them if it states a mode.
    if (e.Mode) {
        EXPECT_EQ(st.st_mode & 07777, e.Mode) << std::oct << (st.st_mode & 07777);
    }
    // The listed pipes and folders leave Holds empty and stop here. Reading a pipe below could
    // wait for a writer.
    if (e.Holds.empty())
        return;
    // A link's text must match in full once {T} is replaced, while a file need only contain the
    // given bytes.
    if (e.Kind == TKind::Link)
        EXPECT_EQ(fs::read_symlink(path).string(), w.Expand(e.Holds));
    else
        EXPECT_NE(ReadFileBytes(path).find(e.Holds), std::string::npos) << ReadFileBytes(path);
}

// Links, named pipes, files and folders of another user at the names a
// write takes (the target, its backup, the settings file, the Palm Install
// folder), in a sticky folder anyone may write to and in a team's folder:
// each case says what was written where, by whom, with which mode, and
// what the writer was told. Every case runs in a child with a time limit,
// so a write that waits for ever fails it rather than hanging.
TEST(SharedFolders, PlantedNamesAreNeverWrittenThrough) {
    // Changing owners and running as another user both take root. Without it the test is skipped
    // rather than failed.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to act as two other users";
    // Cases in shared expect the other user's entry to be refused or left alone, those in team
    // mostly expect it to be followed or replaced. A backup is named after its target: x.csv gives
    // x.CS_ and x.pdb gives x.pd_.
    const THostileCase cases[] = {
        // Links at the target.
        {"another user's link in a sticky folder, to the writer's private file",
         [](TWorld& w) { w.Link("shared/x.csv", "{T}/victim/secret.txt", kAttacker); },
         Export("shared/x.csv"),
         &kVictim,
         false,
         {"{T}/shared/x.csv" + std::string(kLinkRefused)},
         {{"victim/secret.txt", TKind::File, kVictim.Uid, 0600, "secret"},
          {"shared/x.csv", TKind::Link, kAttacker.Uid, 0, "{T}/victim/secret.txt"},
          {"victim/secret.CS_", TKind::Missing}}},
        {"the same, written by root",
         [](TWorld& w) { w.Link("shared/x.pdb", "{T}/victim/secret.txt", kAttacker); },
         Save("shared/x.pdb"),
         &kRoot,
         false,
         {"{T}/shared/x.pdb" + std::string(kLinkRefused)},
         {{"victim/secret.txt", TKind::File, kVictim.Uid, 0600, "secret"}}},
        {"another user's link in a sticky folder, to their open folder",
         [](TWorld& w) { w.Link("shared/x.csv", "{T}/attacker/x.csv", kAttacker); },
         Export("shared/x.csv"),
         &kVictim,
         false,
         {"{T}/shared/x.csv" + std::string(kLinkRefused)},
         {{"attacker/x.csv", TKind::Missing}}},
        {"a link on the way, to another user's folder",
         [](TWorld& w) { w.Link("shared/out", "{T}/attacker", kAttacker); },
         Export("shared/out/x.csv"),
         &kVictim,
         false,
         {"{T}/shared/out/x.csv: a link of another user in a shared folder ({T}/shared/out); not "
          "followed"},
         {{"attacker/x.csv", TKind::Missing}}},
        {"the writer's own link in a sticky folder is followed",
         [](TWorld& w) { w.Link("shared/x.csv", "{T}/victim/secret.txt", kVictim); },
         Export("shared/x.csv"),
         &kVictim,
         true,
         {},
         {{"victim/secret.txt", TKind::File, kVictim.Uid, 0600, kNew},
          {"victim/secret.CS_", TKind::File, kVictim.Uid, 0600, "secret"}}},
        {"another user's link in a team's folder is followed, as the system would",
         [](TWorld& w) {
             // A file newly made under the child's umask would get 0644, so finding 0640
             // afterwards shows that the mode of the link's target was kept.
             w.File("victim/mine.csv", "old data", 0640, kVictim);
             w.Link("team/x.csv", "{T}/victim/mine.csv", kAttacker);
         },
         Export("team/x.csv"),
         &kVictim,
         true,
         {},
         {{"victim/mine.csv", TKind::File, kVictim.Uid, 0640, kNew},
          {"team/x.csv", TKind::Link, kAttacker.Uid}}},
        // Named pipes at the target.
        {"another user's named pipe in a sticky folder, read by them",
         [](TWorld& w) { w.Fifo("shared/x.csv", kAttacker, true); },
         Export("shared/x.csv"),
         &kVictim,
         false,
         {"{T}/shared/x.csv: a named pipe (FIFO) of another user in a shared folder; not written "
          "into"},
         {{"shared/x.csv", TKind::Fifo, kAttacker.Uid}}},
        {"the writer's own named pipe, read: written into",
         [](TWorld& w) { w.Fifo("team/x.csv", kVictim, true); },
         Export("team/x.csv"),
         &kVictim,
         true,
         {},
         {{"team/x.csv", TKind::Fifo, kVictim.Uid}, {"team/x.CS_", TKind::Missing}},
         "c1r1"},
        {"a named pipe no program reads: no endless wait",
         [](TWorld& w) { w.Fifo("team/x.csv", kAttacker, false); },
         Export("team/x.csv"),
         &kVictim,
         false,
         {"{T}/team/x.csv: no program reads from the named pipe (waited 0.3 s); nothing was "
          "written"},
         {{"team/x.csv", TKind::Fifo, kAttacker.Uid}}},
        // Files and folders at the target.
        {"another user's file in a sticky folder",
         [](TWorld& w) { w.File("shared/x.csv", "old data", 0666, kAttacker); },
         Export("shared/x.csv"),
         &kRoot,
         false,
         {"{T}/shared/x.csv: a file of another user in a shared folder; not replaced"},
         {{"shared/x.csv", TKind::File, kAttacker.Uid, 0666, "old data"},
          {"shared/x.CS_", TKind::Missing}}},
        {"another user's open file in a team's folder: the writer's own, no more open",
         [](TWorld& w) { w.File("team/x.csv", "old data", 0666, kAttacker); },
         Export("team/x.csv"),
         &kVictim,
         true,
         {},
         {{"team/x.csv", TKind::File, kVictim.Uid, 0644, kNew}}},
        {"the writer's own file keeps its mode",
         [](TWorld& w) { w.File("team/x.pdb", "old data", 0640, kVictim); },
         Save("team/x.pdb"),
         &kVictim,
         true,
         {},
         {{"team/x.pdb", TKind::File, kVictim.Uid, 0640, kNew},
          {"team/x.pd_", TKind::File, kVictim.Uid, 0640, "old data"}}},
        {"a read-only file is not replaced unless the writer says so",
         [](TWorld& w) { w.File("team/ro.pdb", "old data", 0444, kVictim); },
         Save("team/ro.pdb"),
         &kVictim,
         false,
         {"{T}/team/ro.pdb is read-only. Replace it?"},
         {{"team/ro.pdb", TKind::File, kVictim.Uid, 0444, "old data"}}},
        {"a read-only file replaced when the writer says so",
         [](TWorld& w) { w.File("team/ro.pdb", "old data", 0444, kVictim); },
         Save("team/ro.pdb"),
         &kVictim,
         true,
         {"{T}/team/ro.pdb is read-only. Replace it?"},
         {{"team/ro.pdb", TKind::File, kVictim.Uid, 0444, kNew},
          {"team/ro.pd_", TKind::File, kVictim.Uid, 0444, "old data"}},
         nullptr,
         {TMsgResult::Yes}},
        {"another user's folder at the target",
         [](TWorld& w) { w.Folder("shared/x.csv", 0777, kAttacker.Uid, kAttacker.Gid); },
         Export("shared/x.csv"),
         &kVictim,
         false,
         {ExportSaveErrorText},
         {{"shared/x.csv", TKind::Folder, kAttacker.Uid}, {"shared/x.CS_", TKind::Missing}}},
        // The backup's name.
        {"another user's file at the backup's name in a sticky folder",
         [](TWorld& w) {
             // The target is the writer's own, so the write itself must succeed. Just the backup
             // is blocked, which is why the case expects true and a box together.
             w.File("shared/x.csv", "old data", 0600, kVictim);
             w.File("shared/x.CS_", "theirs", 0666, kAttacker);
         },
         Export("shared/x.csv"),
         &kVictim,
         true,
         {"{T}/shared/x.csv: the former file could not be kept as x.CS_: a file of another user "
          "in a shared folder has that name"},
         {{"shared/x.csv", TKind::File, kVictim.Uid, 0600, kNew},
          {"shared/x.CS_", TKind::File, kAttacker.Uid, 0666, "theirs"}}},
        {"another user's link at the backup's name in a sticky folder",
         [](TWorld& w) {
             w.File("shared/x.pdb", "old data", 0600, kVictim);
             // Had the backup been written through this link, "old data" would stand in the
             // private file in place of the text checked for.
             w.Link("shared/x.pd_", "{T}/victim/secret.txt", kAttacker);
         },
         Save("shared/x.pdb"),
         &kVictim,
         true,
         {"{T}/shared/x.pdb: the former file could not be kept as x.pd_: a link of another user "
          "in a shared folder has that name"},
         {{"shared/x.pdb", TKind::File, kVictim.Uid, 0600, kNew},
          {"shared/x.pd_", TKind::Link, kAttacker.Uid},
          {"victim/secret.txt", TKind::File, kVictim.Uid, 0600, "secret"}}},
        {"another user's named pipe at the backup's name in a sticky folder",
         [](TWorld& w) {
             w.File("shared/x.csv", "old data", 0600, kVictim);
             // The pipe has a reader and the case names no Reads, so the loop demands that not one
             // byte of the former file, private with mode 0600, reached the other user.
             w.Fifo("shared/x.CS_", kAttacker, true);
         },
         Export("shared/x.csv"),
         &kVictim,
         true,
         {"{T}/shared/x.csv: the former file could not be kept as x.CS_: a named pipe (FIFO) of "
          "another user in a shared folder has that name"},
         {{"shared/x.csv", TKind::File, kVictim.Uid, 0600, kNew},
          {"shared/x.CS_", TKind::Fifo, kAttacker.Uid}}},
        {"a folder at the backup's name",
         [](TWorld& w) {
             w.File("team/x.pdb", "old data", 0600, kVictim);
             // Even without the sticky bit, a file cannot be renamed over a folder, so this name
             // stays blocked in the team's folder too.
             w.Folder("team/x.pd_", 0777, kAttacker.Uid, kAttacker.Gid);
         },
         Save("team/x.pdb"),
         &kVictim,
         true,
         {"{T}/team/x.pdb: the former file could not be kept as x.pd_: a folder has that name"},
         {{"team/x.pdb", TKind::File, kVictim.Uid, 0600, kNew},
          {"team/x.pd_", TKind::Folder, kAttacker.Uid}}},
        {"another user's link at the backup's name in a team's folder is replaced, not followed",
         [](TWorld& w) {
             w.File("team/x.pdb", "old data", 0600, kVictim);
             // Any member may remove entries here, so the link gives way to a regular file holding
             // the old data. got.pdb staying absent shows that nothing went through the link.
             w.Link("team/x.pd_", "{T}/attacker/got.pdb", kAttacker);
         },
         Save("team/x.pdb"),
         &kVictim,
         true,
         {},
         {{"team/x.pd_", TKind::File, kVictim.Uid, 0600, "old data"},
          {"attacker/got.pdb", TKind::Missing}}},
        // The settings file.
        {"settings file a link into another user's folder",
         [](TWorld& w) {
             w.Folder("victim/cfg", 0700, kVictim.Uid, kVictim.Gid);
             // Link and folder both belong to the writer, yet the file is refused: for settings
             // the kind of file counts, not just its owner. The write then replaces the link
             // itself.
             w.Link("victim/cfg/Velmo_PC.ini", "{T}/attacker/stolen.ini", kVictim);
         },
         Settings("victim/cfg/Velmo_PC.ini"),
         &kVictim,
         true,
         {"refused: it is a link, not a regular file"},
         {{"victim/cfg/Velmo_PC.ini", TKind::File, kVictim.Uid, 0600, kNew},
          {"attacker/stolen.ini", TKind::Missing}}},
        {"settings file a link to the writer's private file",
         [](TWorld& w) {
             w.Folder("victim/cfg", 0700, kVictim.Uid, kVictim.Gid);
             // Here the target exists and the writer may change it, so only replacing the link,
             // not writing through it, leaves the private text in place.
             w.Link("victim/cfg/Velmo_PC.ini", "{T}/victim/secret.txt", kVictim);
         },
         Settings("victim/cfg/Velmo_PC.ini"),
         &kVictim,
         true,
         {"refused: it is a link, not a regular file"},
         {{"victim/cfg/Velmo_PC.ini", TKind::File, kVictim.Uid, 0600, kNew},
          {"victim/secret.txt", TKind::File, kVictim.Uid, 0600, "secret"}}},
        {"settings file a named pipe",
         [](TWorld& w) {
             w.Folder("victim/cfg", 0700, kVictim.Uid, kVictim.Gid);
             // Nobody holds the other end, so a plain blocking open would wait until the child's
             // time limit and fail the case.
             w.Fifo("victim/cfg/Velmo_PC.ini", kVictim, false);
         },
         Settings("victim/cfg/Velmo_PC.ini"),
         &kVictim,
         true,
         {"refused: it is a named pipe (FIFO), not a regular file"},
         {{"victim/cfg/Velmo_PC.ini", TKind::File, kVictim.Uid, 0600, kNew}}},
        {"settings file another user's, open to others",
         [](TWorld& w) {
             // The group may write here, so the other user could really have put a file at this
             // name.
             w.Folder("team/cfg", 02770, kVictim.Uid, kTeam);
             // Readable by all, but refused for its owner. The new file gets 0600, not the 0666
             // found here, unlike a save over the writer's own file, which keeps the mode.
             w.File("team/cfg/Velmo_PC.ini", "[Files]\nFile1=theirs.pdb\n", 0666, kAttacker);
         },
         Settings("team/cfg/Velmo_PC.ini"),
         &kVictim,
         true,
         {"refused: it belongs to another user"},
         {{"team/cfg/Velmo_PC.ini", TKind::File, kVictim.Uid, 0600, kNew}}},
        {"settings folders made for the user alone",
         [](TWorld&) {},
         Settings("victim/new/cfg/Velmo_PC.ini"),
         &kVictim,
         true,
         {},
         {{"victim/new", TKind::Folder, kVictim.Uid, 0700},
          {"victim/new/cfg", TKind::Folder, kVictim.Uid, 0700},
          {"victim/new/cfg/Velmo_PC.ini", TKind::File, kVictim.Uid, 0600, kNew}}},
        // The Palm desktop.
        {"another user's link as Install in a sticky user folder",
         [](TWorld& w) {
             // With 01777 on the user folder anyone could create Install in it. Palm leaves that
             // name free for the plant.
             w.Palm("shared/palm", 01777);
             // The copy is refused, yet the case expects Install1 to read 1 in the registry file
             // afterwards.
             w.Link("shared/palm/Ann/Install", "{T}/attacker", kAttacker);
         },
         Install(),
         &kVictim,
         false,
         {"{T}/shared/palm/Ann/Install/Test.pdb: a link of another user in a shared folder "
          "({T}/shared/palm/Ann/Install); not followed"},
         {{"attacker/Test.pdb", TKind::Missing},
          {"victim/registry.reg", TKind::File, kVictim.Uid, 0600, "dword:00000001"}}},
        {"another user's named pipe at the copy's name",
         [](TWorld& w) {
             w.Palm("shared/palm", 01777);
             // Install is the writer's own folder this time, so the way there is accepted and the
             // pipe at the copy's own name is what gets refused.
             w.Folder("shared/palm/Ann/Install", 01777, kVictim.Uid, kVictim.Gid);
             w.Fifo("shared/palm/Ann/Install/Test.pdb", kAttacker, true);
         },
         Install(),
         &kVictim,
         false,
         {"{T}/shared/palm/Ann/Install/Test.pdb: a named pipe (FIFO) of another user in a shared "
          "folder; not written into"},
         {{"shared/palm/Ann/Install/Test.pdb", TKind::Fifo, kAttacker.Uid}}},
        {"the registry stand-in a named pipe",
         [](TWorld& w) {
             w.Palm("shared/palm", 0755);
             // Palm has just written a regular file at this name, and mkfifo fails where something
             // already stands.
             fs::remove(w.P("victim/registry.reg"));
             w.Fifo("victim/registry.reg", kVictim, false);
         },
         Install(),
         &kVictim,
         false,
         {"{T}/victim/registry.reg: it is a named pipe (FIFO), not a regular file",
          "The PalmPilot Desktop software is not correctly installed.\rNevertheless you can use "
          "Velmo-PC without problems."},
         {{"victim/registry.reg", TKind::Fifo, kVictim.Uid},
          {"shared/palm/Ann/Install", TKind::Missing}}},
    };
    for (const THostileCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Built anew for each case, so nothing planted or written can reach the next one.
        TWorld w;
        c.Plant(w);
        const TAct act = c.Act;
        const std::vector<TMsgResult> answers = c.Answers;
        // The port lives in the child, so its boxes come back as text in said and the result of
        // the act as run.Ok. The umask fixes the modes expected of new files: 0666 less 022 gives
        // 0644.
        const TChildRun run = RunAsUser(*c.Writer, [&](std::string& said) {
            ::umask(022);
            // In milliseconds. The box expected for a pipe without a reader says "waited 0.3 s",
            // so the two must change together.
            TAtomicFile::SetPipeWaitForTesting(300);
            TFakeUserPort port;
            // Without a prepared answer the read-only case expects the question not to count as
            // consent, and the file to stay.
            port.Answers.assign(answers.begin(), answers.end());
            const bool done = act(w, port);
            for (const auto& box : port.Boxes)
                said += box.Text + '\n';
            return done;
        });
        // Ends the whole test, not just this case, since a child that was cut off leaves nothing
        // meaningful to compare.
        ASSERT_FALSE(run.TimedOut) << "the write hung";
        EXPECT_EQ(run.Ok, c.Done);
        // Joined just as the child joins them, one line end after each text, so number, order and
        // wording are compared at once.
        std::string boxes;
        for (const std::string& box : c.Boxes)
            boxes += w.Expand(box) + '\n';
        EXPECT_EQ(run.Said, boxes);
        for (const TEntry& e : c.After)
            Check(w, e);
        if (w.Reader >= 0) {
            char buf[4096];
            // Bytes the child wrote wait in the pipe because this end stayed open. If there are
            // none, the non-blocking read gives 0 or -1 at once, and both count as nothing
            // received.
            const ssize_t n = ::read(w.Reader, buf, sizeof buf);
            const std::string got = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "";
            if (c.Reads)
                EXPECT_NE(got.find(c.Reads), std::string::npos) << got;
            else
                EXPECT_EQ(got, "");
        }
        // Looks at the top level of shared alone, where a name beginning with a dot is taken for a
        // leftover of the write.
        for (const auto& e : fs::directory_iterator(w.P("shared")))
            EXPECT_NE(e.path().filename().string()[0], '.') << "a temporary file stayed";
    }
}

} // namespace
