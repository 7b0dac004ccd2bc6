// The folder lies in the user's local application data, which the system
// keeps for the user alone: it is worked on by path.

#include <filesystem>
#include <system_error>

#include "dbfile/AtomicFile.h"
#include "dbfile/PathNames.h"
#include "dbfile/RecoveryFolder.h"

namespace fs = std::filesystem;

TRecoveryFolder::TRecoveryFolder(std::string path, std::string base)
    : Path_(std::move(path)), Base_(std::move(base)) {}

TRecoveryFolder::~TRecoveryFolder() = default;

std::string TRecoveryFolder::PathOf(const std::string& name) const {
    return Path_.empty() || Path_.back() == '/' || Path_.back() == '\\' ? Path_ + name
                                                                         : Path_ + "/" + name;
}

// Fd_ serves only as a flag here: Open() sets it to 0 or -1, and no descriptor stands behind it.
bool TRecoveryFolder::IsOpen() const {
    return Fd_ >= 0;
}

// May be called again: Write() does so when the folder has vanished. Refusal_ is left empty here,
// so a failure shows only in Error_.
bool TRecoveryFolder::Open() {
    Error_.clear();
    std::error_code ec;
    // The error of this call is not looked at, since the check below decides: a plain file
    // standing at the path ends as "Not a folder".
    fs::create_directories(ToFsPath(Path_), ec);
    if (!fs::is_directory(ToFsPath(Path_), ec)) {
        Error_ = ec ? ec.message() : std::string("Not a folder");
        Fd_ = -1;
        return false;
    }
    Fd_ = 0;
    return true;
}

std::vector<TRecoveryFolder::TEntry> TRecoveryFolder::OwnFiles(bool hidden) const {
    std::vector<TEntry> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(ToFsPath(Path_), ec)) {
        const std::string name = QStringToPath(QString::fromStdWString(e.path().filename().wstring()));
        // A leading point marks a hidden name here; the hidden attribute of Windows is not asked.
        if ((!hidden && name.front() == '.') || !e.is_regular_file(ec) || e.is_symlink(ec))
            continue;
        const auto t = e.last_write_time(ec);
        out.push_back({name, static_cast<std::int64_t>(
                                 std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     t.time_since_epoch())
                                     .count())});
    }
    return out;
}

bool TRecoveryFolder::Read(const std::string& name, std::uint64_t limit, std::string& bytes,
                           std::string& error) const {
    return ReadWholeFile(PathOf(name), limit, bytes, error);
}

bool TRecoveryFolder::Write(const std::string& name, const std::string& bytes, bool replace,
                            std::string& error, bool* exists) {
    // Cleared first, so that after a failure the caller can tell a taken name from a disk error.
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

bool TRecoveryFolder::Rename(const std::string& from, const std::string& to) {
    // Needed because fs::rename would replace a file that already has the target name.
    if (Exists(to))
        return false;
    std::error_code ec;
    fs::rename(ToFsPath(PathOf(from)), ToFsPath(PathOf(to)), ec);
    return !ec;
}

// A file that is not there gives false, the same as one that could not be removed.
bool TRecoveryFolder::Remove(const std::string& name) {
    std::error_code ec;
    return fs::remove(ToFsPath(PathOf(name)), ec);
}

// symlink_status looks at the name itself, so a link whose target is gone still counts as taken.
bool TRecoveryFolder::Exists(const std::string& name) const {
    std::error_code ec;
    return fs::exists(fs::symlink_status(ToFsPath(PathOf(name)), ec));
}
