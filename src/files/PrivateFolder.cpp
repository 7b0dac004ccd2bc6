/*
 * Keeps the program's state files in a folder, with one implementation for POSIX and one for
 * Windows. On POSIX, Open walks down from the base one level at a time and keeps the last
 * descriptor in Fd_; the methods that list, read, write, rename and remove then work relative to
 * it. On Windows they work by path, and Fd_ merely marks whether Open succeeded. Write opens the
 * folder itself when needed, while the other methods do not. The state file functions at the end
 * serve single files given by path.
 */
#include "files/PrivateFolder.h"

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/AtomicFile.h"
#include "files/AtomicFileParts.h"
#include "files/FileChecks.h"
#include "files/InputFile.h"
#include "files/PathNames.h"

namespace {
// The levels that are the program's own: "Velmo-PC/recovery". Those above
// are the user's choice (the state folder) and may be links.
constexpr int kOwnLevels = 2;

// The callers fill st without following links, so a link fails the S_ISREG test even when it leads
// to a file of the user's.
bool IsOwnFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// The folders above: made 0700 where missing, as the state folder's
// convention asks, and opened as they are.
int OpenBase(const std::string& base, std::string& error) {
    // An absolute base is built up from "/", a relative one from the current folder: "/a/b" makes
    // "/a", then "/a/b".
    const bool absolute = !base.empty() && base.front() == '/';
    std::string at = absolute ? "/" : "";
    for (const std::string& level : atomicfile::PathLevels(base)) {
        at = atomicfile::JoinPath(at, level);
        if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST)
            break; // open says why, if it matters
    }
    // An empty base means the current folder. Links are followed here, unlike in the levels below
    // the base. The caller owns the descriptor.
    const int fd = ::open(base.empty() ? "." : base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        error = std::strerror(errno);
    return fd;
}
} // namespace

TPrivateFolder::TPrivateFolder(std::string path, std::string base)
    : Path_(std::move(path)), Base_(std::move(base)) {
    // A closing slash would make the first cut below remove an empty name instead of a level. "/"
    // itself stays.
    while (Path_.size() > 1 && Path_.back() == '/')
        Path_.pop_back();
    if (Base_.empty()) {
        // Without a base of its own: the folder's last levels are the program's.
        Base_ = Path_;
        // "/s/Velmo-PC/recovery" becomes "/s/Velmo-PC", then "/s". The relative
        // "Velmo-PC/recovery" ends as "", which OpenBase takes as the current folder.
        for (int i = 0; i < kOwnLevels; ++i) {
            const std::size_t slash = Base_.rfind('/');
            Base_ = slash == std::string::npos ? std::string() : Base_.substr(0, slash);
        }
        // "/a/b" is cut down to "" as well, but its levels must be walked from the root.
        if (Base_.empty() && !Path_.empty() && Path_.front() == '/')
            Base_ = "/";
    }
}

TPrivateFolder::~TPrivateFolder() {
    if (Fd_ >= 0)
        ::close(Fd_);
}

std::string TPrivateFolder::PathOf(const std::string& name) const {
    return atomicfile::JoinPath(Path_, name);
}

bool TPrivateFolder::IsOpen() const {
    return Fd_ >= 0;
}

bool TPrivateFolder::Open() {
    // Opening again starts afresh: Write relies on this when the folder has vanished and the old
    // descriptor leads nowhere useful.
    if (Fd_ >= 0)
        ::close(Fd_);
    Fd_ = -1;
    Refusal_.clear();
    Error_.clear();
    // The levels to walk are what follows Base_ in Path_, so Base_ must be its beginning; this
    // also keeps the substr below in range.
    if (Path_.compare(0, Base_.size(), Base_) != 0) {
        Error_ = std::strerror(EINVAL);
        return false;
    }
    int fd = OpenBase(Base_, Error_);
    if (fd < 0)
        return false;
    std::string at = Base_;
    // Each level is made and opened relative to the descriptor of the one above, so a level
    // already checked is not looked up by name again. If Path_ equals Base_, there are no levels
    // and the base's descriptor is kept as it is.
    for (const std::string& level : atomicfile::PathLevels(Path_.substr(Base_.size()))) {
        at = atomicfile::JoinPath(at, level);
        // EEXIST is the usual case; what stands at the name is judged after the open.
        if (::mkdirat(fd, level.c_str(), 0700) != 0 && errno != EEXIST) {
            Error_ = std::strerror(errno);
            ::close(fd);
            return false;
        }
        const int next =
            ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Saved now, since the stat calls below may overwrite errno.
        const int openError = errno;
        struct stat st {};
        // An opened level is asked through its descriptor, so the checks concern the very folder
        // that will be used. If the open failed, the name is looked at without following it, to
        // learn whether a link or another kind of file was the reason.
        const bool seen = next >= 0 ? ::fstat(next, &st) == 0
                                    : ::fstatat(fd, level.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        ::close(fd);
        // The level above is no longer needed. From here fd may be -1, which the tests below and
        // the clean-up allow for.
        fd = next;
        // The kind of file comes first, because a link or a plain file also makes the open fail
        // and "is a link" says more than the system's words. Owner and mode are looked at once the
        // level is open. A folder with bits for others is narrowed and asked again: 0755 has 055
        // in the mask 077, becomes 0700 and passes. It is refused when the change fails or others
        // can still write.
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
        // Fd_ is still -1 here, so a failed walk leaves the object closed.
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
    // fdopendir takes over the descriptor it is given and closedir closes it, so Fd_ itself must
    // not be handed over. A fresh open also starts at the first entry, where a duplicate would
    // share its position.
    const int listFd = ::openat(Fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir) {
        // When fdopendir fails, the descriptor is still ours to close.
        if (listFd >= 0)
            ::close(listFd);
        return out;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || (!hidden && name.front() == '.'))
            continue;
        struct stat st;
        // A file that vanished since readdir named it is skipped too.
        if (::fstatat(Fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !IsOwnFile(st))
            continue;
        // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
        out.push_back(
            {name, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
    }
    ::closedir(dir);
    return out;
}

bool TPrivateFolder::Read(const std::string& name, std::uint64_t limit, std::string& bytes,
                          std::string& error) const {
    bytes.clear();
    if (Fd_ < 0) {
        error = std::strerror(EBADF);
        return false;
    }
    const TOwnFileRead read = ReadOwnFileAt(Fd_, name, {limit}, bytes);
    switch (read.Verdict) {
    case TOwnFileRead::Read:
        return true;
    case TOwnFileRead::Missing:
    case TOwnFileRead::Failed:
        error = std::strerror(read.Error);
        break;
    case TOwnFileRead::NotRegular:
        // What an open that follows no link says of one.
        error = std::strerror(S_ISLNK(read.Seen.st_mode) ? ELOOP : EPERM);
        break;
    default:
        error = std::strerror(EPERM);
    }
    return false;
}

bool TPrivateFolder::Write(const std::string& name, const std::string& bytes, bool replace,
                           std::string& error, bool* exists) {
    if (exists)
        *exists = false;
    // A refused folder is not tried again until the caller calls Open itself; a folder not yet
    // opened, or one that met a system error, is.
    if (Fd_ < 0 && Refusal_.empty())
        Open();
    if (Fd_ < 0) {
        error = !Refusal_.empty() ? Refusal_ : Error_;
        return false;
    }
    int e = 0;
    // The error number in e decides what follows: ENOENT leads to one new Open and a second try,
    // EEXIST to the exists flag.
    if (WriteWholeFileAt(Fd_, name, bytes, replace, error, &e))
        return true;
    // The folder was removed under us: made again, once, as at the start.
    if (e == ENOENT && Open() && WriteWholeFileAt(Fd_, name, bytes, replace, error, &e))
        return true;
    // The second Open may have refused a level; its words then replace those of the first try.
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
    // Whether the new name is free is left to this call, rather than tested beforehand.
    return RenameNoReplaceAt(Fd_, from, to);
}

bool TPrivateFolder::Remove(const std::string& name) {
    struct stat st;
    // A link, a folder or another user's file at the name is left alone and gives false.
    if (Fd_ < 0 || ::fstatat(Fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !IsOwnFile(st))
        return false;
    return ::unlinkat(Fd_, name.c_str(), 0) == 0;
}

bool TPrivateFolder::Exists(const std::string& name) const {
    struct stat st;
    // A link counts as existing even when its target does not, for it still takes the name. A
    // closed folder gives false.
    return Fd_ >= 0 && ::fstatat(Fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

TStateFileRead ReadStateFile(const std::string& path, std::uint64_t limit,
                             const TFileVersion* known, std::string& bytes) {
    TStateFileRead out;
    const TOwnFileRead read = ReadOwnFileAt(AT_FDCWD, path, {limit, true, known}, bytes);
    switch (read.Verdict) {
    case TOwnFileRead::Read:
        out.Outcome = TStateFileRead::Read;
        // The version comes from the stat made with the read, not from a new look at the path,
        // which might show a later state.
        out.Version = VersionOf(read.Seen);
        return out;
    case TOwnFileRead::Unchanged:
        out.Outcome = TStateFileRead::Unchanged;
        return out;
    // A missing file is an outcome of its own, with Why left empty, so that a first start does not
    // look like a refusal.
    case TOwnFileRead::Missing:
        out.Outcome = TStateFileRead::Missing;
        return out;
    case TOwnFileRead::NotRegular:
        out.Why = "it is " + FileKindText(read.Seen) + ", not a regular file";
        break;
    case TOwnFileRead::OtherUser:
        out.Why = "it belongs to another user";
        break;
    case TOwnFileRead::OpenToOthers:
        out.Why = "other users may change it";
        break;
    case TOwnFileRead::TooLarge:
        out.Why = std::strerror(EFBIG);
        break;
    case TOwnFileRead::Failed:
        out.Why = std::strerror(read.Error);
        break;
    }
    // The cases that set Why and break meet here; the others have returned.
    out.Outcome = TStateFileRead::Refused;
    return out;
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
    // The error of this call is not looked at: is_directory below decides, and a folder that was
    // already there passes.
    fs::create_directories(ToFsPath(Path_), ec);
    if (!fs::is_directory(ToFsPath(Path_), ec)) {
        Error_ = ec ? ec.message() : std::string("Not a folder");
        Fd_ = -1;
        return false;
    }
    // Not a descriptor: 0 stands for open and -1 for closed, so the destructor has nothing to
    // close.
    Fd_ = 0;
    return true;
}

std::vector<TPrivateFolder::TEntry> TPrivateFolder::OwnFiles(bool hidden) const {
    std::vector<TEntry> out;
    std::error_code ec;
    // If the folder cannot be listed, the iterator starts at its end and the list stays empty.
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
    // WriteWholeFile is given no replace flag, so a taken name is turned down here, before it is
    // called.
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
    // fs::rename would replace a file at the new name.
    if (Exists(to))
        return false;
    std::error_code ec;
    fs::rename(ToFsPath(PathOf(from)), ToFsPath(PathOf(to)), ec);
    return !ec;
}

bool TPrivateFolder::Remove(const std::string& name) {
    std::error_code ec;
    // False both when nothing stood at the name and when removing failed.
    return fs::remove(ToFsPath(PathOf(name)), ec);
}

bool TPrivateFolder::Exists(const std::string& name) const {
    std::error_code ec;
    return fs::exists(fs::symlink_status(ToFsPath(PathOf(name)), ec));
}

TStateFileRead ReadStateFile(const std::string& path, std::uint64_t limit,
                             const TFileVersion* known, std::string& bytes) {
    bytes.clear();
    TStateFileRead out;
    std::error_code ec;
    const fs::path at = ToFsPath(path);
    if (!fs::exists(fs::symlink_status(at, ec))) {
        out.Outcome = TStateFileRead::Missing;
        return out;
    }
    TFileVersion now;
    // Size and time are taken before the bytes are read. If the file changes in between, the
    // version is older than the bytes, and the next call reads again instead of answering
    // Unchanged.
    now.Size = static_cast<std::uint64_t>(fs::file_size(at, ec));
    now.Modified = static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                 fs::last_write_time(at, ec).time_since_epoch())
                                                 .count());
    if (known && *known == now) {
        out.Outcome = TStateFileRead::Unchanged;
        return out;
    }
    if (!ReadWholeFile(path, limit, bytes, out.Why, true)) {
        out.Outcome = TStateFileRead::Refused;
        return out;
    }
    out.Outcome = TStateFileRead::Read;
    out.Version = now;
    return out;
}
#endif

bool ReadStateFile(const std::string& path, std::uint64_t limit, std::string& bytes,
                   std::string& why) {
    // Without a known version the outcome cannot be Unchanged, so true means read or missing.
    TStateFileRead read = ReadStateFile(path, limit, nullptr, bytes);
    why = std::move(read.Why);
    return read.Outcome != TStateFileRead::Refused;
}

bool WriteStateFile(const std::string& path, const std::string& bytes, std::string& error) {
    std::string folder = FolderOf(path);
    // A bare name such as "x.ini" has no folder part and lies in the current folder.
    if (folder.empty())
        folder = ".";
    // The folder is its own base, so on POSIX its levels are made where missing but not checked as
    // the program's own. Write opens it.
    TPrivateFolder at(folder, folder);
    return at.Write(FileNameOf(path), bytes, true, error);
}
