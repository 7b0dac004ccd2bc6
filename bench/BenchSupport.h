#pragma once

#include <optional>
#include <string>

#include "dbfile/MainHooks.h"
#include "document/UserPort.h"

// A user port that nobody sits at: each box gets the answer given (its
// default when none is), no dialog opens, the busy pointer goes nowhere.
class TQuietPort : public TUserPort {
public:
    explicit TQuietPort(std::optional<TMsgResult> answer = std::nullopt) : Answer_(answer) {}
    int Boxes = 0;
    TMsgResult MessageBox(const std::string&, const std::string&, TMsgIcon, TMsgButtons,
                          TMsgResult defaultButton) override {
        ++Boxes;
        return Answer_.value_or(defaultButton);
    }
    void SetBusy(bool) override {}
    std::optional<TFileDialogAnswer> OpenFileDialog(const TFileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<TFileDialogAnswer> SaveFileDialog(const TFileDialogRequest&) override {
        return std::nullopt;
    }

private:
    std::optional<TMsgResult> Answer_;
};

// Main-window hooks that let every command go on.
class TQuietHooks : public TMainHooks {
public:
    bool KeepUnsavedChanges() override { return false; }
    void AddRecentFile(const std::string&) override {}
    void SetTableOpen(bool) override {}
    TOpenMemory& OpenMemory() override { return Memory_; }

private:
    TOpenMemory Memory_;
};
