#pragma once

#include <array>
#include <string>

#include "pdb/DatabaseLayout.h"

// What Open keeps from one call to the next within a run: the file type and
// the folder chosen in its dialog last, and the stored widths that a file
// giving none for a field position takes from the previous one.
struct TOpenMemory {
    int FilterIndex = 1;
    std::string Folder;
    std::array<int, kMaxWidthEntries> StoredWidths{};
};

// What the file commands need of the main window. The editor's main window
// implements it; the command-line companion and the tests have their own.
class TMainHooks {
public:
    virtual ~TMainHooks() = default;
    // True: the user keeps the current table, the caller stops at once.
    virtual bool KeepUnsavedChanges() = 0;
    virtual void AddRecentFile(const std::string& path) = 0;
    virtual void SetTableOpen(bool open) = 0;
    virtual TOpenMemory& OpenMemory() = 0;
    // Whether a database is opened only to be read: a read-only file is then
    // read. The editor asks for write access too, and so refuses one that
    // no one may write to.
    virtual bool ReadsOnly() const { return false; }
    // Whether Open offers a file it cannot write as a read-only view, and
    // a damaged database to be rescued: the editor does, velmo does not.
    virtual bool OffersReadOnlyView() { return false; }
    virtual bool OffersRescue() { return false; }
};

// Hooks with no main window behind them: no table is at stake, nothing is
// kept for a window. readsOnly: a database is opened only to be read.
class TNoWindowHooks : public TMainHooks {
public:
    explicit TNoWindowHooks(bool readsOnly = false) : ReadsOnly_(readsOnly) {}
    bool KeepUnsavedChanges() override { return false; }
    void AddRecentFile(const std::string&) override {}
    void SetTableOpen(bool) override {}
    TOpenMemory& OpenMemory() override { return Memory_; }
    bool ReadsOnly() const override { return ReadsOnly_; }

private:
    bool ReadsOnly_;
    TOpenMemory Memory_;
};
