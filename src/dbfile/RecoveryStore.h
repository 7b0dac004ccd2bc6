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

#include "dbfile/MainHooks.h"
#include "dbfile/ProcessId.h"
#include "document/Document.h"
#include "document/UserPort.h"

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

// The copies in one folder: this process's own, written on a worker thread
// so that typing never waits for the disk, and those that editors no longer
// running left behind.
class TRecoveryStore {
public:
    explicit TRecoveryStore(std::string folder, TProcessId self = ThisProcess());
    ~TRecoveryStore(); // waits for a write under way; the copy stays
    TRecoveryStore(const TRecoveryStore&) = delete;
    TRecoveryStore& operator=(const TRecoveryStore&) = delete;

    const std::string& Folder() const { return Folder_; }
    std::string OwnPath() const;

    // Writes bytes as this process's copy, through the atomic writer, on the
    // worker. A write asked for before the worker got to it is dropped.
    void Write(std::string bytes);
    // Waits for the writes asked for; true when the last one succeeded.
    bool Flush();
    // Removes this process's copy and the copies it took over.
    void Remove();

    // The copies of editors no longer running, the newest first.
    std::vector<std::string> Abandoned() const;
    // Takes the copy at path over, so that no other editor finds it: its new
    // path, or "" when another editor was first.
    std::string Claim(const std::string& path);
    // Keeps the table of a claimed copy as a plain database file in the
    // folder and removes the copy: the database file's path, "" on failure.
    std::string KeepAsDatabase(const std::string& claimed, const TRecoveryCopy& copy);
    // Renames an unreadable copy so that it is offered no more: its new path.
    std::string SetAside(const std::string& claimed);
    static void Discard(const std::string& path);

private:
    void Work();
    bool WriteNow(const std::string& bytes);

    std::string Folder_;
    TProcessId Self_;
    std::mutex Mutex_;
    std::condition_variable Wake_, Idle_;
    std::optional<std::string> Pending_;
    bool Busy_ = false;
    bool LastOk_ = true;
    bool Stop_ = false;
    std::thread Worker_;
};

// At start-up: offers the copies of editors no longer running, newest first,
// until one is restored into doc (and the window opened on it through hooks).
// A copy declined is kept as a database file; one that cannot be read is
// reported and set aside. The path of the restored copy, to be discarded
// once the store holds the table again; "" when none was restored.
std::string OfferRecovery(TRecoveryStore& store, TDocument& doc, TUserPort& port,
                          TMainHooks& hooks);

extern const char kRecoverCaption[];
