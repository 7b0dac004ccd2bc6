#pragma once

#include <QList>
#include <QString>

class QAbstractItemView;
class QMenu;
class QModelIndex;
class QObject;
class QPoint;
class QWidget;

// What a screen reader is told beyond what Qt tells it by itself.

// A caption as it is read aloud: no access-key '&', no key after a tab
// ("Cu&t Cell\tF8" is "Cut Cell").
QString SpokenCaption(const QString& caption);

// Where a cell stands, as a screen reader says it with the cell's text:
// "Name, record 0003" from the view's column and row headers.
QString CellPlace(const QModelIndex& index);

// Makes a table view tell a screen reader of its current cell: its text
// whenever a command changes it (a typed key, a dialog, a paste, an undo),
// and the cell itself, not the table as a whole, when the view gets the
// focus back (a dialog closed).
void AnnounceCurrentCell(QAbstractItemView* view);

// The in-place editor of a cell is named by the cell's place.
void NameCellEditor(QWidget* editor, const QModelIndex& index);

// Drops what a screen reader knew of the object: it meets it as a new one
// the next time.
void ForgetAccessible(QObject* object);

// Menu items whose caption shows their key after a tab ("Cu&t Cell\tF8")
// are named without it, the key given as their shortcut instead. Once for
// the program.
void NameMenuItemsWithoutKeys();
// The factory it installs: an interface for such an item, else null. The
// caller owns what it returns when it is not handed to Qt.
class QAccessibleInterface* KeyedMenuItemFactory(const QString& className, QObject* object);

// A pop-up menu that the keyboard (the Menu key, Shift+F10) opens over one
// of the sources lights its first item, so that a screen reader reads it at
// once; opened by the mouse it lights nothing, as menus do. The menu is
// opened with PopUpMenu.
void LightFirstItemFromKeyboard(QMenu* menu, const QList<QWidget*>& sources);
void PopUpMenu(QMenu* menu, const QPoint& at);
