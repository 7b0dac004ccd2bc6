/*
 * Opens an input through Windows handles and gives its bytes by offset. OpenFile keeps a disk file
 * open as a C library descriptor, which ReadAt turns back into a handle, while a pipe, device or
 * standard input is read at once into Bytes_ and marked by Held_. Open wraps this and keeps the
 * failure text for the thread. The functions at the end answer questions about a path without a
 * TInputFile.
 */
#include "files/InputFile.h"

#include <algorithm>
#include <fcntl.h>
#include <io.h>

#include "files/HandlesWin32.h"
#include "files/PlatformTextWin32.h"
#include "files/Win32Api.h"

// The Windows side of the one reader; see AtomicFileWin32.cpp.
TInputFile::~TInputFile() {
    Close();
}

void TInputFile::Close() {
    // The descriptor owns the handle under it, so closing it closes both.
    if (Fd_ >= 0) // standard input is read through its handle, never kept here
        _close(Fd_);
    Fd_ = -1;
    Held_ = false;
    Bytes_.clear();
    Bytes_.shrink_to_fit();
    Size_ = 0;
}

namespace {
// Per thread: a file read ahead on a thread of its own does not change what
// the window's thread last met.
thread_local std::string LastFailureText;
} // namespace

TFileIdentity TInputFile::Identity() const {
    TFileIdentity id;
    BY_HANDLE_FILE_INFORMATION info{};
    // Known stays false for streams and closed inputs, and must be tested before two identities
    // are compared, as two empty ones are equal.
    if (Held_ || Fd_ < 0)
        return id;
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(Fd_));
    if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &info))
        return id;
    // Windows gives 64-bit values in two halves: high 1 and low 5 make 4294967301.
    auto join = [](DWORD high, DWORD low) {
        return (static_cast<std::uint64_t>(high) << 32) | low;
    };
    id.Device = info.dwVolumeSerialNumber;
    id.Number = join(info.nFileIndexHigh, info.nFileIndexLow);
    id.Size = join(info.nFileSizeHigh, info.nFileSizeLow);
    // Kept in the system's steps of 100 ns since 1601; it serves for comparing, while ToTimeT
    // makes a time of it elsewhere.
    id.Modified = static_cast<std::int64_t>(
        join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
    // The structure carries no separate time of change, so the last write stands for both.
    id.Changed = id.Modified;
    id.Known = true;
    return id;
}

bool TInputFile::Open(const std::string& path, const TOptions& options) {
    const bool ok = OpenFile(path, options);
    // The kind of thing met, where known, takes precedence over the system's words.
    LastFailureText = ok ? std::string() : WhatItIs_.empty() ? Error_ : "it is " + WhatItIs_;
    return ok;
}

const std::string& TInputFile::LastFailure() {
    return LastFailureText;
}

bool TInputFile::OpenFile(const std::string& path, const TOptions& options) {
    Close();
    Error_.clear();
    WhatItIs_.clear();
    TooLarge_ = false;
    Modified_ = 0;
    const bool standard = path == kStandardStream;
    // Used as it is for standard input; for a path it is replaced by the handle opened below.
    HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
    if (!standard) {
        const std::wstring wide = PlatformToWide(path);
        // Looked at before the open, since CreateFileW without backup semantics refuses a folder
        // with an error that does not say it is one.
        const DWORD attributes = GetFileAttributesW(wide.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            WhatItIs_ = "a folder";
            Error_ = SystemErrorText(ERROR_DIRECTORY);
            return false;
        }
        // When the attributes cannot be read, as for a missing file, the open asks for reading
        // only and its own error is reported.
        const bool writable = options.Writable && attributes != INVALID_FILE_ATTRIBUTES;
        if (writable && (attributes & FILE_ATTRIBUTE_READONLY)) {
            Error_ = SystemErrorText(ERROR_ACCESS_DENIED);
            return false;
        }
        // All three kinds of sharing are granted, so this open does not keep other programs from
        // writing, renaming or deleting the file. It still fails if another program holds the file
        // without sharing the access asked for.
        h = CreateFileW(wide.c_str(), GENERIC_READ | (writable ? GENERIC_WRITE : 0),
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            Error_ = SystemErrorText(GetLastError());
            return false;
        }
        const DWORD type = GetFileType(h);
        if (type == FILE_TYPE_DISK) {
            LARGE_INTEGER size{};
            FILETIME written{};
            // Size and time are taken while the handle is still ours to close on failure.
            if (!GetFileSizeEx(h, &size) || !GetFileTime(h, nullptr, nullptr, &written)) {
                Error_ = SystemErrorText(GetLastError());
                CloseHandle(h);
                return false;
            }
            Fd_ = DescriptorOf(h);
            // No CloseHandle here: DescriptorOf has already closed the handle when it fails, and a
            // second close could hit a handle opened since.
            if (Fd_ < 0) {
                Error_ = SystemErrorText(ERROR_TOO_MANY_OPEN_FILES);
                return false;
            }
            Size_ = static_cast<std::uint64_t>(size.QuadPart);
            Modified_ = ToTimeT(written);
            return true;
        }
        // Not a disk file, so it is refused before a byte is read from it.
        if (options.RegularOnly) {
            WhatItIs_ = type == FILE_TYPE_PIPE ? "a named pipe (FIFO)" : "a device";
            Error_ = SystemErrorText(ERROR_INVALID_PARAMETER);
            CloseHandle(h);
            return false;
        }
    }
    // Anything else is read once, now, up to the limit.
    Held_ = true;
    char buf[64 * 1024];
    bool ok = true;
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) {
            const DWORD error = GetLastError();
            // A pipe whose writer has closed its end reports a broken pipe; that is the normal end
            // of the stream, and what was read so far is kept.
            if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) {
                Error_ = SystemErrorText(error);
                ok = false;
            }
            break;
        }
        if (n == 0)
            break;
        // Tested before the append, so no more than StreamLimit bytes are held. The loop is left
        // by break, not return, so that the handle is still closed below.
        if (Bytes_.size() + n > options.StreamLimit) {
            TooLarge_ = true;
            Error_ = SystemErrorText(ERROR_FILE_TOO_LARGE);
            ok = false;
            break;
        }
        Bytes_.append(buf, n);
    }
    // The handle of standard input belongs to the process and stays open.
    if (!standard)
        CloseHandle(h);
    if (!ok) {
        // Drops the part already read and resets Held_; Error_ and TooLarge_ are left for the
        // caller to ask.
        Close();
        return false;
    }
    Size_ = Bytes_.size();
    return true;
}

long long TInputFile::ReadAt(std::uint64_t off, char* buf, std::size_t n) {
    if (Held_) {
        // At or past the end nothing is left, and the subtraction below would wrap.
        if (off >= Bytes_.size())
            return 0;
        const std::size_t count = std::min<std::size_t>(n, Bytes_.size() - off);
        std::copy_n(Bytes_.data() + off, count, buf);
        return static_cast<long long>(count);
    }
    if (Fd_ < 0)
        return -1;
    // The offset travels with the call, in two halves: 4294967301 becomes Offset 5 and OffsetHigh
    // 1. Each read thus names its own place, whatever was read before.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(off);
    at.OffsetHigh = static_cast<DWORD>(off >> 32);
    DWORD got = 0;
    // ReadFile takes a 32-bit count, so one call asks for at most 1 GiB. A caller that wants more
    // must go on until it gets 0.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
    if (!ReadFile(HandleOf(Fd_), buf, want, &got, &at)) {
        const DWORD error = GetLastError();
        // With an offset given, reading at the end of the file is reported as this error; callers
        // expect 0 there.
        if (error == ERROR_HANDLE_EOF)
            return 0;
        Error_ = SystemErrorText(error);
        return -1;
    }
    return static_cast<long long>(got);
}

std::time_t ModificationTimeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // The attributes are read by path, without opening the file; a folder or a missing file gives
    // 0.
    if (path == kStandardStream ||
        !GetFileAttributesExW(PlatformToWide(path).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    return ToTimeT(data.ftLastWriteTime);
}

// Two paths are one file when the volume's serial number and both halves of the file index agree.
// A path that cannot be opened makes the answer false.
bool SameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION info[2];
    const std::string* paths[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        // Access 0 asks for the file's details only, not its contents, and backup semantics let a
        // folder be opened as well.
        const HANDLE h = CreateFileW(PlatformToWide(*paths[i]).c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        const bool ok = GetFileInformationByHandle(h, &info[i]) != 0;
        CloseHandle(h);
        if (!ok)
            return false;
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh &&
           info[0].nFileIndexLow == info[1].nFileIndexLow;
}

bool CannotBeWritten(const std::string& path) {
    if (path == kStandardStream)
        return false;
    const DWORD attributes = GetFileAttributesW(PlatformToWide(path).c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so it must be ruled out first, or a missing file
    // would pass for a folder or a read-only file.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           (attributes & FILE_ATTRIBUTE_READONLY);
}
