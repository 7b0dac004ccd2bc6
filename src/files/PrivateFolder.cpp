#include "files/PrivateFolder.h"

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/AtomicFile.h"
#include "files/FileChecks.h"
#include "files/InputFile.h"
#include "files/PathNames.h"

namespace {
// The levels that are the program's own: "Velmo-PC/recovery". Those above
// are the user's choice (the state folder) and may be links.
constexpr int kOwnLevels = 2;

std::vector<std::string> Levels(const std::string& path) {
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

std::string Join(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool IsOwnFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// The folders above: made 0700 where missing, as the state folder's
// convention asks, and opened as they are.
int OpenBase(const std::string& base, std::string& error) {
    const bool absolute = !base.empty() && base.front() == '/';
    std::string at = absolute ? "/" : "";
    for (const std::string& level : Levels(base)) {
        at = Join(at, level);
        if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST)
            break; // open says why, if it matters
    }
    const int fd = ::open(base.empty() ? "." : base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        error = std::strerror(errno);
    return fd;
}

// Appends what is left of fd to bytes; false, with the system's words in
// error, on a failed read or more than limit bytes in all.
bool ReadToEnd(int fd, std::uint64_t limit, std::string& bytes, std::string& error) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0)
                error = std::strerror(errno);
            return n == 0;
        }
        bytes.append(buf, static_cast<std::size_t>(n));
        if (bytes.size() > limit) {
            error = std::strerror(EFBIG);
            return false;
        }
    }
}
} // namespace

TPrivateFolder::TPrivateFolder(std::string path, std::string base)
    : Path_(std::move(path)), Base_(std::move(base)) {
    while (Path_.size() > 1 && Path_.back() == '/')
        Path_.pop_back();
    if (Base_.empty()) {
        // Without a base of its own: the folder's last levels are the program's.
        Base_ = Path_;
        for (int i = 0; i < kOwnLevels; ++i) {
            const std::size_t slash = Base_.rfind('/');
            Base_ = slash == std::string::npos ? std::string() : Base_.substr(0, slash);
        }
        if (Base_.empty() && !Path_.empty() && Path_.front() == '/')
            Base_ = "/";
    }
}

TPrivateFolder::~TPrivateFolder() {
    if (Fd_ >= 0)
        ::close(Fd_);
}

std::string TPrivateFolder::PathOf(const std::string& name) const {
    return Join(Path_, name);
}

bool TPrivateFolder::IsOpen() const {
    return Fd_ >= 0;
}

bool TPrivateFolder::Open() {
    if (Fd_ >= 0)
        ::close(Fd_);
    Fd_ = -1;
    Refusal_.clear();
    Error_.clear();
    if (Path_.compare(0, Base_.size(), Base_) != 0) {
        Error_ = std::strerror(EINVAL);
        return false;
    }
    int fd = OpenBase(Base_, Error_);
    if (fd < 0)
        return false;
    std::string at = Base_;
    for (const std::string& level : Levels(Path_.substr(Base_.size()))) {
        at = Join(at, level);
        if (::mkdirat(fd, level.c_str(), 0700) != 0 && errno != EEXIST) {
            Error_ = std::strerror(errno);
            ::close(fd);
            return false;
        }
        const int next =
            ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int openError = errno;
        struct stat st {};
        const bool seen = next >= 0 ? ::fstat(next, &st) == 0
                                    : ::fstatat(fd, level.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        ::close(fd);
        fd = next;
        if (seen && S_ISLNK(st.st_mode))
            Refusal_ = at + " is a link";
        else if (seen && !S_ISDIR(st.st_mode))
            Refusal_ = at + " is not a folder";
        else if (next < 0)
            Error_ = std::strerror(openError);
        else if (st.st_uid != ::geteuid())
            Refusal_ = at + " belongs to another user";
        else if ((st.st_mode & 077) != 0 &&
                 (::fchmod(fd, 0700) != 0 || ::fstat(fd, &st) != 0 || (st.st_mode & 022) != 0))
            Refusal_ = at + " can be changed by other users";
        if (!Refusal_.empty() || !Error_.empty()) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
    }
    Fd_ = fd;
    return true;
}

std::vector<TPrivateFolder::TEntry> TPrivateFolder::OwnFiles(bool hidden) const {
    std::vector<TEntry> out;
    if (Fd_ < 0)
        return out;
    const int listFd = ::openat(Fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return out;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || (!hidden && name.front() == '.'))
            continue;
        struct stat st;
        if (::fstatat(Fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !IsOwnFile(st))
            continue;
        out.push_back(
            {name, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
    }
    ::closedir(dir);
    return out;
}

bool TPrivateFolder::Read(const std::string& name, std::uint64_t limit, std::string& bytes,
                          std::string& error) const {
    bytes.clear();
    const int fd =
        Fd_ < 0 ? -1 : ::openat(Fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(Fd_ < 0 ? EBADF : errno);
        return false;
    }
    struct stat st;
    bool ok =
        ::fstat(fd, &st) == 0 && IsOwnFile(st) && static_cast<std::uint64_t>(st.st_size) <= limit;
    if (!ok)
        error = std::strerror(EPERM);
    else
        ok = ReadToEnd(fd, limit, bytes, error);
    ::close(fd);
    return ok;
}

bool TPrivateFolder::Write(const std::string& name, const std::string& bytes, bool replace,
                           std::string& error, bool* exists) {
    if (exists)
        *exists = false;
    if (Fd_ < 0 && Refusal_.empty())
        Open();
    if (Fd_ < 0) {
        error = !Refusal_.empty() ? Refusal_ : Error_;
        return false;
    }
    int e = 0;
    if (WriteWholeFileAt(Fd_, name, bytes, replace, error, &e))
        return true;
    // The folder was removed under us: made again, once, as at the start.
    if (e == ENOENT && Open() && WriteWholeFileAt(Fd_, name, bytes, replace, error, &e))
        return true;
    if (!Refusal_.empty())
        error = Refusal_;
    if (exists)
        *exists = e == EEXIST;
    return false;
}

bool TPrivateFolder::Rename(const std::string& from, const std::string& to) {
    struct stat st;
    if (Fd_ < 0 || ::fstatat(Fd_, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !IsOwnFile(st))
        return false;
    return RenameNoReplaceAt(Fd_, from, to);
}

bool TPrivateFolder::Remove(const std::string& name) {
    struct stat st;
    if (Fd_ < 0 || ::fstatat(Fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !IsOwnFile(st))
        return false;
    return ::unlinkat(Fd_, name.c_str(), 0) == 0;
}

bool TPrivateFolder::Exists(const std::string& name) const {
    struct stat st;
    return Fd_ >= 0 && ::fstatat(Fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// As careful programs check their own files: only a regular file, the
// user's own, that no one else may change, is taken; it is opened without
// waiting and without following a link, and must be the file looked at.
bool ReadStateFile(const std::string& path, std::uint64_t limit, std::string& bytes,
                   std::string& why) {
    bytes.clear();
    why.clear();
    const std::string folder = FolderOf(path);
    const std::string name = FileNameOf(path);
    const int at =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return true; // nothing there to read
        why = std::strerror(errno);
        return false;
    }
    struct stat st;
    if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        ::close(at);
        if (error == ENOENT)
            return true;
        why = std::strerror(error);
        return false;
    }
    if (!S_ISREG(st.st_mode))
        why = "it is " + FileKindText(st) + ", not a regular file";
    else if (st.st_uid != ::geteuid())
        why = "it belongs to another user";
    else if ((st.st_mode & 022) != 0)
        why = "other users may change it";
    else if (static_cast<std::uint64_t>(st.st_size) > limit)
        why = std::strerror(EFBIG);
    const int fd = why.empty() ? ::openat(at, name.c_str(),
                                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
                               : -1;
    ::close(at);
    if (!why.empty())
        return false;
    struct stat opened;
    bool ok = fd >= 0 && ::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev &&
              opened.st_ino == st.st_ino;
    if (!ok)
        why = std::strerror(fd < 0 ? errno : EAGAIN);
    else
        ok = ReadToEnd(fd, limit, bytes, why);
    if (fd >= 0)
        ::close(fd);
    if (!ok)
        bytes.clear();
    return ok;
}
#else
// Windows: the folder lies in the user's local application data, which the
// system keeps for the user alone; it is worked on by path.
#include <chrono>
#include <filesystem>
#include <system_error>

#include "files/AnsiText.h"
#include "files/AtomicFile.h"
#include "files/InputFile.h"
#include "files/PathNames.h"

namespace fs = std::filesystem;

TPrivateFolder::TPrivateFolder(std::string path, std::string base)
    : Path_(std::move(path)), Base_(std::move(base)) {}

TPrivateFolder::~TPrivateFolder() = default;

std::string TPrivateFolder::PathOf(const std::string& name) const {
    return Path_.empty() || Path_.back() == '/' || Path_.back() == '\\' ? Path_ + name
                                                                        : Path_ + "/" + name;
}

bool TPrivateFolder::IsOpen() const {
    return Fd_ >= 0;
}

bool TPrivateFolder::Open() {
    Error_.clear();
    std::error_code ec;
    fs::create_directories(ToFsPath(Path_), ec);
    if (!fs::is_directory(ToFsPath(Path_), ec)) {
        Error_ = ec ? ec.message() : std::string("Not a folder");
        Fd_ = -1;
        return false;
    }
    Fd_ = 0;
    return true;
}

std::vector<TPrivateFolder::TEntry> TPrivateFolder::OwnFiles(bool hidden) const {
    std::vector<TEntry> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(ToFsPath(Path_), ec)) {
        const std::string name =
            QStringToPath(QString::fromStdWString(e.path().filename().wstring()));
        if ((!hidden && name.front() == '.') || !e.is_regular_file(ec) || e.is_symlink(ec))
            continue;
        const auto t = e.last_write_time(ec);
        out.push_back(
            {name, static_cast<std::int64_t>(
                       std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch())
                           .count())});
    }
    return out;
}

bool TPrivateFolder::Read(const std::string& name, std::uint64_t limit, std::string& bytes,
                          std::string& error) const {
    return ReadWholeFile(PathOf(name), limit, bytes, error);
}

bool TPrivateFolder::Write(const std::string& name, const std::string& bytes, bool replace,
                           std::string& error, bool* exists) {
    if (exists)
        *exists = false;
    if (Fd_ < 0 && !Open()) {
        error = Error_;
        return false;
    }
    if (!replace && Exists(name)) {
        if (exists)
            *exists = true;
        error = "File exists";
        return false;
    }
    if (WriteWholeFile(PathOf(name), bytes, error))
        return true;
    // The folder was removed under us: made again, once.
    return Open() && WriteWholeFile(PathOf(name), bytes, error);
}

bool TPrivateFolder::Rename(const std::string& from, const std::string& to) {
    if (Exists(to))
        return false;
    std::error_code ec;
    fs::rename(ToFsPath(PathOf(from)), ToFsPath(PathOf(to)), ec);
    return !ec;
}

bool TPrivateFolder::Remove(const std::string& name) {
    std::error_code ec;
    return fs::remove(ToFsPath(PathOf(name)), ec);
}

bool TPrivateFolder::Exists(const std::string& name) const {
    std::error_code ec;
    return fs::exists(fs::symlink_status(ToFsPath(PathOf(name)), ec));
}

bool ReadStateFile(const std::string& path, std::uint64_t limit, std::string& bytes,
                   std::string& why) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(ToFsPath(path), ec)))
        return true;
    return ReadWholeFile(path, limit, bytes, why, true);
}
#endif

bool WriteStateFile(const std::string& path, const std::string& bytes, std::string& error) {
    std::string folder = FolderOf(path);
    if (folder.empty())
        folder = ".";
    TPrivateFolder at(folder, folder);
    return at.Write(FileNameOf(path), bytes, true, error);
}
