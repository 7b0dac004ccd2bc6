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

QIcon ToolIcon(TToolPicture picture);
// Our own drawing alone, without the theme.
QIcon DrawnIcon(TToolPicture picture);
