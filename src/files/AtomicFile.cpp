#include "files/AtomicFile.h"
#include "files/InputFile.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "files/FileChecks.h"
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

#include "files/AtomicFileParts.h"

using namespace atomicfile;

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

void TAtomicFile::SetPipeWaitForTesting(int milliseconds) {
    PipeWaitMs = milliseconds;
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

bool TAtomicFile::Refuse(std::string why) {
    Refusal_ = std::move(why);
    return Fail(EPERM);
}

void TAtomicFile::Discard() {
    if (Fd_ >= 0)
        ::close(Fd_);
    Fd_ = -1;
    if (!TempPath_.empty()) {
        ::unlinkat(FolderFd_, TempPath_.c_str(), 0);
        TempPath_.clear();
    }
    if (FolderFd_ >= 0)
        ::close(FolderFd_);
    FolderFd_ = -1;
    Held_.clear();
}

// Walks the path one level at a time, each opened without following a
// link, so that what was looked at is what is used; a link is followed by
// its text, where the rule of sticky shared folders allows it. Found: the
// target's folder is open and the target's name known (it may not exist).
TAtomicFile::TWalk TAtomicFile::Walk() {
    std::vector<std::string> rest = PathLevels(Path_);
    std::reverse(rest.begin(), rest.end()); // the next level at the back
    const bool absolute = !Path_.empty() && Path_.front() == '/';
    int fd = ::open(absolute ? "/" : ".", kLookOnly | O_DIRECTORY | O_CLOEXEC);
    std::string at = absolute ? "/" : "";
    auto fail = [&](int error) {
        if (fd >= 0)
            ::close(fd);
        Fail(error);
        return TWalk::Failed;
    };
    if (fd < 0)
        return fail(errno);
    if (rest.empty())
        return fail(Path_.empty() ? ENOENT : EISDIR);
    int hops = 0;
    std::string name;
    while (!rest.empty()) {
        std::string level = std::move(rest.back());
        rest.pop_back();
        const bool last = rest.empty();
        if (level == ".") {
            if (last)
                return fail(EISDIR);
            continue;
        }
        const std::string here = JoinPath(at, level);
        const int next = ::openat(fd, level.c_str(), kLookOnly | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            if (errno == ENOENT && last) {
                name = std::move(level); // a new file
                break;
            }
            return fail(errno);
        }
        struct stat st, folder;
        if (::fstat(next, &st) != 0 || ::fstat(fd, &folder) != 0) {
            const int error = errno;
            ::close(next);
            return fail(error);
        }
        if (S_ISLNK(st.st_mode)) {
            std::string text;
            const bool read = LinkText(next, fd, level, text);
            const int error = errno;
            ::close(next);
            if (++hops > kMaxLinks)
                return fail(ELOOP);
            if (!MayFollowLink(st, folder)) {
                ::close(fd);
                std::string why = "a link of another user in a shared folder";
                if (here != Path_)
                    why += " (" + here + ")";
                Refuse(why + "; not followed");
                return TWalk::Refused;
            }
            if (!read)
                return fail(error);
            if (text.empty())
                return fail(ENOENT);
            // The open files that /proc shows are links only the system
            // can follow: from there, the path is the system's to walk.
            if (text.rfind("/proc/", 0) == 0 || here.rfind("/proc/", 0) == 0) {
                std::string through = here.rfind("/proc/", 0) == 0 ? here : text;
                for (auto it = rest.rbegin(); it != rest.rend(); ++it)
                    through = JoinPath(through, *it);
                ::close(fd);
                Target_ = std::move(through);
                return TWalk::ThroughProc;
            }
            const std::vector<std::string> more = PathLevels(text);
            rest.insert(rest.end(), more.rbegin(), more.rend());
            if (text.front() == '/') {
                ::close(fd);
                fd = ::open("/", kLookOnly | O_DIRECTORY | O_CLOEXEC);
                at = "/";
                if (fd < 0)
                    return fail(errno);
            }
            if (rest.empty()) // a link to "/"
                return fail(EISDIR);
            continue;
        }
        if (last) {
            ::close(next);
            name = std::move(level);
            break;
        }
        if (!S_ISDIR(st.st_mode)) {
            ::close(next);
            return fail(ENOTDIR);
        }
        ::close(fd);
        fd = next;
        at = here;
    }
    if (name == "..") {
        ::close(fd);
        Fail(EISDIR);
        return TWalk::Failed;
    }
    FolderFd_ = fd;
    Name_ = std::move(name);
    Folder_ = at;
    Target_ = JoinPath(at, Name_);
    return TWalk::Found;
}

bool TAtomicFile::Open() {
    Discard();
    Failed_ = false;
    Error_.clear();
    Refusal_.clear();
    BackupLost_.clear();
    Into_ = false;
    Unnamed_ = false;
    ReadOnly_ = false;
    HasFormer_ = false;
    if (Path_ == kStandardStream) {
        Into_ = true;
        Target_ = Path_;
        return true;
    }
    switch (Walk()) {
    case TWalk::Refused:
    case TWalk::Failed:
        return false;
    case TWalk::ThroughProc:
        // Written into by the system's own path, when complete.
        Into_ = true;
        return true;
    case TWalk::Found:
        break;
    }
    struct stat st, folder;
    if (::fstat(FolderFd_, &folder) != 0)
        return Fail();
    if (::fstatat(FolderFd_, Name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode))
            return Fail(EISDIR);
        if (S_ISLNK(st.st_mode)) // put there since the walk
            return Fail(EAGAIN);
        if (GuardsEntries(folder) && OfAnotherUser(st, folder))
            return Refuse(FileKindText(st) + " of another user in a shared folder; " +
                          (S_ISREG(st.st_mode) ? "not replaced" : "not written into"));
        if (!S_ISREG(st.st_mode))
            return OpenInto(st);
        if (!AllowReadOnly_ && IsReadOnly(FolderFd_, Name_, st)) {
            ReadOnly_ = true;
            return Refuse("is read-only");
        }
        HasFormer_ = true;
        FormerUid_ = st.st_uid;
        FormerGid_ = st.st_gid;
        FormerMode_ = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return Fail();
    }
    RemoveLeftTempFilesAt(FolderFd_, Name_);
    if (!OpenUnnamed() && !OpenNamed())
        return Fail();
    TakeOverOwner();
    return true;
}

// A device or named pipe is written into. A pipe that no program reads yet
// is waited for a while, never for ever.
bool TAtomicFile::OpenInto(const struct stat& st) {
    if (S_ISSOCK(st.st_mode))
        return Fail(ENXIO);
    Into_ = true;
    const int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int waited = 0;
    int fd;
    while ((fd = ::openat(FolderFd_, Name_.c_str(), flags)) < 0 && errno == ENXIO &&
           S_ISFIFO(st.st_mode) && waited < PipeWaitMs) {
        const int step = std::min(50, PipeWaitMs - waited);
        ::usleep(static_cast<useconds_t>(step) * 1000);
        waited += step;
    }
    if (fd < 0) {
        if (errno == ENXIO && S_ISFIFO(st.st_mode))
            return Refuse("no program reads from the named pipe (waited " + Seconds(PipeWaitMs) +
                          "); nothing was written");
        return Fail();
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !SameInode(opened, st)) {
        ::close(fd);
        return Fail(EAGAIN);
    }
    // Written as any other writer writes to it: waiting while it is full.
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    Fd_ = fd;
    return true;
}

// Linux: a file without a name until it is complete, so that a save that
// dies half-way leaves nothing behind.
bool TAtomicFile::OpenUnnamed() {
#if defined(__linux__) && defined(O_TMPFILE)
    if (!UnnamedAllowed || ::access("/proc/self/fd", X_OK) != 0)
        return false;
    const int fd = ::openat(FolderFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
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
    Fd_ = CreateTempFileAt(FolderFd_, std::string(), Name_, 0666, TempPath_);
    return Fd_ >= 0;
}

// A file of the user's own keeps its group and permissions. Another user's
// gets the permissions a new file gets (the umask's), no wider than its
// own: they were that user's choice, not this one's. An administrator gives
// it back to its owner (only an administrator may give a file away), anyone
// the group, where they belong to it. The permissions come last: a change
// of owner clears some of them.
void TAtomicFile::TakeOverOwner() {
    struct stat now;
    if (!HasFormer_ || ::fstat(Fd_, &now) != 0)
        return;
    const bool own = FormerUid_ == now.st_uid;
    if (FormerUid_ != now.st_uid || FormerGid_ != now.st_gid) {
        if (::fchown(Fd_, FormerUid_, FormerGid_) != 0 && FormerGid_ != now.st_gid)
            (void)::fchown(Fd_, static_cast<uid_t>(-1), FormerGid_);
    }
    const mode_t mode = own ? FormerMode_ & 0777 : (now.st_mode & 0777) & FormerMode_;
    (void)::fchmod(Fd_, mode);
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
        int fd = Fd_ >= 0 ? Fd_ : STDOUT_FILENO;
        if (Fd_ < 0 && Path_ != kStandardStream) {
            fd = ::open(Target_.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
            if (fd < 0)
                return Fail();
        }
        const bool ok = WriteAll(fd, Held_.data(), Held_.size());
        const int error = errno;
        if (fd == Fd_)
            Fd_ = -1;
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
            std::string temp = MakeTempName(std::string(), Name_);
            if (::linkat(AT_FDCWD, self.c_str(), FolderFd_, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
                TempPath_ = std::move(temp);
            else if (errno != EEXIST)
                return Fail();
        }
        if (TempPath_.empty())
            return Fail(EEXIST);
    }
    if (TempPath_.empty())
        return Fail(EBADF);
    // Whatever took the name since the walk (a link, a pipe) is replaced,
    // never written through.
    if (::renameat(FolderFd_, TempPath_.c_str(), FolderFd_, Name_.c_str()) != 0)
        return Fail();
    TempPath_.clear();
    // The lock goes only once the file has its name.
    ::close(Fd_);
    Fd_ = -1;
    if (SyncToDisk && !SyncFolderOf(FolderFd_))
        return Fail();
    return true;
}

bool TAtomicFile::LoseBackup(std::string why) {
    BackupLost_ = std::move(why);
    return false;
}

// The file now at the target becomes the backup: a second name for it where
// the file system allows, else a copy, made complete under a temporary name
// and then given the backup's name, so that whoever looks at the backup
// finds the earlier backup or the new one. Without a file at the target, an
// earlier backup is removed. Failures cost only the backup, and are told.
void TAtomicFile::MakeBackup() {
    BackupName_ = ReplaceExtension(Name_, BackupExt_);
    struct stat folder, from, to;
    if (::fstat(FolderFd_, &folder) != 0) {
        LoseBackup(SystemText(errno));
        return;
    }
    const bool hasTo = ::fstatat(FolderFd_, BackupName_.c_str(), &to, AT_SYMLINK_NOFOLLOW) == 0;
    // Another user's entry in a shared folder is theirs, whatever its name.
    const bool theirs = hasTo && GuardsEntries(folder) && OfAnotherUser(to, folder);
    if (::fstatat(FolderFd_, Name_.c_str(), &from, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(from.st_mode)) {
        if (hasTo && !S_ISDIR(to.st_mode) && !theirs)
            ::unlinkat(FolderFd_, BackupName_.c_str(), 0);
        return;
    }
    if (hasTo && SameInode(from, to))
        return; // the backup is that file already, or the names are one
    if (hasTo && S_ISDIR(to.st_mode)) {
        LoseBackup("a folder has that name");
        return;
    }
    if (theirs) {
        LoseBackup(FileKindText(to) + " of another user in a shared folder has that name");
        return;
    }
    RemoveLeftTempFilesAt(FolderFd_, BackupName_);
    // The second name is made of the file held open here, under a shared
    // lock, so that another write's clean-up does not take it for a killed
    // write's leftover, nor is it a file that took the target's name since.
    int held = ::openat(FolderFd_, Name_.c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (held < 0)
        held = ::openat(FolderFd_, Name_.c_str(), kLookOnly | O_NOFOLLOW | O_CLOEXEC);
    struct stat opened;
    if (held < 0 || ::fstat(held, &opened) != 0 || !SameInode(opened, from)) {
        LoseBackup(SystemText(held < 0 ? errno : EAGAIN));
        if (held >= 0)
            ::close(held);
        return;
    }
    (void)::flock(held, LOCK_SH | LOCK_NB);
    MakeBackupFrom(held, from);
    ::close(held);
}

bool TAtomicFile::MakeBackupFrom(int held, const struct stat& former) {
    const std::string self = "/proc/self/fd/" + std::to_string(held);
    const bool viaProc = ::access("/proc/self/fd", X_OK) == 0;
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        const std::string temp = MakeTempName(std::string(), BackupName_);
        const bool linked =
            viaProc
                ? ::linkat(AT_FDCWD, self.c_str(), FolderFd_, temp.c_str(), AT_SYMLINK_FOLLOW) == 0
                : ::linkat(FolderFd_, Name_.c_str(), FolderFd_, temp.c_str(), 0) == 0;
        if (linked)
            return RenameOverAt(FolderFd_, temp, BackupName_) || LoseBackup(SystemText(errno));
        if (errno == EEXIST)
            continue;
        // No second names on this file system (or none for another user's
        // file): a copy, the user's own, no more open than the former file.
        std::string bytes;
        char buf[65536];
        for (off_t off = 0;;) {
            const ssize_t n = ::pread(held, buf, sizeof buf, off);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return LoseBackup(SystemText(errno));
            if (n == 0)
                break;
            bytes.append(buf, static_cast<std::size_t>(n));
            off += n;
        }
        const int fd = ::openat(FolderFd_, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                0666 & former.st_mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return LoseBackup(SystemText(errno));
        }
        (void)::flock(fd, LOCK_EX | LOCK_NB);
        const bool written =
            WriteAll(fd, bytes.data(), bytes.size()) && (!SyncToDisk || ::fsync(fd) == 0);
        const int error = errno;
        const bool ok = written && RenameOverAt(FolderFd_, temp, BackupName_);
        const int renameError = errno;
        if (!ok)
            ::unlinkat(FolderFd_, temp.c_str(), 0);
        ::close(fd);
        return ok || LoseBackup(SystemText(written ? renameError : error));
    }
    return LoseBackup(SystemText(EEXIST));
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
    error = out.Refusal().empty() ? out.ErrorText() : out.Refusal();
    return ok;
}
