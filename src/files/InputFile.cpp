/*
 * Opens an input on POSIX systems and gives its bytes by offset, whatever kind it is. OpenFile
 * leaves a regular file open and lets ReadAt fetch from it, but reads a stream at once into Bytes_
 * and sets Held_, after which ReadAt copies from memory. Open wraps this and keeps the reason of a
 * failure for the thread. ReadWholeFile builds on the class, while the remaining functions answer
 * questions about a path without opening it.
 */
#include "files/InputFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef _WIN32 // the Windows side is InputFileWin32.cpp
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/AtomicFileParts.h"
#include "files/FileChecks.h"

namespace {
std::string SystemText(int error) {
    return std::strerror(error);
}

// Whether a program opens the pipe for writing (and writes or goes) within
// the time.
bool WaitForWriter(int fd, int milliseconds) {
    // Only POLLIN is asked for, but poll reports a hang-up unasked, so a writer that came and went
    // without writing ends the wait too.
    pollfd p{fd, POLLIN, 0};
    for (;;) {
        const int n = ::poll(&p, 1, milliseconds);
        if (n < 0 && errno == EINTR)
            continue;
        // 0 means that the time ran out, and a negative count that poll failed; both count as no
        // writer.
        return n > 0;
    }
}
} // namespace

// A file that no one may write to cannot be opened for writing, whoever
// asks (an administrator included). The file opened again must be the one
// looked at.
bool TInputFile::ReopenWritable(const std::string& path, const struct stat& st) {
    // Stands as the reason when the mode has no write bit and no open is tried.
    int error = EACCES;
    if (st.st_mode & 0222) {
        const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat again;
        error = errno;
        // The descriptor for reading is given up only once the new one is known to be the same
        // file. On failure the whole input is closed, so the caller just returns.
        if (fd >= 0 && ::fstat(fd, &again) == 0 && atomicfile::SameInode(again, st)) {
            ::close(Fd_);
            Fd_ = fd;
            return true;
        }
        if (fd >= 0) {
            // The open itself worked, so errno says nothing useful; the name now leads to another
            // file or could not be checked.
            error = EAGAIN;
            ::close(fd);
        }
    }
    Error_ = SystemText(error);
    Close();
    return false;
}

TInputFile::~TInputFile() {
    Close();
}

void TInputFile::Close() {
    // Standard input belongs to the process and stays open.
    if (Fd_ >= 0 && Fd_ != STDIN_FILENO)
        ::close(Fd_);
    Fd_ = -1;
    Held_ = false;
    Bytes_.clear();
    // clear alone would keep the memory of a large stream for as long as the object lives.
    Bytes_.shrink_to_fit();
    Size_ = 0;
}

bool TInputFile::OpenFile(const std::string& path, const TOptions& options) {
    // An input can be opened again: the earlier file and all that was noted of it go first.
    Close();
    Error_.clear();
    WhatItIs_.clear();
    TooLarge_ = false;
    Modified_ = 0;
    const bool standard = path == kStandardStream;
    struct stat st;
    if (!standard) {
        // Opened without waiting: a named pipe that no program writes to
        // would hold the open for ever.
        Fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (Fd_ < 0 || ::fstat(Fd_, &st) != 0) {
            // The text is taken before Close, whose own system call could change errno.
            Error_ = SystemText(errno);
            Close();
            return false;
        }
        // A folder is refused under any options, since it opens for reading but has no bytes to
        // read.
        if (S_ISDIR(st.st_mode) || (options.RegularOnly && !S_ISREG(st.st_mode))) {
            WhatItIs_ = FileKindText(st);
            Error_ = SystemText(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
            Close();
            return false;
        }
        // Streams skip this and stay open for reading only, even when Writable is asked for.
        if (options.Writable && S_ISREG(st.st_mode) && !ReopenWritable(path, st))
            return false;
        if (S_ISFIFO(st.st_mode) && !WaitForWriter(Fd_, options.PipeWaitMs)) {
            char waited[32];
            // Whole seconds are shown without a decimal: 10000 ms gives "10", 2500 ms gives "2.5".
            std::snprintf(waited, sizeof waited, options.PipeWaitMs % 1000 ? "%.1f" : "%.0f",
                          options.PipeWaitMs / 1000.0);
            Error_ = "no program writes into the named pipe (waited " + std::string(waited) + " s)";
            Close();
            return false;
        }
        (void)::fcntl(Fd_, F_SETFL, ::fcntl(Fd_, F_GETFL) & ~O_NONBLOCK);
    } else {
        Fd_ = STDIN_FILENO;
    }
    // Looked at once more because ReopenWritable may have changed the descriptor, and standard
    // input has not been looked at yet.
    if (::fstat(Fd_, &st) != 0) {
        Error_ = SystemText(errno);
        Close();
        return false;
    }
    // Standard input redirected from a file is still held in memory like a pipe.
    if (S_ISREG(st.st_mode) && !standard) {
        Modified_ = st.st_mtime;
        Size_ = static_cast<std::uint64_t>(st.st_size);
        return true;
    }
    // Anything else is read once, now, up to the limit.
    Held_ = true;
    char buf[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(Fd_, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Error_ = SystemText(errno);
            Close();
            return false;
        }
        if (n == 0)
            break;
        // Tested before the append, so Bytes_ never holds more than StreamLimit; an input of
        // exactly that size is accepted.
        if (Bytes_.size() + static_cast<std::size_t>(n) > options.StreamLimit) {
            TooLarge_ = true;
            Error_ = SystemText(EFBIG);
            Close();
            return false;
        }
        Bytes_.append(buf, static_cast<std::size_t>(n));
    }
    if (Fd_ != STDIN_FILENO)
        ::close(Fd_);
    // From here on Held_ alone marks the input as open, and ReadAt needs no descriptor.
    Fd_ = -1;
    Size_ = Bytes_.size();
    return true;
}

long long TInputFile::ReadAt(std::uint64_t off, char* buf, std::size_t n) {
    if (Held_) {
        if (off >= Bytes_.size())
            return 0;
        // Cut to what is left: with 10 bytes held, 5 asked for at offset 8 give 2.
        const std::size_t count = std::min<std::size_t>(n, Bytes_.size() - off);
        std::memcpy(buf, Bytes_.data() + off, count);
        return static_cast<long long>(count);
    }
    if (Fd_ < 0)
        return -1;
    for (;;) {
        // pread takes the offset with the call and does not move the descriptor's position, so
        // reads may come in any order. It may return fewer bytes than asked for.
        const ssize_t got = ::pread(Fd_, buf, n, static_cast<off_t>(off));
        if (got >= 0)
            return got;
        if (errno != EINTR) {
            Error_ = SystemText(errno);
            return -1;
        }
    }
}

TFileIdentity TInputFile::Identity() const {
    TFileIdentity id;
    struct stat st;
    // The identity returned here has Known false. Two such identities compare equal, so Known must
    // be tested before they are taken for one file.
    if (Held_ || Fd_ < 0 || ::fstat(Fd_, &st) != 0 || !S_ISREG(st.st_mode))
        return id;
    id.Device = static_cast<std::uint64_t>(st.st_dev);
    id.Number = static_cast<std::uint64_t>(st.st_ino);
    id.Size = static_cast<std::uint64_t>(st.st_size);
    id.Modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.Changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    id.Known = true;
    return id;
}

std::time_t ModificationTimeOf(const std::string& path) {
    struct stat st;
    if (path == kStandardStream || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return st.st_mtime;
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    // A path that cannot be looked at is the same as nothing, not even as itself.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
           atomicfile::SameInode(sa, sb);
}

namespace {
// Per thread: a file read ahead on a thread of its own does not change what
// the window's thread last met.
thread_local std::string LastFailureText;
} // namespace

bool TInputFile::Open(const std::string& path, const TOptions& options) {
    const bool ok = OpenFile(path, options);
    // What the path is takes precedence over the system's words, as "it is a folder" tells more.
    LastFailureText = ok ? std::string() : WhatItIs_.empty() ? Error_ : "it is " + WhatItIs_;
    return ok;
}

const std::string& TInputFile::LastFailure() {
    return LastFailureText;
}
#endif

bool ReadWholeFile(const std::string& path, std::uint64_t limit, std::string& bytes,
                   std::string& error, bool regularOnly) {
    TInputFile in;
    TInputFile::TOptions options;
    options.StreamLimit = limit;
    options.RegularOnly = regularOnly;
    bytes.clear();
    if (!in.Open(path, options)) {
        error = in.WhatItIs().empty() ? in.ErrorText()
                                      : "it is " + in.WhatItIs() + ", not a regular file";
        return false;
    }
    // Refuses early by the size given; the loop below still counts, as the file may grow or give a
    // size of 0.
    if (in.Size() > limit) {
        error = std::strerror(EFBIG);
        return false;
    }
    // Read to the end rather than to the size the system gives: files of
    // /proc and the like say 0.
    const std::uint64_t cap = limit == UINT64_MAX ? limit : limit + 1;
    // With a limit of 100 and a size of 40 the buffer gets 101 bytes, the smaller of 101 and 4136.
    // The spare room lets the end be met without growing.
    bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(cap, in.Size() + 4096)));
    std::size_t have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have >= cap) {
                error = std::strerror(EFBIG);
                return false;
            }
            // The buffer has at least one byte from the start, so doubling always makes room: 4096
            // becomes 8192, up to cap.
            bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(cap, 2 * have)));
        }
        const long long n = in.ReadAt(have, bytes.data() + have, bytes.size() - have);
        if (n < 0) {
            error = in.ErrorText();
            return false;
        }
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    if (have > limit) {
        error = std::strerror(EFBIG);
        return false;
    }
    // Drops the unused tail of the buffer.
    bytes.resize(have);
    return true;
}

bool CannotBeWritten(const std::string& path) {
    struct stat st;
    if (path == kStandardStream || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // The mode is tested by itself because access lets an administrator write despite missing
    // write bits.
    if (!(st.st_mode & 0222) || ::access(path.c_str(), W_OK) != 0)
        return true;
    // A save replaces the file in its folder, which must take a new name.
    const std::size_t slash = path.find_last_of('/');
    // "name" gives ".", "/name" gives "/" and "/a/b" gives "/a".
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    struct stat fs;
    if (::stat(folder.c_str(), &fs) != 0)
        return false;
    return !(fs.st_mode & 0222) || ::access(folder.c_str(), W_OK) != 0;
}
