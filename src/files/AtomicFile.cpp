#include "files/AtomicFile.h"
#include "files/InputFile.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/PathNames.h"

#ifndef _WIN32 // the Windows side is AtomicFileWin32.cpp
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/fs.h> // RENAME_NOREPLACE
#include <sys/syscall.h>
#endif

namespace {
bool UnnamedAllowed = true;
bool SyncToDisk = true;

// The longest file name most file systems take.
constexpr std::size_t kNameMax = 255;
// What a temporary name keeps of the target's name: room is left for the
// rest of it (".", a hash, "-", a random number, ".tmp").
constexpr std::size_t kKeptOfName = kNameMax - 32;
constexpr int kMaxLinks = 40;
// How many random temporary names are tried before a write gives up.
constexpr int kTempAttempts = 20;

std::string SystemText(int error) {
    return std::strerror(error);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A temporary name is hidden, starts with as much of the target's name as
// fits and ends with a hash of all of it, so that the temporary files of one
// target are known by their start.
std::string TempPrefix(const std::string& name) {
    std::uint32_t hash = 2166136261u;
    for (const char ch : name)
        hash = (hash ^ static_cast<unsigned char>(ch)) * 16777619u;
    char tail[16];
    std::snprintf(tail, sizeof tail, ".%08x-", hash);
    return "." + name.substr(0, kKeptOfName) + tail;
}

constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kRandomDigits = 8;

std::string MakeTempName(const std::string& folder, const std::string& name) {
    char random[16];
    std::snprintf(random, sizeof random, "%08x", QRandomGenerator::global()->generate());
    return JoinPath(folder, TempPrefix(name) + random + std::string(kTempSuffix));
}

bool IsTempNameOf(const std::string& entry, const std::string& prefix) {
    return entry.size() == prefix.size() + kRandomDigits + kTempSuffix.size() &&
           entry.compare(0, prefix.size(), prefix) == 0 &&
           entry.compare(entry.size() - kTempSuffix.size(), kTempSuffix.size(), kTempSuffix) == 0;
}

// Writes all of size bytes, at off unless off is negative.
bool WriteAll(int fd, const char* data, std::size_t size, long long off = -1) {
    while (size > 0) {
        const ssize_t n =
            off < 0 ? ::write(fd, data, size) : ::pwrite(fd, data, size, static_cast<off_t>(off));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        if (off >= 0)
            off += n;
    }
    return true;
}

int OpenFolder(const std::string& folder) {
    return ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Some file systems cannot bring a folder to the disk, and some systems
// refuse it on a folder opened for reading.
bool SyncFolderAt(int folder) {
    return ::fsync(folder) == 0 || errno == EINVAL || errno == EBADF;
}

bool SyncFolder(const std::string& folder) {
    const int fd = OpenFolder(folder);
    if (fd < 0)
        return false;
    const bool ok = SyncFolderAt(fd);
    ::close(fd);
    return ok;
}

// Removes the temporary files of name in folder that no running write holds
// (each holds a lock on its own while it lives). Only files of the user who
// writes are touched, whoever may write to the folder (a shared folder, a
// sticky one): a name is just a name, and another user's file of that name
// is theirs. Each is looked at and removed through the folder's descriptor,
// never by a path a link could turn elsewhere, and only while its name
// still stands for the file that was looked at.
void RemoveLeftTempFilesAt(int at, const std::string& name) {
    const std::string prefix = TempPrefix(name);
    // The listing gets a descriptor of its own, which closedir closes.
    const int listFd = ::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    const uid_t me = ::geteuid();
    auto same = [](const struct stat& a, const struct stat& b) {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    };
    while (const dirent* e = ::readdir(dir)) {
        const char* entry = e->d_name;
        if (!IsTempNameOf(entry, prefix))
            continue;
        struct stat named;
        if (::fstatat(at, entry, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
            named.st_uid != me)
            continue;
        const int fd =
            ::openat(at, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened, again;
        if (::fstat(fd, &opened) == 0 && same(opened, named) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(at, entry, &again, AT_SYMLINK_NOFOLLOW) == 0 && same(again, opened))
            ::unlinkat(at, entry, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

void RemoveLeftTempFiles(const std::string& folder, const std::string& name) {
    const int fd = OpenFolder(folder);
    if (fd < 0)
        return;
    RemoveLeftTempFilesAt(fd, name);
    ::close(fd);
}

// Whether path (not followed, relative to the folder at) names the file
// that file describes.
bool NamesFileAt(int at, const std::string& path, const struct stat& file) {
    struct stat st;
    return ::fstatat(at, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == file.st_dev &&
           st.st_ino == file.st_ino;
}

bool NamesFile(const std::string& path, const struct stat& file) {
    return NamesFileAt(AT_FDCWD, path, file);
}

// Creates a temporary file for name in folder (relative to the folder at;
// folder empty: at itself) and takes its lock: the descriptor, with the
// temporary file's path in temp; -1 with errno set when none could be made.
int CreateTempFileAt(int at, const std::string& folder, const std::string& name, mode_t mode,
                     std::string& temp) {
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        std::string made = MakeTempName(folder, name);
        const int fd = ::openat(at, made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            // Until the lock is taken, another write's clean-up may take the
            // new file for a leftover; then it is given up for another name.
            struct stat st;
            const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
            if (!locked || ::fstat(fd, &st) != 0 || !NamesFileAt(at, made, st)) {
                ::close(fd);
                continue;
            }
            temp = std::move(made);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// Gives the finished temporary file from its name to in the folder at;
// without replace, only a name that is free.
bool RenameTempAt(int at, const std::string& from, const std::string& to, bool replace) {
    if (replace)
        return ::renameat(at, from.c_str(), at, to.c_str()) == 0;
    return RenameNoReplaceAt(at, from, to);
}

// Gives the temporary file temp the name to. Where to already names the
// same file (another write made the same backup a moment before), rename
// does nothing and leaves both names: the temporary one goes then too.
bool RenameTemp(const std::string& temp, const std::string& to) {
    struct stat made;
    const bool known = ::lstat(temp.c_str(), &made) == 0;
    const bool ok = ::rename(temp.c_str(), to.c_str()) == 0;
    if (!ok || (known && NamesFile(temp, made)))
        ::unlink(temp.c_str());
    return ok;
}

// The file that path ends at once its symbolic links are followed (it may
// not exist yet). throughProc: a link led into /proc, whose links name open
// files rather than paths.
bool FollowLinks(const std::string& path, std::string& target, bool& throughProc) {
    std::string at = path;
    throughProc = false;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat st;
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = at;
            return true;
        }
        // The size lstat gives may be 0 (links of /proc) or old.
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n;
        while ((n = ::readlink(at.c_str(), link.data(), link.size())) >= 0 &&
               static_cast<std::size_t>(n) == link.size())
            link.resize(2 * link.size());
        if (n < 0)
            return false;
        link.resize(static_cast<std::size_t>(n));
        at = !link.empty() && link[0] == '/' ? link : JoinPath(FolderOf(at), link);
        if (at.rfind("/proc/", 0) == 0) {
            throughProc = true;
            target = path;
            return true;
        }
    }
    errno = ELOOP;
    return false;
}
} // namespace

bool RenameNoReplaceAt(int folder, const std::string& from, const std::string& to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::syscall(SYS_renameat2, folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A second name is refused where one exists; then the first goes. Of two
    // processes taking one file at once, one removes it first: the other
    // takes its second name back.
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0)
        return false;
    if (::unlinkat(folder, from.c_str(), 0) != 0) {
        ::unlinkat(folder, to.c_str(), 0);
        return false;
    }
    return true;
}

void TAtomicFile::SetUnnamedTempFilesForTesting(bool allowed) {
    UnnamedAllowed = allowed;
}

void TAtomicFile::SetSyncForTesting(bool on) {
    SyncToDisk = on;
}

TAtomicFile::TAtomicFile(std::string path) : Path_(std::move(path)) {}

TAtomicFile::~TAtomicFile() {
    Discard();
}

bool TAtomicFile::Fail() {
    return Fail(errno);
}

bool TAtomicFile::Fail(int error) {
    if (!Failed_)
        Error_ = SystemText(error);
    Failed_ = true;
    return false;
}

void TAtomicFile::Discard() {
    if (Fd_ >= 0)
        ::close(Fd_);
    Fd_ = -1;
    if (!TempPath_.empty()) {
        ::unlink(TempPath_.c_str());
        TempPath_.clear();
    }
    Held_.clear();
}

bool TAtomicFile::Open() {
    Discard();
    Failed_ = false;
    Error_.clear();
    Into_ = false;
    Unnamed_ = false;
    if (Path_ == kStandardStream) {
        Into_ = true;
        Target_ = Path_;
        return true;
    }
    bool throughProc = false;
    if (!FollowLinks(Path_, Target_, throughProc))
        return Fail();
    Folder_ = FolderOf(Target_);
    struct stat st;
    if (::stat(Target_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return Fail(EISDIR);
        // A device, pipe or socket is written into, as are the open files
        // that the links in /proc name.
        Into_ = throughProc || !S_ISREG(st.st_mode);
        if (Into_)
            return true;
    }
    RemoveLeftTempFiles(Folder_, FileNameOf(Target_));
    if (!OpenUnnamed() && !OpenNamed())
        return Fail();
    TakeOverOwner();
    return true;
}

// Linux: a file without a name until it is complete, so that a save that
// dies half-way leaves nothing behind.
bool TAtomicFile::OpenUnnamed() {
#if defined(__linux__) && defined(O_TMPFILE)
    if (!UnnamedAllowed || ::access("/proc/self/fd", X_OK) != 0)
        return false;
    const int fd =
        ::open(Folder_.empty() ? "." : Folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    Fd_ = fd;
    Unnamed_ = true;
    return true;
#else
    return false;
#endif
}

bool TAtomicFile::OpenNamed() {
    Fd_ = CreateTempFileAt(AT_FDCWD, Folder_, FileNameOf(Target_), 0666, TempPath_);
    return Fd_ >= 0;
}

// The new file gets the owner, group and permissions of the one it
// replaces. Only an administrator may give a file away; anyone may give it
// a group of their own. The permissions come last: a change of owner clears
// some of them.
void TAtomicFile::TakeOverOwner() {
    struct stat old, now;
    if (::stat(Target_.c_str(), &old) != 0 || !S_ISREG(old.st_mode) || ::fstat(Fd_, &now) != 0)
        return;
    if (old.st_uid != now.st_uid || old.st_gid != now.st_gid) {
        if (::fchown(Fd_, old.st_uid, old.st_gid) != 0 && old.st_gid != now.st_gid)
            (void)::fchown(Fd_, static_cast<uid_t>(-1), old.st_gid);
    }
    (void)::fchmod(Fd_, old.st_mode & 07777);
}

bool TAtomicFile::Write(const char* data, std::size_t size) {
    if (Failed_)
        return false;
    if (Into_) {
        Held_.append(data, size);
        return true;
    }
    if (Fd_ < 0)
        return Fail(EBADF);
    return WriteAll(Fd_, data, size) || Fail();
}

bool TAtomicFile::WriteAt(std::uint64_t at, const char* data, std::size_t size) {
    if (Failed_)
        return false;
    if (Into_) {
        if (at > Held_.size() || size > Held_.size() - at)
            return Fail(EINVAL);
        Held_.replace(static_cast<std::size_t>(at), size, data, size);
        return true;
    }
    if (Fd_ < 0)
        return Fail(EBADF);
    return WriteAll(Fd_, data, size, static_cast<long long>(at)) || Fail();
}

bool TAtomicFile::Finish() {
    if (Failed_)
        return false;
    if (Into_) {
        int fd = STDOUT_FILENO;
        if (Path_ != kStandardStream) {
            fd = ::open(Target_.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
            if (fd < 0)
                return Fail();
        }
        const bool ok = WriteAll(fd, Held_.data(), Held_.size());
        const int error = errno;
        if (fd != STDOUT_FILENO && ::close(fd) != 0 && ok)
            return Fail();
        Held_.clear();
        return ok || Fail(error);
    }
    if (Fd_ < 0)
        return Fail(EBADF);
    if (SyncToDisk && ::fsync(Fd_) != 0)
        return Fail();
    return true;
}

bool TAtomicFile::Replace() {
    if (Failed_)
        return false;
    if (Into_)
        return true;
    if (Fd_ < 0)
        return Fail(EBADF);
    if (!BackupExt_.empty())
        MakeBackup();
    // An unnamed file gets its temporary name only now, so that a kill
    // before leaves nothing behind.
    if (Unnamed_) {
        const std::string self = "/proc/self/fd/" + std::to_string(Fd_);
        for (int attempt = 0; attempt < kTempAttempts && TempPath_.empty(); ++attempt) {
            std::string temp = MakeTempName(Folder_, FileNameOf(Target_));
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
                TempPath_ = std::move(temp);
            else if (errno != EEXIST)
                return Fail();
        }
        if (TempPath_.empty())
            return Fail(EEXIST);
    }
    if (TempPath_.empty())
        return Fail(EBADF);
    if (::rename(TempPath_.c_str(), Target_.c_str()) != 0)
        return Fail();
    TempPath_.clear();
    // The lock goes only once the file has its name.
    ::close(Fd_);
    Fd_ = -1;
    if (SyncToDisk && !SyncFolder(Folder_))
        return Fail();
    return true;
}

// The file now at the target becomes the backup: a second name for it where
// the file system allows, else a copy, made complete under a temporary name
// and then given the backup's name, so that whoever looks at the backup
// finds the earlier backup or the new one. Without a file at the target, an
// earlier backup is removed. Failures cost only the backup.
bool TAtomicFile::MakeBackup() {
    const std::string backup = ReplaceExtension(Target_, BackupExt_);
    struct stat from, to;
    const bool hasTo = ::lstat(backup.c_str(), &to) == 0;
    if (::stat(Target_.c_str(), &from) != 0 || !S_ISREG(from.st_mode)) {
        if (hasTo && !S_ISDIR(to.st_mode))
            ::unlink(backup.c_str());
        return false;
    }
    if (hasTo && from.st_dev == to.st_dev && from.st_ino == to.st_ino)
        return true; // the backup is that file already, or the names are one
    const std::string name = FileNameOf(backup);
    RemoveLeftTempFiles(Folder_, name);
    // The second name is made of the file held open here, under a shared
    // lock, so that another write's clean-up does not take it for a killed
    // write's leftover, nor is it a file that took the target's name since.
    const int held =
        ::open(Target_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (held >= 0)
        (void)::flock(held, LOCK_SH | LOCK_NB);
    const bool ok = MakeBackupFrom(held, backup, name);
    if (held >= 0)
        ::close(held);
    return ok;
}

bool TAtomicFile::MakeBackupFrom(int held, const std::string& backup, const std::string& name) {
    const std::string self = held >= 0 ? "/proc/self/fd/" + std::to_string(held) : std::string();
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        const std::string temp = MakeTempName(Folder_, name);
        const bool linked =
            held >= 0 && ::access("/proc/self/fd", X_OK) == 0
                ? ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0
                : ::link(Target_.c_str(), temp.c_str()) == 0;
        if (!linked) {
            if (errno == EEXIST)
                continue;
            // No second names on this file system: a copy.
            std::string bytes, error;
            if (!ReadWholeFile(Target_, UINT64_MAX, bytes, error))
                return false;
            const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue;
                return false;
            }
            (void)::flock(fd, LOCK_EX | LOCK_NB);
            const bool written =
                WriteAll(fd, bytes.data(), bytes.size()) && (!SyncToDisk || ::fsync(fd) == 0);
            const bool ok = written ? RenameTemp(temp, backup) : (::unlink(temp.c_str()), false);
            ::close(fd);
            return ok;
        }
        return RenameTemp(temp, backup);
    }
    return false;
}

// The same steps as TAtomicFile's, each relative to the folder's descriptor,
// so that no link or renamed folder on the path can send the bytes
// elsewhere.
bool WriteWholeFileAt(int folder, const std::string& name, std::string_view bytes, bool replace,
                      std::string& error, int* errorNumber) {
    auto fail = [&](int e) {
        error = SystemText(e);
        if (errorNumber)
            *errorNumber = e;
        return false;
    };
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return fail(EINVAL);
    RemoveLeftTempFilesAt(folder, name);
    std::string temp;
    const int fd = CreateTempFileAt(folder, std::string(), name, 0600, temp);
    if (fd < 0)
        return fail(errno);
    // The mode asked for is cut by the umask; the user's own and no more.
    const bool written =
        ::fchmod(fd, 0600) == 0 && WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // Renamed while its lock still tells other writers to leave it be.
    const bool named = written && RenameTempAt(folder, temp, name, replace);
    const int e = errno;
    if (!named)
        ::unlinkat(folder, temp.c_str(), 0);
    ::close(fd);
    if (!named)
        return fail(e);
    if (!SyncFolderAt(folder))
        return fail(errno);
    return true;
}

#endif

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
    TAtomicFile out(path);
    const bool ok =
        out.Open() && out.Write(bytes.data(), bytes.size()) && out.Finish() && out.Replace();
    error = out.ErrorText();
    return ok;
}
