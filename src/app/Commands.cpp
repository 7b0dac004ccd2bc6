/*
 * Holds the program's commands in one table, and the menus, the pop-up and the tool bar as lists
 * that refer to them by name. CommandIndex turns such a name into a place in the table, whose
 * entry gives the handler, the caption and the rule for enabling. CommandEnabled then judges that
 * rule against a context the caller has filled in. The lists sit in a namespace of their own so
 * that the spans published at the end can bear the same names.
 */
#include "app/Commands.h"

#include <QtGlobal>
#include <cstring>

#include "app/MainWindow.h"

namespace {
namespace lists {

// Fills the Shortcut of commands that have none: the entries are given by position, so the field
// cannot be left out before the handler and the rule.
constexpr QKeyCombination kNoKey = QKeyCombination(Qt::Key_unknown);

using M = TMainWindow;
using P = TToolPicture;
using E = TEnable;
// An entry that stops after its rule takes the defaults of TCommand: no button, no hint and a
// width of 25. Names must be unique, as the lookup takes the first match, and an entry put in the
// middle moves the index of those after it. The recent-file entries use a template for their
// handlers because Handler takes no argument, so each number needs a function of its own; "F1"
// opens entry 0. Several commands may share a handler, as "Cut1" and "Cut2" do.
const TCommand kCommands[] = {
    {"New1", "&New...", Qt::CTRL | Qt::Key_N, &M::NewDatabase, E::Always, "B_New", "New", P::New},
    {"Open1", "&Open...", Qt::CTRL | Qt::Key_O, &M::Open, E::Always, "B_Open", "Open", P::Open},
    {"OpenReadOnly1", "Open &Read-Only...", kNoKey, &M::OpenReadOnly, E::Always},
    {"Close1", "&Close", kNoKey, &M::CloseDatabase, E::TableOpen},
    {"Save1", "S&ave", Qt::CTRL | Qt::Key_S, &M::Save, E::Change, "B_Save", "Save", P::Save},
    {"SaveAs1", "Save as...", kNoKey, &M::SaveAs, E::TableOpen},
    {"Install1", "&Install", Qt::CTRL | Qt::Key_I, &M::Install, E::Install, "B_Install1",
     "Install Database for Hotsync", P::Install, 30},
    {"Import1", "I&mport...", kNoKey, &M::Import, E::Always, "B_Import", "Import", P::Import},
    {"Export1", "&Export...", kNoKey, &M::Export, E::TableOpen, "B_Export", "Export", P::Export},
    {"Print1", "&Print", kNoKey, &M::Print, E::TableOpen, "B_Print", "Print", P::Print},
    {"PrintPreview1", "Print Pre&view...", kNoKey, &M::PrintPreview, E::TableOpen},
    {"Compare1", "Compare &with...", kNoKey, &M::CompareWithFile, E::TableOpen},
    {"CompareBackup1", "Compare with the &Backup", kNoKey, &M::CompareWithBackup, E::Backup},
    {"F1", "&1", kNoKey, &M::OpenRecentEntry<0>, E::Always},
    {"F2", "&2", kNoKey, &M::OpenRecentEntry<1>, E::Always},
    {"F3", "&3", kNoKey, &M::OpenRecentEntry<2>, E::Always},
    {"F4", "&4", kNoKey, &M::OpenRecentEntry<3>, E::Always},
    {"F5", "&5", kNoKey, &M::OpenRecentEntry<4>, E::Always},
    {"Exit1", "E&xit", Qt::ALT | Qt::Key_F4, &M::Exit, E::Always},

    {"Undo1", "&Undo", Qt::CTRL | Qt::Key_Z, &M::Undo, E::Undo, "B_Undo", "Undo", P::Undo},
    {"Redo1", "&Redo", Qt::CTRL | Qt::Key_Y, &M::Redo, E::Redo, "B_Redo", "Redo", P::Redo},
    {"Edit1", "Fi&eld", kNoKey, &M::EditCell, E::Change, "B_Edit1", "Edit Cell", P::EditCell},
    {"Properties", "&DB Properties", kNoKey, &M::EditProperties, E::Change},
    {"Cut1", "Cu&t Cell\tF8", kNoKey, &M::CutCell, E::Change, "B_Cut1", " Cut Cell", P::Cut, 26},
    {"Copy1", "&Copy Cell\tF9", kNoKey, &M::CopyCell, E::TableOpen, "B_Copy1", "Copy Cell",
     P::Copy},
    {"Paste1", "&Paste Cell\tF10", kNoKey, &M::PasteCell, E::Paste, "B_Paste1", "Paste Cell",
     P::Paste},

    {"Find1", "&Find", Qt::CTRL | Qt::Key_F, &M::Find, E::TableOpen, "B_Find1", "Find", P::Find},
    {"Replace1", "R&eplace...", Qt::CTRL | Qt::Key_H, &M::Replace, E::Change, "B_Replace1",
     "Replace", P::Replace},
    {"Sortnormal", "Sort &normal", kNoKey, &M::SortAscending, E::Change, "B_Sort_normal",
     "Sort normal", P::SortNormal},
    {"SortReverse", "Sort &reverse", kNoKey, &M::SortDescending, E::Change, "B_Sort_reverse",
     "Sort reverse", P::SortReverse},
    {"Append_row", "&Append Row", kNoKey, &M::AppendRow, E::Change, "B_Append_Row", "Append Row",
     P::AppendRow},
    {"Insert_Row", "&Insert Row", kNoKey, &M::InsertRow, E::Change, "B_Insert_Row", "Insert Row",
     P::InsertRow},
    {"Deleterow1", "&Delete Row", kNoKey, &M::DeleteRow, E::Change, "B_Delete_row", "DeleteRow",
     P::DeleteRow},
    {"Append_Column", "A&ppend Column", kNoKey, &M::AppendColumn, E::Change, "B_Append_column",
     "Append Column", P::AppendColumn},
    {"Insert_Column", "I&nsert Column", kNoKey, &M::InsertColumn, E::Change, "B_Insert_column",
     "Insert Column", P::InsertColumn},
    {"DeleteColumn1", "Dele&te Column", kNoKey, &M::DeleteColumn, E::Change, "B_Delete_column",
     "Delete Column", P::DeleteColumn},

    {"RecordView1", "&Record View", Qt::CTRL | Qt::Key_R, &M::ShowRecordView, E::TableOpen},

    {"Readme1", "&Read me...", QKeyCombination(Qt::Key_F1), &M::ShowReadMe, E::Always, "B_Readme",
     "Read me!", P::ReadMe},
    {"About1", "&About...", kNoKey, &M::ShowAbout, E::Always},

    // The pop-up menu's items differ from the menu's in caption, and are
    // there only while a table is shown.
    {"Cut2", "Cu&t  Cell", kNoKey, &M::CutCell, E::Changes},
    {"Copy2", "&Copy Cell", kNoKey, &M::CopyCell, E::Always},
    {"Paste2", "&Paste Cell", kNoKey, &M::PasteCell, E::Changes},
    {"Edit2", "&Edit Field", kNoKey, &M::EditCell, E::Changes},
    {"Properties2", "&DB Properties", kNoKey, &M::EditProperties, E::Changes},

    // The range commands have keys but no items.
    {"SelectAll", "Select All", Qt::CTRL | Qt::Key_A, &M::SelectAll, E::TableOpen},
    {"CopyRange", "Copy", Qt::CTRL | Qt::Key_C, &M::CopyRange, E::TableOpen},
    {"CutRange", "Cut", Qt::CTRL | Qt::Key_X, &M::CutRange, E::Change},
    {"PasteRange", "Paste", Qt::CTRL | Qt::Key_V, &M::PasteRange, E::Change},
    {"DeleteRange", "Delete", QKeyCombination(Qt::Key_Delete), &M::DeleteRange, E::Change},
};
// These commands are in the table but in none of the menus, the pop-up or the tool bar. A new
// command with keys alone belongs here too.
const char* const kKeysOnly[] = {"SelectAll", "CopyRange", "CutRange", "PasteRange", "DeleteRange"};

// Menus, pop-up and tool bar by command name; "-Name" is a separator of
// that name, "|" one of the tool bar.
const char* const kFileMenu[] = {
    "New1",     "Open1",    "OpenReadOnly1",  "Close1",  "-N12", "Save1",  "SaveAs1",
    "Install1", "-N4",      "Import1",        "Export1", "-N6",  "Print1", "PrintPreview1",
    "-N17",     "Compare1", "CompareBackup1", "-N1",     "F1",   "F2",     "F3",
    "F4",       "F5",       "-N13",           "Exit1"};
// "-N16" is a separator named "N16". The numbers follow no order, but each is used only once
// across the menus and the pop-up, so a new separator needs a number not yet taken.
const char* const kEditMenu[] = {"Undo1",      "Redo1", "-N16", "Edit1", "-N8",
                                 "Properties", "-N15",  "Cut1", "Copy1", "Paste1"};
// Names must match the table to the letter, case included: it is "Append_row" but "Insert_Row",
// and "Append_Column" with a capital.
const char* const kToolsMenu[] = {"Find1",        "Replace1", "-N10",          "Sortnormal",
                                  "SortReverse",  "-N11",     "Append_row",    "Insert_Row",
                                  "Deleterow1",   "-N7",      "Append_Column", "Insert_Column",
                                  "DeleteColumn1"};
const char* const kViewMenu[] = {"RecordView1"};
const char* const kHelpMenu[] = {"Readme1", "-N2", "About1"};
// The pop-up has commands of its own because captions and rules differ, though the handlers are
// those of the Edit menu. "Paste2", for one, does not depend on the clipboard as "Paste1" does.
const char* const kPopupMenu[] = {"Cut2", "Copy2", "Paste2", "-N9", "Edit2", "Properties2"};
// Each command named here has a button name, a hint and a picture in the table; one added without
// them would have null for the first two. The order is the bar's own: deleting a column comes
// before inserting one, the other way round from the Tools menu.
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
                                "Replace1",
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

// Each span takes its length from its array, so a new entry needs no count changed. The arrays
// last for the whole run, and the spans only point into them.
const std::span<const TCommand> kCommands(lists::kCommands);
const std::span<const char* const> kKeysOnly(lists::kKeysOnly);
const std::span<const char* const> kFileMenu(lists::kFileMenu);
const std::span<const char* const> kEditMenu(lists::kEditMenu);
const std::span<const char* const> kToolsMenu(lists::kToolsMenu);
const std::span<const char* const> kViewMenu(lists::kViewMenu);
const std::span<const char* const> kHelpMenu(lists::kHelpMenu);
const std::span<const char* const> kPopupMenu(lists::kPopupMenu);
const std::span<const char* const> kToolBar(lists::kToolBar);

// Searches from the start and compares exactly: "New1" gives 0 and "Close1" gives 3.
std::size_t CommandIndex(const char* name) {
    for (std::size_t i = 0; i < kCommands.size(); ++i)
        if (std::strcmp(kCommands[i].Name, name) == 0)
            return i;
#ifndef NDEBUG
    qFatal("No command is named %s", name);
#endif
    // This is one past the last entry, so a caller that may pass an unknown name must test for it
    // before indexing.
    return kCommands.size();
}

// Depends on nothing but its arguments, so the answer is only as fresh as the context passed in.
bool CommandEnabled(TEnable rule, const TCommandContext& context) {
    switch (rule) {
    case TEnable::Always:
        return true;
    case TEnable::TableOpen:
        return context.TableOpen;
    case TEnable::Install: // its save may write the file
        return context.TableOpen && context.CanInstall && !context.ReadOnly;
    case TEnable::Paste:
        // The clipboard flag dates from the last look at it. "PasteRange" goes by Change instead,
        // so its key does not wait on this flag.
        return context.TableOpen && context.ClipboardHasText && !context.ReadOnly;
    case TEnable::Undo:
        // A read-only view refuses undo even when there are steps, since undoing would change the
        // table.
        return context.TableOpen && context.CanUndo && !context.ReadOnly;
    case TEnable::Redo:
        return context.TableOpen && context.CanRedo && !context.ReadOnly;
    case TEnable::Change:
        return context.TableOpen && !context.ReadOnly;
    case TEnable::Changes:
        // An open table is not asked for, as the pop-up is there only while one is shown. With no
        // table and ReadOnly false, Change gives false but this gives true.
        return !context.ReadOnly;
    case TEnable::Backup:
        // ReadOnly plays no part, so a read-only view can be compared with its backup too.
        return context.TableOpen && context.BackupExists;
    }
    // Reached only by a value that is none of the enumerators. Without a default case in the
    // switch, compilers can warn when a new rule is not handled.
    return true;
}
