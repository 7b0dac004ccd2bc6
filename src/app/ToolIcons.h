#pragma once

#include <QIcon>

// The pictures of the tool buttons. Each is the desktop theme's icon of that
// name when the desktop has an icon theme that holds one, else our own
// drawing, sharp at any size.
enum class TToolPicture {
    New,
    Open,
    Save,
    Install,
    Print,
    Import,
    Export,
    Cut,
    Copy,
    Paste,
    EditCell,
    Find,
    SortNormal,
    SortReverse,
    AppendRow,
    InsertRow,
    DeleteRow,
    AppendColumn,
    InsertColumn,
    DeleteColumn,
    ReadMe,
    Application,
    Undo,
    Redo,
    Replace,
};

class QWidget;

// Our own pictures draw their lines in the button-text colour of inkFrom's
// palette as it is when they are shown (the application's without one).
QIcon ToolIcon(TToolPicture picture, const QWidget* inkFrom = nullptr);
// Our own drawing alone, without the theme.
QIcon DrawnIcon(TToolPicture picture, const QWidget* inkFrom = nullptr);
