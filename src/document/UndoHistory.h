#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/Document.h"

// The undo history of a document: a list of steps, each the changes one
// command made, recorded from the document's announcements. A step keeps
// only what the change would otherwise lose: the old texts of rewritten
// cells, the rows or columns taken out, the order a sort left (never a copy
// of the table), in one buffer of texts per change. A width set by a
// command is part of its step; widths set outside a step (dragged at the
// header border) and the current cell are not changes of their own; a step
// takes the current cell back to where it was.
//
// Modified: the history knows the value of Modified at every point of it,
// so undoing or redoing gives the value the document had there; a save (a
// Modified going false outside a step) makes the point it happens at the
// clean one, and every point reached from it only through steps that do not
// count as changes (a sort) clean too.
class TUndoHistory : private TDocumentObserver {
public:
    explicit TUndoHistory(TDocument& doc);
    ~TUndoHistory() override;
    TUndoHistory(const TUndoHistory&) = delete;
    TUndoHistory& operator=(const TUndoHistory&) = delete;

    // One step for every change announced until EndStep. A step begun while
    // another is open is part of the open one. A step that changed nothing,
    // or whose changes came back to where they began, is not kept.
    // countsAsChange is false for a command that leaves Modified alone (a
    // sort); keepsWidths is false for a step that the widths the user drags
    // meanwhile are no part of (typing into a cell).
    void BeginStep(std::string name, bool countsAsChange = true, bool keepsWidths = true);
    void EndStep();
    bool StepOpen() const { return Depth_ > 0; }

    // Changes announced while no step is open are kept as a step of their
    // own, open until the next step, undo, redo or CloseLooseStep, which
    // may give it a name ("Change" otherwise).
    void CloseLooseStep(std::string name = std::string());

    // Runs change, which rewrites the data cells of the table by moving
    // whole records, recording only the order it leaves instead of the
    // cells: change returns order, where new row i holds the data cells old
    // row order[i - 1] held (rows from 1).
    void RecordReorder(const std::function<std::vector<int>()>& change);

    bool CanUndo() const;
    bool CanRedo() const;
    // The names of the steps Undo and Redo would take; "" when none.
    std::string UndoName() const;
    std::string RedoName() const;
    void Undo();
    void Redo();

    // Starts a new history (Open, New, Import, Close).
    void Clear();

    std::size_t StepCount() const { return Steps_.size(); }
    // Bytes held by the steps, as far as their texts and lists go.
    std::size_t MemoryUse() const { return Bytes_; }
    // The oldest steps go when the history would hold more than this; the
    // newest step always stays.
    void SetMemoryLimit(std::size_t bytes);

    // After every change of what Undo and Redo would do.
    std::function<void()> OnChanged;

    struct TEdit;

private:
    struct TStep;

    // TDocumentObserver.
    void CellsChanging(const TCellRange& range) override;
    void RowsInserted(int first, int count) override;
    void RowsRemoving(int first, int count) override;
    void RowMoved(int from, int to) override;
    void ColumnsInserted(int first, int count) override;
    void ColumnsRemoving(int first, int count) override;
    void ColumnMoved(int from, int to) override;
    void ColumnWidthChanged(int c, int oldWidth) override;
    void TableReplaced() override;
    void ModifiedChanged(bool old) override;
    void DatabaseNameChanged(const std::string& old) override;

    bool Recording() const { return Paused_ == 0; }
    TStep& OpenStep();
    void Add(std::unique_ptr<TEdit> edit);
    void CloseStep();
    void Trim();
    void MarkClean();
    void Changed();

    TDocument& Doc_;
    std::vector<std::unique_ptr<TStep>> Steps_;
    // Modified at each point: ModifiedAt_[i] after the first i steps.
    std::vector<bool> ModifiedAt_;
    std::size_t Done_ = 0; // steps done; the rest can be redone
    std::unique_ptr<TStep> Open_;
    int Depth_ = 0; // of BeginStep without EndStep
    int Paused_ = 0;
    std::size_t Bytes_ = 0;
    std::size_t Limit_ = 64u << 20;
};

// BeginStep for the lifetime of the object.
class TUndoStep {
public:
    TUndoStep(TUndoHistory& history, std::string name, bool countsAsChange = true)
        : History_(history) {
        History_.BeginStep(std::move(name), countsAsChange);
    }
    ~TUndoStep() { History_.EndStep(); }
    TUndoStep(const TUndoStep&) = delete;
    TUndoStep& operator=(const TUndoStep&) = delete;

private:
    TUndoHistory& History_;
};
