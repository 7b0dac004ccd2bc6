#pragma once

#include <string>

struct TDateTime;

// A block of cells in table coordinates (row 0 the field names, column 0
// the record numbers), both corners included.
struct TCellRange {
    int Left = 0, Top = 0, Right = -1, Bottom = -1;
    bool Empty() const { return Right < Left || Bottom < Top; }
    int Cols() const { return Right - Left + 1; }
    int Rows() const { return Bottom - Top + 1; }
    friend bool operator==(const TCellRange&, const TCellRange&) = default;
};

// What the table and the document announce about every change made to them.
//
// The contract:
// - Every change of cells, counts, order, widths and the current cell is
//   announced, whoever makes it; nothing needs to be told after the fact.
// - Changes of cells and of the shape come in pairs: the ...ing call before
//   the change, while the table still shows the old state, and the ...ed
//   call after it, when it shows the new one. Between the two the table may
//   be read but not changed by the observer.
// - The single values (a width, the current cell, the document values) are
//   announced once, after the change, with the value they had before.
// - Indexes are those of the table at the moment of the call: before the
//   change for the ...ing call, after it for the ...ed call. Moves give the
//   index before the move (from) and after it (to).
// - A bulk change (a sort, renumbering, a whole new table) is announced as
//   one pair over everything it may touch; the steps inside it are not
//   announced one by one.
// So a recorder can keep, on each ...ing call, what is about to be lost (the
// old texts of a range, the rows or columns about to go) and undo any change
// from that and the ...ed call; a view can translate every pair into its own
// begin and end notifications.
class TTableObserver {
public:
    virtual ~TTableObserver() = default;

    virtual void CellsChanging(const TCellRange&) {}
    virtual void CellsChanged(const TCellRange&) {}
    // count rows before row first (inserting), or rows first..first+count-1.
    virtual void RowsInserting(int /*first*/, int /*count*/) {}
    virtual void RowsInserted(int /*first*/, int /*count*/) {}
    virtual void RowsRemoving(int /*first*/, int /*count*/) {}
    virtual void RowsRemoved(int /*first*/, int /*count*/) {}
    virtual void RowMoving(int /*from*/, int /*to*/) {}
    virtual void RowMoved(int /*from*/, int /*to*/) {}
    // Columns move with their widths; inserted columns come with theirs.
    virtual void ColumnsInserting(int /*first*/, int /*count*/) {}
    virtual void ColumnsInserted(int /*first*/, int /*count*/) {}
    virtual void ColumnsRemoving(int /*first*/, int /*count*/) {}
    virtual void ColumnsRemoved(int /*first*/, int /*count*/) {}
    virtual void ColumnMoving(int /*from*/, int /*to*/) {}
    virtual void ColumnMoved(int /*from*/, int /*to*/) {}
    // Everything may change between these two: counts, cells, widths and
    // the current cell.
    virtual void TableReplacing() {}
    virtual void TableReplaced() {}

    virtual void ColumnWidthChanged(int /*c*/, int /*oldWidth*/) {}
    virtual void CurrentCellChanged(int /*oldCol*/, int /*oldRow*/) {}
};

// The table's announcements and those of the values kept beside it.
class TDocumentObserver : public TTableObserver {
public:
    virtual void ModifiedChanged(bool /*old*/) {}
    virtual void DatabaseNameChanged(const std::string& /*old*/) {}
    virtual void DatabaseDateChanged(const TDateTime& /*old*/) {}
    virtual void FileNameChanged(const std::string& /*old*/) {}
    virtual void ReadOnlyChanged(bool /*old*/) {}
};
