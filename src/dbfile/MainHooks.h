#pragma once

#include <string>

// What the file commands need of the main window. The editor's main window
// implements it; the command-line companion and the tests have their own.
class TMainHooks {
public:
    virtual ~TMainHooks() = default;
    // True: the user keeps the current table, the caller stops at once.
    virtual bool KeepUnsavedChanges() = 0;
    virtual void AddRecentFile(const std::string& path) = 0;
    virtual void SetTableOpen(bool open) = 0;
};
