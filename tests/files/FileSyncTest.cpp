#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "TempDir.h"
#include "files/AtomicFile.h"

// The calls that bring a file and its folder to the disk, and the renames
// between them, as the writer makes them. This program's own fsync,
// fdatasync, rename and renameat stand in front of the C library's (a definition in
// the program comes first for every caller) and hand each call on.
namespace {

struct TCall {
    enum TKind { Sync, Rename } Kind;
    ino_t Inode; // of the file synced, or of the file renamed
    bool Folder; // a folder synced
};

std::mutex Lock;
bool Recording = false;
std::vector<TCall> Calls;

template <typename F> F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void RecordSync(int fd) {
    struct stat st;
    std::lock_guard<std::mutex> hold(Lock);
    if (Recording && ::fstat(fd, &st) == 0)
        Calls.push_back({TCall::Sync, st.st_ino, S_ISDIR(st.st_mode)});
}

} // namespace

extern "C" int fsync(int fd) {
    RecordSync(fd);
    static const auto real = Next<int (*)(int)>("fsync");
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    RecordSync(fd);
    static const auto real = Next<int (*)(int)>("fdatasync");
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    struct stat st;
    {
        std::lock_guard<std::mutex> hold(Lock);
        if (Recording && ::lstat(from, &st) == 0)
            Calls.push_back({TCall::Rename, st.st_ino, false});
    }
    static const auto real = Next<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

extern "C" int renameat(int fromAt, const char* from, int toAt, const char* to) noexcept {
    struct stat st;
    {
        std::lock_guard<std::mutex> hold(Lock);
        if (Recording && ::fstatat(fromAt, from, &st, AT_SYMLINK_NOFOLLOW) == 0)
            Calls.push_back({TCall::Rename, st.st_ino, false});
    }
    static const auto real = Next<int (*)(int, const char*, int, const char*)>("renameat");
    return real(fromAt, from, toAt, to);
}

namespace {

class FileSyncTest : public ::testing::TestWithParam<bool> {
protected:
    FileSyncTest() { TAtomicFile::SetUnnamedTempFilesForTesting(GetParam()); }
    ~FileSyncTest() override {
        TAtomicFile::SetUnnamedTempFilesForTesting(true);
        std::lock_guard<std::mutex> hold(Lock);
        Recording = false;
    }
    std::vector<TCall> Save(const std::string& path, const char* backup) {
        {
            std::lock_guard<std::mutex> hold(Lock);
            Calls.clear();
            Recording = true;
        }
        TAtomicFile out(path);
        if (backup)
            out.KeepBackup(backup);
        const std::string bytes = "new contents";
        EXPECT_TRUE(out.Open() && out.Write(bytes.data(), bytes.size()) && out.Finish() &&
                    out.Replace())
            << out.ErrorText();
        std::lock_guard<std::mutex> hold(Lock);
        Recording = false;
        return Calls;
    }
    static ino_t InodeOf(const std::string& path) {
        struct stat st;
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_ino;
    }
    TTempDir Dir;
};

// The new file is on the disk before it takes the name, and the folder (the
// name) after: a power cut at any moment leaves the old file or the new one.
TEST_P(FileSyncTest, FileIsSyncedBeforeItsRenameAndTheFolderAfter) {
    const std::string path = Dir.File("t.pdb");
    const struct {
        const char* What;
        bool Exists;
        const char* Backup;
    } cases[] = {{"a new file", false, nullptr},
                 {"over an old file", true, nullptr},
                 {"over an old file, with a backup", true, ".pd_"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ::unlink(path.c_str());
        if (c.Exists)
            WriteFileBytes(path, "old contents");
        const std::vector<TCall> calls = Save(path, c.Backup);
        EXPECT_EQ(ReadFileBytes(path), "new contents");
        const ino_t file = InodeOf(path);
        const ino_t folder = InodeOf(Dir.Path().string());
        std::size_t synced = calls.size(), renamed = calls.size(), folderSynced = calls.size();
        for (std::size_t i = 0; i < calls.size(); ++i) {
            const TCall& call = calls[i];
            if (call.Kind == TCall::Sync && !call.Folder && call.Inode == file &&
                synced == calls.size())
                synced = i;
            if (call.Kind == TCall::Rename && call.Inode == file)
                renamed = i;
            if (call.Kind == TCall::Sync && call.Folder && call.Inode == folder && i > renamed)
                folderSynced = std::min(folderSynced, i);
        }
        ASSERT_LT(renamed, calls.size()) << "the new file never took the name by a rename";
        EXPECT_LT(synced, renamed) << "the file was not on the disk before it took the name";
        EXPECT_LT(folderSynced, calls.size()) << "the folder was not synced after the rename";
        if (c.Backup) {
            EXPECT_EQ(ReadFileBytes(Dir.File("t.pd_")), "old contents");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TempFiles, FileSyncTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

} // namespace
