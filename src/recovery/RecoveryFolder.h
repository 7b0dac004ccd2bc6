#pragma once

// The folder of the recovery copies. It holds the user's tables, so it must
// belong to the user alone: each of its levels inside the state folder is
// made 0700 where missing and opened without following a link, and a level
// that is a link, no folder, another user's or open to others is refused.
// Everything inside is then done through the open folder, never by path, so
// that no one can swap a level for a link of theirs once it was checked.

#include <cstdint>
#include <string>
#include <vector>

class TRecoveryFolder {
public:
    // path: the recovery folder; base: the folder above it that the user
    // chose (the state folder), whose own levels are only made where missing.
    TRecoveryFolder(std::string path, std::string base);
    ~TRecoveryFolder();
    TRecoveryFolder(const TRecoveryFolder&) = delete;
    TRecoveryFolder& operator=(const TRecoveryFolder&) = delete;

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
