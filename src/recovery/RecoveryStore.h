#pragma once

// Recovery copies. While a table has unsaved changes the editor keeps a copy
// of it in a folder of its own, so that an editor that is killed loses
// nothing. A copy is one file: a few lines of text (whose copy it is, the
// file name the table belongs to, and whatever the database layout cannot
// hold exactly) followed by the table as a database file.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "document/Document.h"
#include "files/ProcessId.h"
#include "recovery/RecoveryFolder.h"

// $XDG_STATE_HOME/Velmo-PC/recovery ($HOME/.local/state/Velmo-PC/recovery
// when it is not set); on Windows in the local application-data folder.
std::string DefaultRecoveryFolder();

// What a copy gives back.
struct TRecoveryCopy {
    TDocument Doc; // table, names, widths, file name, date; Modified set
    bool Imported = false;
    TDateTime Saved;      // when the copy was written, local time
    std::string Database; // the table as a database file
};

// The bytes of a copy of doc, written at saved.
std::string BuildRecoveryCopy(const TDocument& doc, TDateTime saved);
// False when bytes are no complete copy.
bool ReadRecoveryCopy(const std::string& bytes, TRecoveryCopy& copy);
// True when the two copies hold the same, whenever each was written.
bool SameRecoveryContents(std::string_view a, std::string_view b);
// A name taken from an imported text file rather than a database file.
bool IsImportedName(const std::string& fileName);

// Whether this process's copy gets to the disk.
struct TCopyState {
    bool Ok = true;       // the last write succeeded, or none was asked for yet
    bool Refused = false; // the folder was refused: no copy is written this run
    std::string Reason;   // e.g. "/s/Velmo-PC is a link", or the system's words
};

// The copies in one folder: this process's own, written on a worker thread
// so that typing never waits for the disk, and those that editors no longer
// running left behind. Only files of the user's own are read, taken over or
// removed; a folder that is not the user's alone is refused.
class TRecoveryStore {
public:
    explicit TRecoveryStore(std::string folder, TProcessId self = ThisProcess());
    ~TRecoveryStore(); // waits for a write under way; the copy stays
    TRecoveryStore(const TRecoveryStore&) = delete;
    TRecoveryStore& operator=(const TRecoveryStore&) = delete;

    const std::string& Folder() const { return Folder_.Path(); }
    std::string OwnPath() const;

    // Opens the folder (once), making it where it is missing. False when it
    // is refused or cannot be made; State() says why.
    bool Open();
    TCopyState State() const;

    // Writes bytes as this process's copy on the worker. A write asked for
    // before the worker got to it is dropped.
    void Write(std::string bytes);
    // Waits for the writes asked for; true when the last one succeeded.
    bool Flush();
    // Removes this process's copy and the copies it took over.
    void Remove();

    // The copies of editors no longer running, the newest first.
    std::vector<std::string> Abandoned();
    // Takes the copy at path over, so that no other editor finds it: its new
    // path, or "" when another editor was first.
    std::string Claim(const std::string& path);
    // The copy at a path the store gave; false when it is no complete copy.
    bool Read(const std::string& path, TRecoveryCopy& copy);
    // Keeps the table of a claimed copy as a plain database file in the
    // folder and removes the copy: the database file's path, "" on failure.
    std::string KeepAsDatabase(const std::string& claimed, const TRecoveryCopy& copy);
    // Renames an unreadable copy so that it is offered no more: its new path.
    std::string SetAside(const std::string& claimed);
    void Discard(const std::string& path);

private:
    void Work();
    bool OpenLocked();
    bool WriteNow(const std::string& bytes, std::string& error);

    mutable std::mutex FolderMutex_; // the folder, between worker and window
    TRecoveryFolder Folder_;
    bool Tried_ = false; // whether Open was tried
    TProcessId Self_;
    mutable std::mutex Mutex_;
    std::condition_variable Wake_, Idle_;
    std::optional<std::string> Pending_;
    bool Busy_ = false;
    TCopyState State_;
    bool Stop_ = false;
    std::thread Worker_;
};

// A file name for a table kept from a copy: the last part of the table's
// file name (never a folder), with every character that some system does
// not allow in a name replaced, and the time of the copy.
std::string KeptName(const TRecoveryCopy& copy);
