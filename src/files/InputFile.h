#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

#include "files/AtomicFile.h" // kStandardStream

struct stat;

// Which file an open input is, and in what state: two opens that give equal
// identities read the same file, unchanged between them as far as the
// system can tell (its size and its times of change).
struct TFileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Number = 0;
    std::uint64_t Size = 0;
    std::int64_t Modified = 0; // in the system's own units
    std::int64_t Changed = 0;
    bool Known = false;
    bool operator==(const TFileIdentity&) const = default;
};

// Reads every file of the program. A regular file is read where it lies; a
// pipe, named pipe, device or standard input is read once, from start to
// end, into memory, so that it can be read again like a file. Nothing beyond
// a limit is held: a larger input (or an endless one) is refused.
class TInputFile {
public:
    struct TOptions {
        // Opened for writing too, as Open does to see that no other program
        // holds the file; a file that no one may write to is refused.
        bool Writable = false;
        // Pipes, devices and the like are refused, with WhatItIs saying why.
        bool RegularOnly = false;
        // The most that is read of anything but a regular file.
        std::uint64_t StreamLimit = 64u << 20;
        // How long a named pipe is waited for when no program writes to it.
        int PipeWaitMs = 10000;
    };

    TInputFile() = default;
    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    // kStandardStream for standard input.
    bool Open(const std::string& path, const TOptions& options);
    void Close();
    std::uint64_t Size() const { return Size_; }
    // Up to n bytes from offset off on into buf: how many (0 at the end), or
    // -1 when the system fails.
    long long ReadAt(std::uint64_t off, char* buf, std::size_t n);
    // When the file was last changed; 0 when it is not known.
    std::time_t ModificationTime() const { return Modified_; }
    // For a regular file open where it lies; not Known for anything else.
    TFileIdentity Identity() const;

    // The system's words for the failure of Open or ReadAt.
    const std::string& ErrorText() const { return Error_; }
    // For a path Open refused because of what it is: e.g. "a folder".
    const std::string& WhatItIs() const { return WhatItIs_; }
    bool TooLarge() const { return TooLarge_; }
    // Why the last Open of any input failed, in words ("it is a folder",
    // the system's); empty after one that succeeded. For messages shown
    // later, where only the path is known.
    static const std::string& LastFailure();

private:
    bool OpenFile(const std::string& path, const TOptions& options);
    bool ReopenWritable(const std::string& path, const struct stat& st);

    int Fd_ = -1;
    bool Held_ = false;
    std::string Bytes_; // all of a stream
    std::uint64_t Size_ = 0;
    std::time_t Modified_ = 0;
    std::string Error_;
    std::string WhatItIs_;
    bool TooLarge_ = false;
};

// The whole file at path, if it holds at most limit bytes (and, with
// regularOnly, is a regular file); false with the reason in error otherwise.
bool ReadWholeFile(const std::string& path, std::uint64_t limit, std::string& bytes,
                   std::string& error, bool regularOnly = false);

// When the regular file at path was last changed; 0 for anything else
// (standard input, a pipe, a missing file).
std::time_t ModificationTimeOf(const std::string& path);

// True when the regular file at path exists but cannot be written where it
// lies: a file or folder that no one may write to (which holds for an
// administrator too), one the user may not write to, or a read-only file
// system. False for anything else, a missing file included.
bool CannotBeWritten(const std::string& path);

// Whether two paths name one file (their links followed).
bool SameFile(const std::string& a, const std::string& b);
