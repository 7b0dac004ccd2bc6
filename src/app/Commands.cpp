/*
 * Holds the window's commands as one constant table, the menus, pop-up and tool bar as lists of
 * names into it, and the rules for enabling them. The main window makes one action per entry in
 * table order, so an index from CommandIndex serves for both the command and its action. Names are
 * resolved while the window is built, not by the compiler, so a list and the table must spell them
 * alike. For enabling, the window gathers its state into a context and asks CommandEnabled about
 * each entry.
 */
#include "app/Commands.h"

#include <QtGlobal>
#include <cstring>

#include "app/MainForm.h"

namespace {
namespace lists {

// Stands for no shortcut: BuildCommands compares the key with Qt::Key_unknown and then sets none.
constexpr QKeyCombination kNoKey = QKeyCombination(Qt::Key_unknown);

using M = TMainForm;
using P = TToolPicture;
using E = TEnable;
// An entry that ends after its enable rule has a null Button, so BuildCommands gives it no icon or
// tool tip. A tab in a caption matters: for "Cu&t Cell\tF8" the part after it becomes a window
// shortcut of its own, unless the rule is Always. F1 to F5 are looked up by these names for the
// recent files, so they must keep them. Names must be unique, as a search stops at the first
// match.
const TCommand kCommands[] = {
    {"New1", "&New...", Qt::CTRL | Qt::Key_N, &M::New1Click, E::Always, "B_New", "New", P::New},
    {"Open1", "&Open...", Qt::CTRL | Qt::Key_O, &M::Open1Click, E::Always, "B_Open", "Open",
     P::Open},
    {"Close1", "&Close", kNoKey, &M::Close1Click, E::TableOpen},
    {"Save1", "S&ave", Qt::CTRL | Qt::Key_S, &M::Save1Click, E::TableOpen, "B_Save", "Save",
     P::Save},
    {"SaveAs1", "Save as...", kNoKey, &M::SaveAs1Click, E::TableOpen},
    {"Install1", "&Install", Qt::CTRL | Qt::Key_I, &M::Install1Click, E::Install, "B_Install1",
     "Install Database for Hotsync", P::Install, 30},
    {"Import1", "I&mport...", kNoKey, &M::Import1Click, E::Always, "B_Import", "Import", P::Import},
    {"Export1", "&Export...", kNoKey, &M::Export1Click, E::TableOpen, "B_Export", "Export",
     P::Export},
    {"Print1", "&Print", kNoKey, &M::Print1Click, E::TableOpen, "B_Print", "Print", P::Print},
    {"PrintPreview1", "Print Pre&view...", kNoKey, &M::PrintPreview1Click, E::TableOpen},
    {"F1", "&1", kNoKey, &M::F1Click, E::Always},
    {"F2", "&2", kNoKey, &M::F2Click, E::Always},
    {"F3", "&3", kNoKey, &M::F3Click, E::Always},
    {"F4", "&4", kNoKey, &M::F4Click, E::Always},
    {"F5", "&5", kNoKey, &M::F5Click, E::Always},
    {"Exit1", "E&xit", Qt::ALT | Qt::Key_F4, &M::Exit1Click, E::Always},

    {"Undo1", "&Undo", Qt::CTRL | Qt::Key_Z, &M::Undo1Click, E::Undo, "B_Undo", "Undo", P::Undo},
    {"Redo1", "&Redo", Qt::CTRL | Qt::Key_Y, &M::Redo1Click, E::Redo, "B_Redo", "Redo", P::Redo},
    {"Edit1", "Fi&eld", kNoKey, &M::Edit1Click, E::TableOpen, "B_Edit1", "Edit Cell", P::EditCell},
    {"Properties", "&DB Properties", kNoKey, &M::PropertiesClick, E::TableOpen},
    {"Cut1", "Cu&t Cell\tF8", kNoKey, &M::Cut1Click, E::TableOpen, "B_Cut1", " Cut Cell", P::Cut,
     26},
    {"Copy1", "&Copy Cell\tF9", kNoKey, &M::Copy1Click, E::TableOpen, "B_Copy1", "Copy Cell",
     P::Copy},
    {"Paste1", "&Paste Cell\tF10", kNoKey, &M::Paste1Click, E::Paste, "B_Paste1", "Paste Cell",
     P::Paste},

    {"Find1", "&Find", Qt::CTRL | Qt::Key_F, &M::Find1Click, E::TableOpen, "B_Find1", "Find",
     P::Find},
    {"Sortnormal", "Sort &normal", kNoKey, &M::SortnormalClick, E::TableOpen, "B_Sort_normal",
     "Sort normal", P::SortNormal},
    {"SortReverse", "Sort &reverse", kNoKey, &M::SortReverseClick, E::TableOpen, "B_Sort_reverse",
     "Sort reverse", P::SortReverse},
    {"Append_row", "&Append Row", kNoKey, &M::Append_rowClick, E::TableOpen, "B_Append_Row",
     "Append Row", P::AppendRow},
    {"Insert_Row", "&Insert Row", kNoKey, &M::Insert_RowClick, E::TableOpen, "B_Insert_Row",
     "Insert Row", P::InsertRow},
    {"Deleterow1", "&Delete Row", kNoKey, &M::Delete_Row1Click, E::TableOpen, "B_Delete_row",
     "DeleteRow", P::DeleteRow},
    {"Append_Column", "A&ppend Column", kNoKey, &M::Append_ColumnClick, E::TableOpen,
     "B_Append_column", "Append Column", P::AppendColumn},
    {"Insert_Column", "I&nsert Column", kNoKey, &M::Insert_ColumnClick, E::TableOpen,
     "B_Insert_column", "Insert Column", P::InsertColumn},
    {"DeleteColumn1", "Dele&te Column", kNoKey, &M::Delete_Column1Click, E::TableOpen,
     "B_Delete_column", "Delete Column", P::DeleteColumn},

    {"Readme1", "&Read me...", QKeyCombination(Qt::Key_F1), &M::Readme1Click, E::Always, "B_Readme",
     "Read me!", P::ReadMe},
    {"About1", "&About...", kNoKey, &M::About1Click, E::Always},

    // The pop-up menu's items differ from the menu's in caption, and are
    // there only while a table is shown.
    {"Cut2", "Cu&t  Cell", kNoKey, &M::Cut1Click, E::Always},
    {"Copy2", "&Copy Cell", kNoKey, &M::Copy1Click, E::Always},
    {"Paste2", "&Paste Cell", kNoKey, &M::Paste1Click, E::Always},
    {"Edit2", "&Edit Field", kNoKey, &M::Edit1Click, E::Always},
    {"Properties2", "&DB Properties", kNoKey, &M::PropertiesClick, E::Always},

    // The range commands have keys but no items.
    {"SelectAll", "Select All", Qt::CTRL | Qt::Key_A, &M::SelectAllClick, E::TableOpen},
    {"CopyRange", "Copy", Qt::CTRL | Qt::Key_C, &M::CopyRangeClick, E::TableOpen},
    {"CutRange", "Cut", Qt::CTRL | Qt::Key_X, &M::CutRangeClick, E::TableOpen},
    {"PasteRange", "Paste", Qt::CTRL | Qt::Key_V, &M::PasteRangeClick, E::TableOpen},
    {"DeleteRange", "Delete", QKeyCombination(Qt::Key_Delete), &M::DeleteRangeClick, E::TableOpen},
};
// An action's shortcut works only once the action is added to a widget. These are in no menu, so
// BuildCommands adds them to the window itself; a command left out here would have a dead key.
const char* const kKeysOnly[] = {"SelectAll", "CopyRange", "CutRange", "PasteRange", "DeleteRange"};

// Menus, pop-up and tool bar by command name; "-Name" is a separator of
// that name, "|" one of the tool bar.
const char* const kFileMenu[] = {
    "New1", "Open1",   "Close1",  "-N12", "Save1",  "SaveAs1",       "Install1",
    "-N4",  "Import1", "Export1", "-N6",  "Print1", "PrintPreview1", "-N1",
    "F1",   "F2",      "F3",      "F4",   "F5",     "-N13",          "Exit1"};
// Opening this menu looks at the clipboard again, so Paste1 is up to date when shown. The captions
// of Undo1 and Redo1 are rewritten at run time with the name of the step.
const char* const kEditMenu[] = {"Undo1",      "Redo1", "-N16", "Edit1", "-N8",
                                 "Properties", "-N15",  "Cut1", "Copy1", "Paste1"};
// The spelling must match the table to the letter: "Deleterow1" has no underscore, while
// "Insert_Row" has one and a capital R.
const char* const kToolsMenu[] = {"Find1", "-N10",          "Sortnormal",    "SortReverse",
                                  "-N11",  "Append_row",    "Insert_Row",    "Deleterow1",
                                  "-N7",   "Append_Column", "Insert_Column", "DeleteColumn1"};
const char* const kHelpMenu[] = {"Readme1", "-N2", "About1"};
const char* const kPopupMenu[] = {"Cut2", "Copy2", "Paste2", "-N9", "Edit2", "Properties2"};
// Each command named here has a Button, Hint and Picture in the table. BuildToolBar takes the
// button's object name and width from there, so a command added here needs them too.
const char* const kToolBar[] = {"New1",
                                "Open1",
                                "Save1",
                                "Install1",
                                "|",
                                "Print1",
                                "Import1",
                                "Export1",
                                "|",
                                "Cut1",
                                "Copy1",
                                "Paste1",
                                "|",
                                "Edit1",
                                "Find1",
                                "|",
                                "Sortnormal",
                                "SortReverse",
                                "|",
                                "Append_row",
                                "Insert_Row",
                                "Deleterow1",
                                "|",
                                "Append_Column",
                                "DeleteColumn1",
                                "Insert_Column",
                                "|",
                                "Readme1",
                                "|",
                                "Undo1",
                                "Redo1"};

} // namespace lists
} // namespace

// The spans take their lengths from the arrays, so adding an entry needs no count changed. The
// arrays live as long as the program, which keeps the views valid.
const std::span<const TCommand> kCommands(lists::kCommands);
const std::span<const char* const> kKeysOnly(lists::kKeysOnly);
// BuildMenu picks the separators N1 and N13 out of this list by name, and RebuildRecentMenu uses
// both, so they must stay in it. N1 is hidden while there are no recent files.
const std::span<const char* const> kFileMenu(lists::kFileMenu);
const std::span<const char* const> kEditMenu(lists::kEditMenu);
const std::span<const char* const> kToolsMenu(lists::kToolsMenu);
const std::span<const char* const> kHelpMenu(lists::kHelpMenu);
const std::span<const char* const> kPopupMenu(lists::kPopupMenu);
const std::span<const char* const> kToolBar(lists::kToolBar);

// Searches from the front with an exact, case-sensitive comparison.
std::size_t CommandIndex(const char* name) {
    for (std::size_t i = 0; i < kCommands.size(); ++i)
        if (std::strcmp(kCommands[i].Name, name) == 0)
            return i;
#ifndef NDEBUG
    // qFatal ends the program, so a misspelt name shows as soon as a debug build makes its window.
    qFatal("No command is named %s", name);
#endif
    // One past the last index, so callers must test it before indexing: Command turns it into a
    // null pointer and BuildToolBar skips the name.
    return kCommands.size();
}

// Judges by the context alone, so the answer is only as fresh as what the caller put in. Each rule
// but Always also needs an open table: with text on the clipboard but no table, Paste gives false.
bool CommandEnabled(TEnable rule, const TCommandContext& context) {
    switch (rule) {
    case TEnable::Always:
        return true;
    case TEnable::TableOpen:
        return context.TableOpen;
    case TEnable::Install:
        return context.TableOpen && context.CanInstall;
    case TEnable::Paste:
        return context.TableOpen && context.ClipboardHasText;
    case TEnable::Undo:
        return context.TableOpen && context.CanUndo;
    case TEnable::Redo:
        return context.TableOpen && context.CanRedo;
    }
    // The switch handles every enumerator and has no default, so a compiler can warn when a new
    // one lacks its case. Only a value outside the enumeration gets here.
    return true;
}
