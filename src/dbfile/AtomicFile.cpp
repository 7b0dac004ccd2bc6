/*
 * Saves a file by building it beside the target and renaming it into place. The calls run Open,
 * Write and WriteAt, Finish, Replace; a failed write sets Failed_, and the later steps then refuse
 * until Open starts afresh. While the file is being written, either Fd_ holds it without a name
 * (Linux) or File_ holds it under the name in TempPath_. ReplaceBackup stands apart from the class
 * and shares only its way of making hidden names.
 */
#include "dbfile/AtomicFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "dbfile/AnsiText.h"
#include "dbfile/PathNames.h"

#ifdef __linux__
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
bool UnnamedAllowed = true;

// A hidden name beside the target that no other save picks at the same time.
std::string MakeTempName(const std::string& path) {
    // The temporary file must lie in the target's own folder, since a rename cannot cross file
    // systems. Folder "data" and name "a.pdb" give "data/.a.pdb.", eight hex digits and ".tmp".
    const std::string folder = FolderOf(path);
    std::string prefix;
    if (!folder.empty())
        prefix = folder.back() == '/' ? folder : folder + "/";
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", QRandomGenerator::global()->generate());
    return prefix + "." + FileNameOf(path) + suffix;
}
} // namespace

void TAtomicFile::SetUnnamedTempFilesForTesting(bool allowed) {
    UnnamedAllowed = allowed;
}

TAtomicFile::TAtomicFile(std::string path) : Path_(std::move(path)) {}

TAtomicFile::~TAtomicFile() {
    Discard();
}

void TAtomicFile::Discard() {
#ifdef __linux__
    // Closing an unnamed file that was never linked frees it, so only a file with a name needs
    // removing below.
    if (Fd_ >= 0)
        ::close(Fd_);
#endif
    Fd_ = -1;
    if (File_) {
        File_->close();
        File_.reset();
    }
    if (!TempPath_.empty()) {
        std::error_code ec;
        std::filesystem::remove(ToFsPath(TempPath_), ec);
        TempPath_.clear();
    }
}

bool TAtomicFile::Open() {
    // Drops whatever an earlier save left unfinished, so one object can be opened again.
    Discard();
    Failed_ = false;
    return OpenUnnamed() || OpenNamed();
}

// Linux: a file without a name until it is complete, so that a save that
// dies half-way leaves nothing behind.
bool TAtomicFile::OpenUnnamed() {
#if defined(__linux__) && defined(O_TMPFILE)
    // Finish can name the file only through /proc/self/fd, so without it the named way is taken
    // from the start.
    if (!UnnamedAllowed || ::access("/proc/self/fd", X_OK) != 0)
        return false;
    std::string folder = FolderOf(Path_);
    if (folder.empty())
        folder = ".";
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    struct stat st;
    if (::stat(Path_.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        (void)::fchmod(fd, st.st_mode & 07777); // the replaced file's permissions stay
    Fd_ = fd;
    return true;
#else
    return false;
#endif
}

bool TAtomicFile::OpenNamed() {
    const QString target = PathToQString(Path_);
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::string temp = MakeTempName(Path_);
        auto file = std::make_unique<QFile>(PathToQString(temp));
        // NewOnly refuses an existing file, so two saves that draw the same name cannot write into
        // one file.
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFile::exists(target))
                file->setPermissions(QFile::permissions(target));
            TempPath_ = std::move(temp);
            File_ = std::move(file);
            return true;
        }
        if (QFile::exists(PathToQString(temp)))
            continue; // name taken: try another
        return false;
    }
    return false;
}

bool TAtomicFile::Write(const char* data, std::size_t size) {
    if (Failed_)
        return false;
#ifdef __linux__
    if (Fd_ >= 0) {
        // One write may take fewer bytes than asked: of 10 bytes it may take 4, and the loop goes
        // on with the other 6. A call broken off by a signal is repeated.
        while (size > 0) {
            const ssize_t n = ::write(Fd_, data, size);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                Failed_ = true;
                return false;
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
#endif
    if (!File_ || File_->write(data, static_cast<qint64>(size)) != static_cast<qint64>(size)) {
        Failed_ = true;
        return false;
    }
    return true;
}

bool TAtomicFile::WriteAt(std::uint64_t at, const char* data, std::size_t size) {
    if (Failed_)
        return false;
#ifdef __linux__
    if (Fd_ >= 0) {
        while (size > 0) {
            // pwrite leaves the file position alone, so the next Write still goes on at the end.
            const ssize_t n = ::pwrite(Fd_, data, size, static_cast<off_t>(at));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                Failed_ = true;
                return false;
            }
            data += n;
            size -= static_cast<std::size_t>(n);
            at += static_cast<std::uint64_t>(n);
        }
        return true;
    }
#endif
    if (!File_)
        return false;
    // QFile has one position for everything, so it is put back after the overwrite; otherwise the
    // next Write would land in the middle of the file.
    const qint64 end = File_->pos();
    const bool ok = File_->seek(static_cast<qint64>(at)) &&
                    File_->write(data, static_cast<qint64>(size)) == static_cast<qint64>(size) &&
                    File_->seek(end);
    Failed_ = !ok;
    return ok;
}

bool TAtomicFile::Finish() {
    if (Failed_)
        return false;
#ifdef __linux__
    if (Fd_ >= 0) {
        const std::string self = "/proc/self/fd/" + std::to_string(Fd_);
        for (int attempt = 0; attempt < 20 && TempPath_.empty(); ++attempt) {
            std::string temp = MakeTempName(Path_);
            // The /proc entry is a symbolic link, and AT_SYMLINK_FOLLOW makes the new name point
            // to the open file behind it. Only a name already taken is worth another try.
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
                TempPath_ = std::move(temp);
            else if (errno != EEXIST)
                break;
        }
        const bool closed = ::close(Fd_) == 0;
        Fd_ = -1;
        // If closing fails after the link was made, TempPath_ stays set, so Discard still removes
        // the file.
        Failed_ = TempPath_.empty() || !closed;
        return !Failed_;
    }
#endif
    if (!File_)
        return false;
    // QFile buffers, so a full disk may show only here, after each Write reported success.
    bool ok = File_->flush();
    File_->close();
    ok = ok && File_->error() == QFileDevice::NoError;
    File_.reset();
    Failed_ = !ok;
    return ok;
}

bool TAtomicFile::Replace() {
    // Holds only after a successful Finish: the file has a name and neither handle is open. When
    // the rename fails, TempPath_ is kept for Discard to clean up.
    if (Failed_ || TempPath_.empty() || Fd_ >= 0 || File_)
        return false;
    std::error_code ec;
    std::filesystem::rename(ToFsPath(TempPath_), ToFsPath(Path_), ec);
    if (ec)
        return false;
    TempPath_.clear();
    return true;
}

void ReplaceBackup(const std::string& path, const std::string& backup) {
    namespace fs = std::filesystem;
    const fs::path from = ToFsPath(path);
    const fs::path to = ToFsPath(backup);
    std::error_code ec;
    // POSIX rename does nothing when both names are links to one file, so going on would leave the
    // hidden name behind.
    if (fs::equivalent(from, to, ec))
        return; // the backup is that file already, or the names are one
    if (!fs::is_regular_file(from, ec)) {
        // symlink_status looks at the link itself: a link to a folder is removed, while a real
        // folder stays, even an empty one that remove would delete.
        if (!fs::is_directory(fs::symlink_status(to, ec)))
            fs::remove(to, ec);
        return;
    }
    // The new backup is made complete under a hidden name, then takes the
    // backup's name.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const fs::path temp = ToFsPath(MakeTempName(backup));
        // The link shares the file's contents with path. It keeps the old ones because Replace
        // puts a new file at path instead of writing into the old one.
        fs::create_hard_link(from, temp, ec);
        if (ec == std::errc::file_exists)
            continue;
        if (ec) {
            // No links on this file system: a copy.
            fs::copy_file(from, temp, fs::copy_options::none, ec);
            if (ec == std::errc::file_exists)
                continue;
        }
        if (!ec)
            fs::rename(temp, to, ec);
        if (ec)
            fs::remove(temp, ec);
        return;
    }
}
