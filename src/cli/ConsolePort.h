#pragma once

#include <functional>
#include <string>

#include "document/UserPort.h"
#include "pdb/MainHooks.h"

// The user port of velmo: nothing is shown and nothing is asked. Every
// message box becomes one line on standard error, "velmo: FILE: text", in a
// Unix tool's words where the box speaks of the editor; a question gets the
// answer given on the command line.
class TConsolePort : public TUserPort {
public:
    // goOn: the answer to questions (OK or Yes when true, else Cancel or No).
    explicit TConsolePort(bool goOn) : GoOn_(goOn) {}

    TMsgResult MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon,
                          TMsgButtons buttons, TMsgResult defaultButton) override;
    // force: Yes; otherwise No, said as a refusal.
    TMsgResult AskReplaceReadOnly(const std::string& text, const std::string& path) override;
    void SetBusy(bool) override {}
    // Every path is on the command line, so a dialog is never wanted.
    std::optional<TFileDialogAnswer> OpenFileDialog(const TFileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<TFileDialogAnswer> SaveFileDialog(const TFileDialogRequest&) override {
        return std::nullopt;
    }

    // force: a read-only file is replaced without a word.
    void SetForce(bool force) { Force_ = force; }
    // The file the next messages are about, as given; "" for none.
    void SetSubject(const std::string& path) { Subject_ = path; }
    // Says utf8 as a message about the subject.
    void Say(const std::string& utf8) const;
    // Why the format question of an import was asked, in a line's words.
    std::function<std::string()> FormatCause;

    int MessagesShown() const { return Shown_; }
    int ErrorsShown() const { return Errors_; }

private:
    std::string Wording(const std::string& text) const;

    bool GoOn_;
    bool Force_ = false;
    int Shown_ = 0;
    int Errors_ = 0;
    std::string Subject_;
};

// The main window's part: no table is kept, so nothing is ever at stake.
class TConsoleHooks : public TMainHooks {
public:
    bool KeepUnsavedChanges() override { return false; }
    void AddRecentFile(const std::string&) override {}
    void SetTableOpen(bool open) override { TableOpen = open; }
    TOpenMemory& OpenMemory() override { return Memory_; }
    // Every command only reads its databases.
    bool ReadsOnly() const override { return true; }

    bool TableOpen = false;

private:
    TOpenMemory Memory_;
};

// Control characters (C0, DEL and C1) as escapes: \n, \r, \t, else \xHH,
// so that no text can drive the terminal or split a line. Other bytes stay.
std::string EscapeControls(const std::string& utf8);
// A code page 1252 text as UTF-8, its control characters escaped.
std::string ConsoleText(const std::string& ansi);
// Writes a line (a line feed is added) to standard output or error.
void PrintLine(const std::string& utf8);
void PrintError(const std::string& utf8);
// Flushes standard output; false, with the system's words in why, when any
// write to it failed.
bool StandardOutputWritten(std::string& why);

// Lets through only Qt's errors: its notes (a missing runtime folder and the
// like) are none of the commands' messages.
void ShowOnlyQtErrors();
// The exit status of a command given status: a command whose output did not
// reach standard output (a full disk, a pipe that refuses it) has failed,
// whatever it did besides. A reader that went away ends the program by
// SIGPIPE before this, as for any other tool.
int FinishCommand(int status);
