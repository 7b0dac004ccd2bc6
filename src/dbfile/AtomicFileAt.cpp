// The writer's way into a folder held open: every step relative to the
// folder's descriptor, so that no link or renamed folder on the path can
// send the bytes elsewhere.

#include "dbfile/AtomicFile.h"

#ifndef _WIN32
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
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
constexpr std::string_view kTempEnd = ".tmp";

std::string TempStart(const std::string& name) {
    return "." + name + ".";
}

bool IsTempOf(const std::string& entry, const std::string& start) {
    return entry.size() > start.size() + kTempEnd.size() &&
           entry.compare(0, start.size(), start) == 0 &&
           entry.compare(entry.size() - kTempEnd.size(), kTempEnd.size(), kTempEnd) == 0;
}

bool WriteAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The temporary files of name that killed writes left: the user's own ones
// that no running write holds (each holds a lock on its own while it lives).
void RemoveLeftTemps(int folder, const std::string& name) {
    const int listFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return;
    }
    const std::string start = TempStart(name);
    while (const dirent* e = ::readdir(dir)) {
        const std::string entry = e->d_name;
        if (!IsTempOf(entry, start))
            continue;
        const int fd =
            ::openat(folder, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folder, entry.c_str(), 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// Gives the finished temporary file its name; without replace, only a name
// that is free.
bool Rename(int folder, const std::string& from, const std::string& to, bool replace) {
    if (replace)
        return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0;
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::syscall(SYS_renameat2, folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A second name that is refused where one exists, then the first goes.
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0)
        return false;
    ::unlinkat(folder, from.c_str(), 0);
    return true;
}
} // namespace

bool WriteWholeFileAt(int folder, const std::string& name, std::string_view bytes, bool replace,
                      std::string& error, int* errorNumber) {
    auto fail = [&](int e) {
        error = std::strerror(e);
        if (errorNumber)
            *errorNumber = e;
        return false;
    };
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return fail(EINVAL);
    RemoveLeftTemps(folder, name);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        char tail[16];
        std::snprintf(tail, sizeof tail, "%08x", QRandomGenerator::global()->generate());
        temp = TempStart(name) + tail + std::string(kTempEnd);
        fd = ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      0600);
        if (fd < 0 && errno != EEXIST)
            return fail(errno);
    }
    if (fd < 0)
        return fail(EEXIST);
    ::flock(fd, LOCK_EX | LOCK_NB);
    // The mode asked for is cut by the umask; the user's own and no more.
    const bool written = ::fchmod(fd, 0600) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // Renamed while its lock still tells other writers to leave it be.
    const bool named = written && Rename(folder, temp, name, replace);
    const int e = errno;
    if (!named)
        ::unlinkat(folder, temp.c_str(), 0);
    ::close(fd);
    if (!named)
        return fail(e);
    if (::fsync(folder) != 0 && errno != EINVAL && errno != EBADF)
        return fail(errno);
    return true;
}
#endif
