#pragma once

#include <optional>
#include <string>

class TCellTable;

// The one way the non-window code reaches the user: message boxes, the busy
// pointer and the file dialogs. The main window implements it with Qt; tests
// use a scripted fake. Texts are code page 1252 bytes; paths are in the
// platform's own encoding (UTF-8 here).
enum class TMsgIcon { None, Error, Warning, Question };
enum class TMsgButtons { Ok, OkCancel, YesNo };
enum class TMsgResult { Ok, Cancel, Yes, No, Other };

struct TFileDialogRequest {
    std::string Title;
    // Pairs of description and pattern joined by '|', e.g.
    // "Velmo database (*.pdb)|*.pdb|All Files (*.*)|*.*".
    std::string Filter;
    int FilterIndex = 1;    // 1-based, as chosen last; the answer updates it
    std::string DefaultExt; // without the dot; appended when the name has none
    std::string InitialDir;
    std::string FileName; // proposed name
    bool OverwritePrompt = false;
    bool FileMustExist = false;
};

struct TFileDialogAnswer {
    std::string Path;
    int FilterIndex = 1;
};

class TUserPort {
public:
    virtual ~TUserPort() = default;
    virtual TMsgResult MessageBox(const std::string& text, const std::string& caption,
                                  TMsgIcon icon, TMsgButtons buttons,
                                  TMsgResult defaultButton = TMsgResult::Ok) = 0;
    // A box whose text names path (as it stands in text): the window keeps
    // the path on one line, shortened in its middle where the box cannot
    // hold it, and then shows it whole in the details.
    virtual TMsgResult PathMessageBox(const std::string& text, const std::string& path,
                                      const std::string& caption, TMsgIcon icon,
                                      TMsgButtons buttons,
                                      TMsgResult defaultButton = TMsgResult::Ok) {
        (void)path;
        return MessageBox(text, caption, icon, buttons, defaultButton);
    }
    // A box with one more button, captioned other, that answers Other; path
    // as for PathMessageBox, "" for none. A port that has no such button
    // shows the box without it.
    virtual TMsgResult ChoiceBox(const std::string& text, const std::string& path,
                                 const std::string& caption, TMsgIcon icon, TMsgButtons buttons,
                                 TMsgResult defaultButton, const std::string& other) {
        (void)other;
        return path.empty() ? MessageBox(text, caption, icon, buttons, defaultButton)
                            : PathMessageBox(text, path, caption, icon, buttons, defaultButton);
    }
    // Whether the read-only file at path (as text names it) may be
    // replaced: Yes or No. A port may know the answer without asking.
    virtual TMsgResult AskReplaceReadOnly(const std::string& text, const std::string& path) {
        return PathMessageBox(text, path, "Confirm", TMsgIcon::Question, TMsgButtons::YesNo,
                              TMsgResult::No);
    }
    // Whether ShowChanges shows anything.
    virtual bool CanShowChanges() const { return false; }
    // Shows what differs from ours to theirs (names as the user knows them,
    // code page 1252) and returns once the user has closed it.
    virtual void ShowChanges(const TCellTable& ours, const std::string& oursName,
                             const TCellTable& theirs, const std::string& theirsName) {
        (void)ours, (void)oursName, (void)theirs, (void)theirsName;
    }
    virtual void SetBusy(bool busy) = 0;
    // nullopt when the user cancels.
    virtual std::optional<TFileDialogAnswer> OpenFileDialog(const TFileDialogRequest& request) = 0;
    virtual std::optional<TFileDialogAnswer> SaveFileDialog(const TFileDialogRequest& request) = 0;
};

// Shows the busy pointer for the lifetime of the object.
class TBusyPointer {
public:
    explicit TBusyPointer(TUserPort& port) : Port_(port) { Port_.SetBusy(true); }
    ~TBusyPointer() { Port_.SetBusy(false); }
    TBusyPointer(const TBusyPointer&) = delete;
    TBusyPointer& operator=(const TBusyPointer&) = delete;

private:
    TUserPort& Port_;
};
