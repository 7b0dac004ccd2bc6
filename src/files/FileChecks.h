#pragma once

// What the writer, the reader and the callers above them check of a file
// they looked at, so that all say and decide the same.

#include <cstdint>

// What tells one state of a file from another: which file it is, its size
// and the times of its last changes. Equal versions are taken to hold the
// same bytes, so that a file read before is not read again.
struct TFileVersion {
    std::uint64_t Device = 0, Inode = 0, Size = 0;
    std::int64_t Modified = 0, Changed = 0; // nanoseconds since 1970
    friend bool operator==(const TFileVersion&, const TFileVersion&) = default;
};

#ifndef _WIN32
#include <string>
#include <sys/stat.h>

// What st is, in words: "a link", "a folder", "a named pipe (FIFO)",
// "a device", "a socket", "a file" for a regular one.
std::string FileKindText(const struct stat& st);

// The kernel's rule for links in shared folders, as the writer follows it:
// a link in a sticky folder that everyone may write to is followed only for
// the link's owner or the folder's.
bool MayFollowLink(const struct stat& link, const struct stat& folder);

TFileVersion VersionOf(const struct stat& st);

// A file of the user's own, read as careful programs read their own files:
// looked at without following a link, taken only when it is a regular file
// of this user of at most Limit bytes, then opened without following a link
// or waiting on a pipe, and read only when what was opened is the file
// looked at. A link, pipe or device put in its place at any moment is never
// read, nor waited on.
struct TOwnFileRules {
    std::uint64_t Limit = 0;
    // Refuse a file that the group or others may change too.
    bool OthersMayNotChange = false;
    // The file as read last: while the look finds it so, it is not read.
    const TFileVersion* Known = nullptr;
};
struct TOwnFileRead {
    enum TVerdict {
        Read,
        Unchanged,    // as Known: nothing read
        Missing,      // nothing at the name, or a level of it no folder
        NotRegular,   // Seen says what it is
        OtherUser,    // another user's regular file
        OpenToOthers, // the group or others may change it
        TooLarge,     // over the limit when looked at
        Failed,       // the system's error in Error; EAGAIN: swapped while opened
    };
    TVerdict Verdict = Failed;
    int Error = 0;
    struct stat Seen {}; // what was looked at; after Read, the file read
};
// name: relative to the folder at (AT_FDCWD: a path). bytes holds the whole
// file after Read, else nothing.
TOwnFileRead ReadOwnFileAt(int at, const std::string& name, const TOwnFileRules& rules,
                           std::string& bytes);
// For a test: called between the look and the open, to put something else
// in the file's place there; null for none.
void SetBeforeOwnFileOpenForTesting(void (*hook)(int at, const std::string& name));
#endif
