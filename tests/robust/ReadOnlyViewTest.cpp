/*
 * Locks a small database file, opens it with OpenDatabase and checks that the result is a view
 * whose saves cannot reach the file. Each entry of kCases supplies one way to lock;
 * ViewNeverWrites applies it, opens, tries to save and compares the folder before and after. Its
 * verdict is a string: empty when all held, "skip: " and a reason when the system cannot lock that
 * way, otherwise the first fault. The second test covers the answer No, hooks without the offer,
 * and a read-only open asked for by the caller.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include "DbFileBytes.h"
#include "FakeUserPort.h"
#include "FaultSupport.h"
#include "TempDir.h"
#include "pdb/DatabaseFile.h"
#include "pdb/DatabaseLayout.h"

// A file the user cannot write opens as a view that never writes it: by
// its mode, its folder's mode and a read-only mount, as root too.

namespace {
using namespace dbtest;
namespace fs = std::filesystem;

const char kOpenError[] = "There was an error opening the file. This may caused by an invalid "
                          "filename or path, or the file may be in use by another application.";

struct TViewCase {
    const char* Name;
    // Makes the file at path (in folder) read-only; "" when done, "skip: why"
    // when this system cannot, else what failed.
    std::function<std::string(const std::string& folder, const std::string& path)> Lock;
};

std::string MountReadOnly(const std::string& folder, const std::string&) {
    if (geteuid() != 0)
        return "skip: a read-only mount needs root";
    // Gives the calling process its own list of mounts, so the read-only mount ends with that
    // process and needs no unmount.
    if (unshare(CLONE_NEWNS) != 0)
        return std::string("skip: no mount namespace of its own: ") + std::strerror(errno);
    // A new namespace may still share mount events with the one it came from; without making the
    // whole tree private, the bind mount below could show up on the machine itself.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("skip: the mounts cannot be kept from the machine's: ") +
               std::strerror(errno);
    // Two calls are needed because Linux ignores MS_RDONLY when it first makes a bind mount; only
    // the remount applies it. A failure here lacks the "skip: " prefix and so fails the test.
    if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return std::string("cannot mount read-only: ") + std::strerror(errno);
    return {};
}

const TViewCase kCases[] = {
    {"file mode 0444",
     [](const std::string&, const std::string& path) {
         return chmod(path.c_str(), 0444) == 0 ? std::string() : std::string("chmod failed");
     }},
    {"folder mode 0555",
     [](const std::string& folder, const std::string&) {
         return chmod(folder.c_str(), 0555) == 0 ? std::string() : std::string("chmod failed");
     }},
    {"read-only mount", MountReadOnly},
};

// Everything that may change in a folder: names, sizes, times.
std::string FolderState(const std::string& folder) {
    std::string state;
    for (const auto& e : fs::directory_iterator(folder)) {
        // The times go down to nanoseconds, so even a rewrite with the same bytes and size shows
        // up.
        struct stat st;
        stat(e.path().c_str(), &st);
        state += e.path().filename().string() + " " + std::to_string(st.st_size) + " " +
                 std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) +
                 " " + std::to_string(st.st_mode) + "\n";
    }
    return state;
}

// The view's course, in the child: "" when all held, else the first fault.
std::string ViewNeverWrites(const TViewCase& c, const std::string& folder,
                            const std::string& elsewhere) {
    const std::string path = folder + "/t.pdb";
    const std::string bytes = BuildDatabaseFile(MakeDoc(2, 3).Table, "Kept", 0);
    WriteFileBytes(path, bytes);
    // Locking comes after the file is written, which it would prevent, and before the state is
    // taken, because a chmod changes the mode that FolderState records.
    const std::string locked = c.Lock(folder, path);
    if (!locked.empty())
        return locked;
    const std::string before = FolderState(folder);
    TDocument doc;
    TFakeUserPort port;
    TFakeMainHooks hooks;
    hooks.Offers = true;
    // Ok closes the error box, Yes accepts the offer to open read-only; the boxes are checked in
    // that order below.
    port.Answers = {TMsgResult::Ok, TMsgResult::Yes};
    if (!OpenDatabase(doc, port, hooks, path))
        return "not opened: " + port.LastText();
    if (!doc.ReadOnly())
        return "opened as an ordinary table";
    if (port.Boxes.size() != 2 || port.Boxes[0].Text != kOpenError ||
        port.Boxes[1].Text !=
            path + " is read-only. Open it read-only to look at it, print or export it, or to "
                   "save it under another name?" ||
        port.Boxes[1].Default != TMsgResult::Yes)
        return "boxes: " + (port.Boxes.empty() ? std::string() : port.Boxes.back().Text);
    // Save (disabled in the window) and Save As onto the file itself are refused.
    const std::string refusal = path + " is open read-only. Save the table under another name.";
    // With a changed cell, a save that got through would also alter the bytes compared below.
    doc.Table.SetCell(1, 1, "changed");
    if (SaveDatabase(doc, port, "") || port.LastText() != refusal)
        return "Save: " + port.LastText();
    port.DialogAnswers = {TFileDialogAnswer{path, 1}};
    if (SaveDatabase(doc, port, "?") || port.LastText() != refusal)
        return "Save As onto the file: " + port.LastText();
    // Compared before the last save, whose target lies outside this folder.
    if (FolderState(folder) != before || ReadFileBytes(path) != bytes)
        return "the folder changed:\n" + before + "->\n" + FolderState(folder);
    // Save As elsewhere makes it an ordinary table.
    port.DialogAnswers = {TFileDialogAnswer{elsewhere, 1}};
    if (!SaveDatabase(doc, port, "?"))
        return "Save As elsewhere: " + port.LastText();
    if (doc.ReadOnly() || doc.FileName() != elsewhere)
        return "still a view after Save As";
    return {};
}

TEST(ReadOnlyView, NeverWritesTheFileItShows) {
    for (const TViewCase& c : kCases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const std::string folder = dir.File("ro");
        fs::create_directory(folder);
        const std::string result =
            RunInChild([&] { return ViewNeverWrites(c, folder, dir.File("new.pdb")); });
        // The modes outlive the child, unlike its mount. Without write permission on the folder,
        // an ordinary user could not delete the file in it.
        chmod(folder.c_str(), 0755);
        chmod((folder + "/t.pdb").c_str(), 0644);
        // Only this case is passed over, and the loop goes on; the 6 is the length of "skip: ".
        if (result.rfind("skip: ", 0) == 0) {
            std::printf("[  SKIPPED ] %s: %s\n", c.Name, result.c_str() + 6);
            continue;
        }
        EXPECT_EQ(result, "");
    }
}

TEST(ReadOnlyView, NoLeavesTheTableAndOpenReadOnlyAsksNothing) {
    TTempDir dir;
    const std::string path = dir.File("t.pdb");
    WriteFileBytes(path, BuildDatabaseFile(MakeDoc(2, 3).Table, "Kept", 0));
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // The column count tells the tables apart: one field plus column 0 gives 2 here, while the
    // file's two fields give 3.
    TDocument doc = MakeDoc(1, 1);
    TFakeUserPort port;
    TFakeMainHooks hooks;
    hooks.Offers = true;
    port.Answers = {TMsgResult::Ok, TMsgResult::No};
    EXPECT_FALSE(OpenDatabase(doc, port, hooks, path));
    EXPECT_EQ(doc.Table.ColCount(), 2);
    EXPECT_EQ(port.Boxes.size(), 2u);

    // Without the offer (velmo), the refusal alone, as ever.
    TFakeUserPort plain;
    TFakeMainHooks noOffer;
    EXPECT_FALSE(OpenDatabase(doc, plain, noOffer, path));
    ASSERT_EQ(plain.Boxes.size(), 1u);
    EXPECT_EQ(plain.Boxes[0].Text, kOpenError);

    // Open Read-Only: no question, a view of a file that could be written too.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    // The hooks still offer, so the lack of boxes comes from the access asked for.
    TFakeUserPort quiet;
    EXPECT_TRUE(OpenDatabase(doc, quiet, hooks, path, false, TOpenAccess::ReadOnly));
    EXPECT_TRUE(quiet.Boxes.empty()) << quiet.LastText();
    EXPECT_TRUE(doc.ReadOnly());
    EXPECT_EQ(doc.Table.ColCount(), 3);
}

} // namespace
