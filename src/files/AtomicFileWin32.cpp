#include "files/AtomicFile.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <string>

#include "files/PlatformTextWin32.h"
#include "files/TempName.h"

#include "files/HandlesWin32.h"
#include "files/Win32Api.h"

// The Windows side of the one writer and the one reader. Paths are in the
// ANSI code page and reach the system as UTF-16. The open files are kept as
// C library descriptors (Fd_), as on the other systems, over the system's
// handles; errors are the system's own numbers (GetLastError) and words.
namespace {
bool SyncToDisk = true;

bool IsSeparator(char ch) {
    return ch == '\\' || ch == '/' || ch == ':';
}

std::size_t NameStart(const std::string& path) {
    std::size_t i = path.size();
    while (i > 0 && !IsSeparator(path[i - 1]))
        --i;
    return i;
}

// The folder part with its separator ("" for a bare name), so that a name
// appended to it lands beside the file.
std::string FolderPart(const std::string& path) {
    return path.substr(0, NameStart(path));
}

std::string ReplaceExtensionOf(const std::string& path, const std::string& ext) {
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos || dot < NameStart(path) ? path + ext
                                                             : path.substr(0, dot) + ext;
}

// Temporary names as on the other systems, with a random part. Not marked
// hidden: a new file would keep the mark.
std::string MakeTempName(const std::string& folder, const std::string& name) {
    static thread_local std::random_device random;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(random()));
    return folder + TempPrefix(name) + digits + std::string(kTempSuffix);
}

bool WriteAll(HANDLE h, const char* data, std::size_t size, long long off = -1) {
    while (size > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        OVERLAPPED at{};
        if (off >= 0) {
            at.Offset = static_cast<DWORD>(off);
            at.OffsetHigh = static_cast<DWORD>(off >> 32);
        }
        DWORD done = 0;
        if (!WriteFile(h, data, chunk, &done, off >= 0 ? &at : nullptr))
            return false;
        data += done;
        size -= done;
        if (off >= 0)
            off += done;
    }
    return true;
}

// Removes the temporary files of name in folder that no running write
// holds: a write keeps its file open, so that it cannot be deleted.
void RemoveLeftTempFiles(const std::string& folder, const std::string& name) {
    const std::string prefix = TempPrefix(name);
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(PlatformToWide(folder + prefix + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string entry = WideToPlatform(found.cFileName);
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            entry.size() == prefix.size() + 8 + kTempSuffix.size() &&
            entry.compare(entry.size() - kTempSuffix.size(), kTempSuffix.size(), kTempSuffix) == 0)
            DeleteFileW(PlatformToWide(folder + entry).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// The file path ends at, its links followed; path itself when there is no
// file yet or its final name cannot be had in the ANSI code page.
std::string FinalPath(const std::string& path) {
    const HANDLE h = CreateFileW(PlatformToWide(path).c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return path;
    std::wstring wide(32768, L'\0');
    const DWORD n = GetFinalPathNameByHandleW(h, wide.data(), static_cast<DWORD>(wide.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(h);
    if (n == 0 || n >= wide.size())
        return path;
    wide.resize(n);
    if (wide.rfind(L"\\\\?\\UNC\\", 0) == 0)
        wide = L"\\\\" + wide.substr(8);
    else if (wide.rfind(L"\\\\?\\", 0) == 0)
        wide = wide.substr(4);
    const std::string final = WideToPlatform(wide);
    return PlatformToWide(final) == wide ? final : path;
}

// What is at path: none, a disk file, a folder, or something else that is
// written into (a device, a pipe).
enum class TKind { None, File, Folder, Other };

TKind KindOf(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(PlatformToWide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return attributes & FILE_ATTRIBUTE_DIRECTORY ? TKind::Folder : TKind::File;
    const HANDLE h =
        CreateFileW(PlatformToWide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return TKind::None;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    return type == FILE_TYPE_DISK ? TKind::File : TKind::Other;
}

} // namespace

// Every temporary file has a name here.
void TAtomicFile::SetUnnamedTempFilesForTesting(bool) {}

void TAtomicFile::SetSyncForTesting(bool on) {
    SyncToDisk = on;
}

TAtomicFile::TAtomicFile(std::string path) : Path_(std::move(path)) {}

TAtomicFile::~TAtomicFile() {
    Discard();
}

bool TAtomicFile::Fail() {
    return Fail(static_cast<int>(GetLastError()));
}

bool TAtomicFile::Fail(int error) {
    if (!Failed_)
        Error_ = SystemErrorText(static_cast<DWORD>(error));
    Failed_ = true;
    return false;
}

void TAtomicFile::Discard() {
    if (Fd_ >= 0)
        _close(Fd_);
    Fd_ = -1;
    if (!TempPath_.empty()) {
        DeleteFileW(PlatformToWide(TempPath_).c_str());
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
    Target_ = FinalPath(Path_);
    Folder_ = FolderPart(Target_);
    switch (KindOf(Target_)) {
    case TKind::Folder:
        return Fail(ERROR_DIRECTORY);
    case TKind::Other:
        Into_ = true;
        return true;
    default:
        break;
    }
    RemoveLeftTempFiles(Folder_, Target_.substr(Folder_.size()));
    // ReplaceFileW gives the new file the attributes and permissions of the
    // one it replaces.
    return OpenNamed() || Fail();
}

bool TAtomicFile::OpenNamed() {
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::string temp = MakeTempName(Folder_, Target_.substr(Folder_.size()));
        // Shared for reading only: no one deletes the file while it is open.
        const HANDLE h =
            CreateFileW(PlatformToWide(temp).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            Fd_ = DescriptorOf(h);
            if (Fd_ < 0) {
                DeleteFileW(PlatformToWide(temp).c_str());
                return false;
            }
            TempPath_ = std::move(temp);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

bool TAtomicFile::Write(const char* data, std::size_t size) {
    if (Failed_)
        return false;
    if (Into_) {
        Held_.append(data, size);
        return true;
    }
    if (Fd_ < 0)
        return Fail(ERROR_INVALID_HANDLE);
    return WriteAll(HandleOf(Fd_), data, size) || Fail();
}

bool TAtomicFile::WriteAt(std::uint64_t at, const char* data, std::size_t size) {
    if (Failed_)
        return false;
    if (Into_) {
        if (at > Held_.size() || size > Held_.size() - at)
            return Fail(ERROR_INVALID_PARAMETER);
        Held_.replace(static_cast<std::size_t>(at), size, data, size);
        return true;
    }
    if (Fd_ < 0)
        return Fail(ERROR_INVALID_HANDLE);
    if (!WriteAll(HandleOf(Fd_), data, size, static_cast<long long>(at)))
        return Fail();
    // Writing at an offset moves the file pointer there: back to the end.
    LARGE_INTEGER end{};
    return SetFilePointerEx(HandleOf(Fd_), end, nullptr, FILE_END) || Fail();
}

bool TAtomicFile::Finish() {
    if (Failed_)
        return false;
    if (Into_) {
        HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
        bool own = false;
        if (Path_ != kStandardStream) {
            h = CreateFileW(PlatformToWide(Target_).c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
            if (h == INVALID_HANDLE_VALUE)
                return Fail();
            own = true;
        } else {
            std::fflush(stdout);
        }
        const bool ok = WriteAll(h, Held_.data(), Held_.size());
        const DWORD error = GetLastError();
        if (own)
            CloseHandle(h);
        Held_.clear();
        return ok || Fail(static_cast<int>(error));
    }
    if (Fd_ < 0)
        return Fail(ERROR_INVALID_HANDLE);
    if (SyncToDisk && !FlushFileBuffers(HandleOf(Fd_)))
        return Fail();
    return true;
}

bool TAtomicFile::Replace() {
    if (Failed_)
        return false;
    if (Into_)
        return true;
    if (Fd_ < 0 || TempPath_.empty())
        return Fail(ERROR_INVALID_HANDLE);
    // The system moves only a closed file.
    _close(Fd_);
    Fd_ = -1;
    const std::wstring temp = PlatformToWide(TempPath_);
    const std::wstring target = PlatformToWide(Target_);
    const std::string backup =
        BackupExt_.empty() ? std::string() : ReplaceExtensionOf(Target_, BackupExt_);
    bool done;
    if (KindOf(Target_) == TKind::File) {
        // One step: the old file takes the backup's name (replacing an
        // earlier backup) as the new one takes the target's.
        const std::wstring wideBackup = PlatformToWide(backup);
        done = ReplaceFileW(target.c_str(), temp.c_str(),
                            backup.empty() ? nullptr : wideBackup.c_str(),
                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0;
    } else {
        if (!backup.empty())
            DeleteFileW(PlatformToWide(backup).c_str()); // there is no version before
        done =
            MoveFileExW(temp.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | (SyncToDisk ? MOVEFILE_WRITE_THROUGH : 0)) != 0;
    }
    if (!done)
        return Fail();
    TempPath_.clear();
    return true;
}
