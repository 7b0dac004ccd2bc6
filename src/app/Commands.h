#pragma once

#include <QKeyCombination>
#include <cstddef>
#include <span>

#include "app/ToolIcons.h"

class TMainWindow;

// When a command can be given.
enum class TEnable {
    Always,
    TableOpen,
    Install, // a table is open and Palm Desktop has a user
    Paste,   // a table is open and the clipboard held text when last looked at
    Undo,    // a table is open and there is a step to undo
    Redo,    // ... or to redo
    Change,  // a table is open that may change (no read-only view)
    Changes, // no read-only view is open (the pop-up's changing items)
    Backup,  // a table is open whose file has a backup beside it
};

// One command: its menu item (or pop-up item) and, where it has one, its
// tool button, which is the same action. Shortcuts shown after a tab in the
// caption are the window's own (EditShortcut).
struct TCommand {
    const char* Name; // the action's object name
    const char* Caption;
    QKeyCombination Shortcut;
    void (TMainWindow::*Handler)();
    TEnable Enable;
    const char* Button = nullptr; // the tool button's object name
    const char* Hint = nullptr;
    TToolPicture Picture = TToolPicture::Application;
    int ButtonWidth = 25;
};

// What the enable rules look at.
struct TCommandContext {
    bool TableOpen = false;
    bool CanInstall = false;       // Palm Desktop has a user
    bool ClipboardHasText = false; // when last looked at
    bool CanUndo = false;
    bool CanRedo = false;
    bool ReadOnly = false;     // the table is a read-only view
    bool BackupExists = false; // FILE.pd_ beside the table's file
};
bool CommandEnabled(TEnable rule, const TCommandContext& context);

// Every command, in the order of the window's actions.
extern const std::span<const TCommand> kCommands;
// The place in kCommands of the command of that name. A name that is none
// stops a debug build; elsewhere it gives kCommands.size().
std::size_t CommandIndex(const char* name);

// The range commands: keys, no items.
extern const std::span<const char* const> kKeysOnly;
// Menus, pop-up and tool bar by command name; "-Name" is a separator of
// that name, "|" one of the tool bar.
extern const std::span<const char* const> kFileMenu;
extern const std::span<const char* const> kEditMenu;
extern const std::span<const char* const> kToolsMenu;
extern const std::span<const char* const> kViewMenu;
extern const std::span<const char* const> kHelpMenu;
extern const std::span<const char* const> kPopupMenu;
extern const std::span<const char* const> kToolBar;
