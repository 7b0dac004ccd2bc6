#include "files/AtomicFileParts.h"

#include "files/AtomicFile.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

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

namespace atomicfile {
bool UnnamedAllowed = true;
bool SyncToDisk = true;

std::string SystemText(int error) {
    return std::strerror(error);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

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
bool WriteAll(int fd, const char* data, std::size_t size, long long off) {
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

// Some file systems cannot bring a folder to the disk, and some systems
// refuse it on a folder opened for reading.
bool SyncFolderAt(int folder) {
    return ::fsync(folder) == 0 || errno == EINVAL || errno == EBADF;
}

// The folder at may be open only to be looked at, which cannot be synced.
bool SyncFolderOf(int at) {
    const int fd = ::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
        if (::fstat(fd, &opened) == 0 && SameInode(opened, named) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(at, entry, &again, AT_SYMLINK_NOFOLLOW) == 0 && SameInode(again, opened))
            ::unlinkat(at, entry, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// Whether path (not followed, relative to the folder at) names the file
// that file describes.
bool NamesFileAt(int at, const std::string& path, const struct stat& file) {
    struct stat st;
    return ::fstatat(at, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && SameInode(st, file);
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

// Gives the temporary file temp the name to in the folder at. Where to
// already names the same file (another write made the same backup a moment
// before), rename does nothing and leaves both names: the temporary one goes
// then too.
bool RenameOverAt(int at, const std::string& temp, const std::string& to) {
    struct stat made;
    const bool known = ::fstatat(at, temp.c_str(), &made, AT_SYMLINK_NOFOLLOW) == 0;
    const bool ok = ::renameat(at, temp.c_str(), at, to.c_str()) == 0;
    const int error = errno;
    if (!ok || (known && NamesFileAt(at, temp, made)))
        ::unlinkat(at, temp.c_str(), 0);
    errno = error;
    return ok;
}

// Gives the finished temporary file from its name to in the folder at;
// without replace, only a name that is free.
bool RenameTempAt(int at, const std::string& from, const std::string& to, bool replace) {
    if (replace)
        return ::renameat(at, from.c_str(), at, to.c_str()) == 0;
    return RenameNoReplaceAt(at, from, to);
}

// A sticky folder that others may write to, where the system guards what
// one user leaves for another: links where anyone may write (as the system
// does), named pipes, devices and files also where a group may.
bool GuardsLinks(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
}

bool GuardsEntries(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) && (folder.st_mode & (S_IWOTH | S_IWGRP));
}

// Neither the user's own nor the folder owner's.
bool OfAnotherUser(const struct stat& entry, const struct stat& folder) {
    return entry.st_uid != ::geteuid() && entry.st_uid != folder.st_uid;
}

bool SameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::vector<std::string> PathLevels(const std::string& path) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        if (end > at)
            out.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// A level is looked at, not opened for reading: passing through a folder
// needs no more than the right to search it.

// The text of the link open as fd (named name in the folder at).
bool LinkText(int fd, int at, const std::string& name, std::string& text) {
    text.assign(256, '\0');
    for (;;) {
#ifdef O_PATH
        (void)at;
        (void)name;
        const ssize_t n = ::readlinkat(fd, "", text.data(), text.size());
#else
        (void)fd;
        const ssize_t n = ::readlinkat(at, name.c_str(), text.data(), text.size());
#endif
        if (n < 0)
            return false;
        if (static_cast<std::size_t>(n) < text.size()) {
            text.resize(static_cast<std::size_t>(n));
            return true;
        }
        text.resize(2 * text.size());
    }
}

int PipeWaitMs = 10000;

std::string Seconds(int milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, milliseconds % 1000 ? "%.1f s" : "%.0f s",
                  milliseconds / 1000.0);
    return text;
}

// Whether the user may not write to the file: an administrator may write to
// any, so for one only a file that no one may write to counts.
bool IsReadOnly(int at, const std::string& name, const struct stat& st) {
    if (::geteuid() == 0)
        return (st.st_mode & 0222) == 0;
    return ::faccessat(at, name.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}
} // namespace atomicfile
#endif
