#pragma once

// A folder of the program's own state (the recovery copies, the settings),
// which must belong to the user alone: each of its own levels inside the
// folder the user chose is made 0700 where missing and opened without
// following a link, and a level that is a link, no folder, another user's or
// open to others is refused. Everything inside is then done through the open
// folder, never by path, so that no one can swap a level for a link of
// theirs once it was checked; a file is written as a new one of mode 0600,
// never through a link that stands at its name.

#include <cstdint>
#include <string>
#include <vector>

#include "files/FileChecks.h"

class TPrivateFolder {
public:
    // path: the folder; base: the folder above it that the user chose (the
    // state folder), whose own levels are only made where missing; empty:
    // the last two levels of path are the program's own.
    TPrivateFolder(std::string path, std::string base);
    ~TPrivateFolder();
    TPrivateFolder(const TPrivateFolder&) = delete;
    TPrivateFolder& operator=(const TPrivateFolder&) = delete;

    const std::string& Path() const { return Path_; }
    std::string PathOf(const std::string& name) const;

    // Opens the folder, making the levels that are missing. False when a
    // level is refused (Refusal() says which and why, e.g. "/s/Velmo-PC is
    // a link") or the system fails (Error() gives its words).
    bool Open();
    bool IsOpen() const;
    const std::string& Refusal() const { return Refusal_; }
    const std::string& Error() const { return Error_; }

    struct TEntry {
        std::string Name;
        std::int64_t Modified = 0; // ns since 1970
    };
    // The regular files that belong to the user (no links), and with
    // hidden ones only when asked.
    std::vector<TEntry> OwnFiles(bool hidden = false) const;
    // A regular file of the user's own, of at most limit bytes.
    bool Read(const std::string& name, std::uint64_t limit, std::string& bytes,
              std::string& error) const;
    // Writes the whole file, 0600; without replace only where the name is free
    // (false, and exists set, where it is taken).
    bool Write(const std::string& name, const std::string& bytes, bool replace, std::string& error,
               bool* exists = nullptr);
    // Renames a file of the user's own to a name that is free.
    bool Rename(const std::string& from, const std::string& to);
    bool Remove(const std::string& name);
    bool Exists(const std::string& name) const;

private:
    std::string Path_, Base_;
    std::string Refusal_, Error_;
    int Fd_ = -1;
};

// The program's own state file at path (settings, the registry stand-in):
// read only when it is a regular file of the user's own that others may not
// change, and not a link. A missing file (or folder) reads as empty and
// true; otherwise false with why in words ("it is a named pipe (FIFO), not
// a regular file").
bool ReadStateFile(const std::string& path, std::uint64_t limit, std::string& bytes,
                   std::string& why);

// The same for a reader that keeps what it read: known, the file's version
// as read last (null for none), spares a read while the file is still so.
struct TStateFileRead {
    enum TOutcome { Read, Unchanged, Missing, Refused };
    TOutcome Outcome = Refused;
    std::string Why;      // Refused
    TFileVersion Version; // Read
};
TStateFileRead ReadStateFile(const std::string& path, std::uint64_t limit,
                             const TFileVersion* known, std::string& bytes);

// Writes the whole of the state file at path as a TPrivateFolder does: the
// folder levels that are missing are made 0700, the file a new one of mode
// 0600 that replaces whatever stands at the name (a link included), never
// written through it.
bool WriteStateFile(const std::string& path, const std::string& bytes, std::string& error);
