#pragma once

class QAccessibleInterface;
class QTableView;

// A table view as a screen reader meets it, in place of Qt's own: the same
// children (the corner, the field headers, then each row's header and its
// cells), but cells that also carry a text interface, so that a reader can
// read a cell's text by character and word.
QAccessibleInterface* NewTableAccessible(QTableView* view);
