#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "document/Document.h"
#include "document/UndoHistory.h"

// The kinds of edit a step of the history is made of, each keeping only what
// its change would lose; for the history alone.
struct TUndoHistory::TEdit {
    virtual ~TEdit() = default;
    virtual void Undo(TDocument& doc) = 0;
    virtual void Redo(TDocument& doc) = 0;
    virtual std::size_t Bytes() const = 0;
    // Whether a rewrite of range right after this edit loses nothing this
    // edit has not kept already.
    virtual bool Covers(const TCellRange&) const { return false; }
    // Whether undoing this edit now would leave the document as it is.
    virtual bool Unchanged(const TDocument&) const { return false; }
    // The column of a width edit; -1 for any other.
    virtual int WidthColumn() const { return -1; }
    virtual bool IsNameEdit() const { return false; }
};

using TUndoEdit = TUndoHistory::TEdit;

// Rewritten cells: what the range holds now, before the change.
std::unique_ptr<TUndoEdit> CellsEdit(const TCellTable& table, const TCellRange& range);
std::unique_ptr<TUndoEdit> RowsInsertedEdit(int first, int count);
// Rows or columns about to go, with their cells.
std::unique_ptr<TUndoEdit> RowsRemovingEdit(const TCellTable& table, int first, int count);
std::unique_ptr<TUndoEdit> ColumnsInsertedEdit(int first, int count);
std::unique_ptr<TUndoEdit> ColumnsRemovingEdit(const TCellTable& table, int first, int count);
// A record (rows) or a field moved from one place to another.
std::unique_ptr<TUndoEdit> MoveEdit(bool rows, int from, int to);
std::unique_ptr<TUndoEdit> WidthEdit(int col, int oldWidth);
// A sort: the new order of the records, as their former places.
std::unique_ptr<TUndoEdit> ReorderEdit(std::vector<int> order);
std::unique_ptr<TUndoEdit> NameEdit(std::string old);
