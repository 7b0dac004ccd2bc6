#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "document/CellTable.h"
#include "document/UserPort.h"

// A user port for tests: answers from a script and records every box shown.
class TFakeUserPort : public TUserPort {
public:
    struct Box {
        std::string Text, Caption;
        TMsgIcon Icon;
        TMsgButtons Buttons;
        TMsgResult Default;
        std::string Path;  // the path a path box keeps on one line
        std::string Other; // the caption of its one more button, if any
    };
    // What ShowChanges was given.
    struct Comparison {
        std::string OursName, TheirsName;
        std::vector<std::vector<std::string>> Ours, Theirs; // names and cells
    };
    struct Dialog {
        bool Save;
        TFileDialogRequest Request;
    };

    // Answers for message boxes, in order; when the script runs out, a box
    // is answered with its default button.
    std::deque<TMsgResult> Answers;
    // Answers for file dialogs, in order; nullopt cancels. When the script
    // runs out, the dialog is cancelled.
    std::deque<std::optional<TFileDialogAnswer>> DialogAnswers;

    std::vector<Box> Boxes;
    std::vector<Dialog> Dialogs;
    int BusyDepth = 0; // busy on minus busy off
    int BusyCalls = 0; // how often busy was switched on

    TMsgResult MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon,
                          TMsgButtons buttons, TMsgResult defaultButton) override {
        Boxes.push_back({text, caption, icon, buttons, defaultButton, {}, {}});
        if (Answers.empty())
            return defaultButton;
        TMsgResult r = Answers.front();
        Answers.pop_front();
        return r;
    }
    TMsgResult PathMessageBox(const std::string& text, const std::string& path,
                              const std::string& caption, TMsgIcon icon, TMsgButtons buttons,
                              TMsgResult defaultButton) override {
        const TMsgResult r = MessageBox(text, caption, icon, buttons, defaultButton);
        Boxes.back().Path = path;
        return r;
    }
    TMsgResult ChoiceBox(const std::string& text, const std::string& path,
                         const std::string& caption, TMsgIcon icon, TMsgButtons buttons,
                         TMsgResult defaultButton, const std::string& other) override {
        const TMsgResult r = MessageBox(text, caption, icon, buttons, defaultButton);
        Boxes.back().Path = path;
        Boxes.back().Other = other;
        return r;
    }
    bool ShowsChanges = false; // whether CanShowChanges says yes
    std::vector<Comparison> Comparisons;
    bool CanShowChanges() const override { return ShowsChanges; }
    void ShowChanges(const TCellTable& ours, const std::string& oursName, const TCellTable& theirs,
                     const std::string& theirsName) override {
        auto cells = [](const TCellTable& t) {
            std::vector<std::vector<std::string>> rows;
            for (int r = 0; r < t.RowCount(); ++r)
                rows.emplace_back(t.RowCells(r).begin() + 1, t.RowCells(r).end());
            return rows;
        };
        Comparisons.push_back({oursName, theirsName, cells(ours), cells(theirs)});
    }
    void SetBusy(bool busy) override {
        BusyDepth += busy ? 1 : -1;
        if (busy)
            ++BusyCalls;
    }
    std::optional<TFileDialogAnswer> OpenFileDialog(const TFileDialogRequest& r) override {
        return NextDialog(false, r);
    }
    std::optional<TFileDialogAnswer> SaveFileDialog(const TFileDialogRequest& r) override {
        return NextDialog(true, r);
    }

    // The text of the last box, or "" when none was shown.
    std::string LastText() const { return Boxes.empty() ? std::string() : Boxes.back().Text; }

private:
    std::optional<TFileDialogAnswer> NextDialog(bool save, const TFileDialogRequest& r) {
        Dialogs.push_back({save, r});
        if (DialogAnswers.empty())
            return std::nullopt;
        auto a = DialogAnswers.front();
        DialogAnswers.pop_front();
        return a;
    }
};

// Main-window hooks for tests: records the calls, keeps the table unless told.
#include "pdb/MainHooks.h"
class TFakeMainHooks : public TMainHooks {
public:
    bool Keep = false; // answer of KeepUnsavedChanges
    int KeepCalls = 0;
    std::vector<std::string> Recent;
    std::vector<bool> TableOpenCalls;

    bool KeepUnsavedChanges() override {
        ++KeepCalls;
        return Keep;
    }
    void AddRecentFile(const std::string& path) override { Recent.push_back(path); }
    void SetTableOpen(bool open) override { TableOpenCalls.push_back(open); }
    TOpenMemory& OpenMemory() override { return Memory; }
    TOpenMemory Memory;
    bool Offers = false; // read-only views and rescues, as the editor offers them
    bool OffersReadOnlyView() override { return Offers; }
    bool OffersRescue() override { return Offers; }
};
