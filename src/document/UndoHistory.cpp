/*
 * Turns the changes a document announces into edits and plays them back to undo or redo. An
 * observer callback makes the edit, Add puts it in the open step, and CloseStep files that step in
 * Steps_. Done_ splits Steps_ into steps to undo and steps to redo, while ModifiedAt_ keeps one
 * entry more than Steps_, for the points around them. Paused_ must be above zero while the history
 * itself changes the document, or its own work would be recorded.
 */
#include "document/UndoHistory.h"

#include "document/UndoEdits.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

struct TUndoHistory::TStep {
    std::string Name;
    bool CountsAsChange = true;
    bool KeepsWidths = false;
    std::vector<std::unique_ptr<TEdit>> Edits;
    int ColBefore = 0, RowBefore = 0, ColAfter = 0, RowAfter = 0;
    std::size_t Bytes = 0;

    // Every edit would leave the document as it is: the step changed nothing.
    bool Unchanged(const TDocument& doc) const {
        return std::all_of(Edits.begin(), Edits.end(),
                           [&](const auto& e) { return e->Unchanged(doc); });
    }

    // Counts capacities, not sizes, as that is the memory held. An undo or redo can alter the
    // result, so both measure again.
    std::size_t Measure() const {
        std::size_t n = sizeof *this + Name.capacity() + Edits.capacity() * sizeof(void*);
        for (const auto& e : Edits)
            n += e->Bytes();
        return n;
    }
};

TUndoHistory::TUndoHistory(TDocument& doc) : Doc_(doc) {
    // The point before any step, so that ModifiedAt_[Done_] exists from the start.
    ModifiedAt_.push_back(doc.Modified());
    Doc_.AddObserver(this);
}

TUndoHistory::~TUndoHistory() {
    Doc_.RemoveObserver(this);
}

// A nested call only raises Depth_: its name and flags are dropped, and those of the outermost
// call hold.
void TUndoHistory::BeginStep(std::string name, bool countsAsChange, bool keepsWidths) {
    if (Depth_++ > 0)
        return;
    CloseLooseStep();
    ModifiedAt_[Done_] = Doc_.Modified();
    Open_ = std::make_unique<TStep>();
    Open_->Name = std::move(name);
    Open_->CountsAsChange = countsAsChange;
    Open_->KeepsWidths = keepsWidths;
    Open_->ColBefore = Doc_.Table.Col();
    Open_->RowBefore = Doc_.Table.Row();
}

void TUndoHistory::EndStep() {
    if (Depth_ == 0)
        return;
    if (--Depth_ == 0)
        CloseStep();
}

void TUndoHistory::CloseLooseStep(std::string name) {
    if (Depth_ > 0 || !Open_)
        return;
    if (!name.empty())
        Open_->Name = std::move(name);
    CloseStep();
}

TUndoHistory::TStep& TUndoHistory::OpenStep() {
    if (!Open_) { // a change no command announced: a step of its own
        Open_ = std::make_unique<TStep>();
        Open_->Name = "Change";
        Open_->ColBefore = Doc_.Table.Col();
        Open_->RowBefore = Doc_.Table.Row();
    }
    return *Open_;
}

void TUndoHistory::Add(std::unique_ptr<TEdit> edit) {
    TStep& step = OpenStep();
    const bool first = step.Edits.empty();
    step.Edits.push_back(std::move(edit));
    if (first && Depth_ == 0)
        Changed(); // a loose change can be undone from now on
}

void TUndoHistory::CloseStep() {
    std::unique_ptr<TStep> step = std::move(Open_);
    if (!step)
        return;
    // Tested before the steps to redo are cut, so that a step without effect leaves them in place.
    if (step->Unchanged(Doc_)) { // no edits, or edits that came back to where they began
        ModifiedAt_[Done_] = Doc_.Modified();
        if (!step->Edits.empty())
            Changed(); // a loose step offered for undo is gone
        return;
    }
    step->ColAfter = Doc_.Table.Col();
    step->RowAfter = Doc_.Table.Row();
    step->Bytes = step->Measure();
    // A kept step ends what could be redone. With 5 steps and Done_ at 3, the last two go and
    // ModifiedAt_ shrinks to 4 entries; the new step then makes it 4 steps and 5 entries.
    for (std::size_t i = Done_; i < Steps_.size(); ++i)
        Bytes_ -= Steps_[i]->Bytes;
    Steps_.resize(Done_);
    ModifiedAt_.resize(Done_ + 1);
    Bytes_ += step->Bytes;
    Steps_.push_back(std::move(step));
    ModifiedAt_.push_back(Doc_.Modified());
    ++Done_;
    Trim();
    Changed();
}

// Each dropped step takes the point before it along, so that the indexes still match. Steps of 30,
// 30 and 20 MiB under a limit of 64 lose the first and stay at 50. With Done_ at 0 the front step
// is one to redo, which the later ones build on, so it stays.
void TUndoHistory::Trim() {
    while (Bytes_ > Limit_ && Steps_.size() > 1 && Done_ > 0) {
        Bytes_ -= Steps_.front()->Bytes;
        Steps_.erase(Steps_.begin());
        ModifiedAt_.erase(ModifiedAt_.begin());
        --Done_;
    }
}

void TUndoHistory::SetMemoryLimit(std::size_t bytes) {
    Limit_ = bytes;
    Trim();
    Changed();
}

void TUndoHistory::RecordReorder(const std::function<std::vector<int>()>& change) {
    std::vector<int> order;
    ++Paused_;
    try {
        order = change();
    } catch (...) {
        --Paused_;
        throw;
    }
    --Paused_;
    bool moved = false;
    // Rows count from 1: {1, 2, 3} is no move and adds nothing, {2, 1, 3} differs at i = 0.
    for (std::size_t i = 0; i < order.size() && !moved; ++i)
        moved = order[i] != static_cast<int>(i) + 1;
    if (moved)
        Add(ReorderEdit(std::move(order)));
}

bool TUndoHistory::CanUndo() const {
    return Done_ > 0 || (Depth_ == 0 && Open_ && !Open_->Edits.empty());
}

// Pending loose edits rule out a redo, as they were made on top of the present point.
bool TUndoHistory::CanRedo() const {
    return !(Depth_ == 0 && Open_ && !Open_->Edits.empty()) && Done_ < Steps_.size();
}

std::string TUndoHistory::UndoName() const {
    if (Depth_ == 0 && Open_ && !Open_->Edits.empty())
        return Open_->Name;
    return Done_ > 0 ? Steps_[Done_ - 1]->Name : std::string();
}

std::string TUndoHistory::RedoName() const {
    return CanRedo() ? Steps_[Done_]->Name : std::string();
}

void TUndoHistory::Undo() {
    if (Depth_ > 0)
        return;
    // Loose edits that had an effect become the newest step here, and so the one undone.
    CloseLooseStep();
    if (Done_ == 0)
        return;
    TStep& step = *Steps_[Done_ - 1];
    ++Paused_;
    // Backwards, because the positions in an edit fit the table as it was just after that edit.
    for (auto it = step.Edits.rbegin(); it != step.Edits.rend(); ++it)
        (*it)->Undo(Doc_);
    --Done_;
    TCellTable& t = Doc_.Table;
    // Keeps the cell inside the table: row 9 with a RowCount of 6 becomes 5. The inner max is
    // there because std::clamp needs an upper bound no lower than the lower one.
    t.SetCurrent(std::clamp(step.ColBefore, 1, std::max(1, t.ColCount() - 1)),
                 std::clamp(step.RowBefore, 1, std::max(1, t.RowCount() - 1)));
    // Done_ is already lowered, so this is the value before the step. Recording is still paused,
    // or ModifiedChanged could take a false set here for a save.
    Doc_.SetModified(ModifiedAt_[Done_]);
    --Paused_;
    Bytes_ -= step.Bytes;
    step.Bytes = step.Measure();
    Bytes_ += step.Bytes;
    Changed();
}

void TUndoHistory::Redo() {
    if (Depth_ > 0)
        return;
    CloseLooseStep();
    if (Done_ >= Steps_.size())
        return;
    TStep& step = *Steps_[Done_];
    ++Paused_;
    for (auto& edit : step.Edits)
        edit->Redo(Doc_);
    ++Done_;
    TCellTable& t = Doc_.Table;
    t.SetCurrent(std::clamp(step.ColAfter, 1, std::max(1, t.ColCount() - 1)),
                 std::clamp(step.RowAfter, 1, std::max(1, t.RowCount() - 1)));
    Doc_.SetModified(ModifiedAt_[Done_]);
    --Paused_;
    Bytes_ -= step.Bytes;
    step.Bytes = step.Measure();
    Bytes_ += step.Bytes;
    Changed();
}

void TUndoHistory::Clear() {
    Steps_.clear();
    // Inside BeginStep the open step stays, emptied but with its name, for the changes still to
    // come before EndStep.
    if (Open_)
        Open_->Edits.clear();
    if (Depth_ == 0)
        Open_.reset();
    ModifiedAt_.assign(1, Doc_.Modified());
    Done_ = 0;
    Bytes_ = 0;
    Changed();
}

void TUndoHistory::MarkClean() {
    // The document now matches its file here; so does every point reached
    // from here through steps that are no change; every other point differs.
    for (std::size_t i = 0; i < ModifiedAt_.size(); ++i)
        ModifiedAt_[i] = true;
    ModifiedAt_[Done_] = false;
    // With the steps change, sort, change and Done_ at 1, the entries become true, false, false,
    // true: the sort carries the clean point forward, and the changes on both sides stop it.
    for (std::size_t i = Done_; i < Steps_.size() && !Steps_[i]->CountsAsChange; ++i)
        ModifiedAt_[i + 1] = false;
    for (std::size_t i = Done_; i > 0 && !Steps_[i - 1]->CountsAsChange; --i)
        ModifiedAt_[i - 1] = false;
}

void TUndoHistory::Changed() {
    if (OnChanged)
        OnChanged();
}

// --- Announcements -----------------------------------------------------------

void TUndoHistory::CellsChanging(const TCellRange& range) {
    if (!Recording() || range.Empty())
        return;
    // Only the last edit is asked, since after an insertion or a move the positions in an older
    // one may mean other cells.
    if (Open_ && !Open_->Edits.empty() && Open_->Edits.back()->Covers(range))
        return; // typing into the same cell again
    Add(CellsEdit(Doc_.Table, range));
}

void TUndoHistory::RowsInserted(int first, int count) {
    if (Recording() && count > 0)
        Add(RowsInsertedEdit(first, count));
}

void TUndoHistory::RowsRemoving(int first, int count) {
    if (Recording() && count > 0)
        Add(RowsRemovingEdit(Doc_.Table, first, count));
}

void TUndoHistory::RowMoved(int from, int to) {
    if (Recording() && from != to)
        Add(MoveEdit(true, from, to));
}

void TUndoHistory::ColumnsInserted(int first, int count) {
    if (Recording() && count > 0)
        Add(ColumnsInsertedEdit(first, count));
}

void TUndoHistory::ColumnsRemoving(int first, int count) {
    if (Recording() && count > 0)
        Add(ColumnsRemovingEdit(Doc_.Table, first, count));
}

void TUndoHistory::ColumnMoved(int from, int to) {
    if (Recording() && from != to)
        Add(MoveEdit(false, from, to));
}

void TUndoHistory::ColumnWidthChanged(int c, int oldWidth) {
    // Only a width a command sets is part of its step; one dragged at the
    // header border is not.
    if (!Recording() || Depth_ == 0 || !Open_ || !Open_->KeepsWidths)
        return;
    // Only the last edit is compared: columns 3, 4, 3 give three edits, and undoing them backwards
    // still ends at the first old width of column 3.
    const int last = Open_->Edits.empty() ? -1 : Open_->Edits.back()->WidthColumn();
    if (last != c) // the same width again: the first old one is kept
        Add(WidthEdit(c, oldWidth));
}

void TUndoHistory::TableReplaced() {
    if (Recording())
        Clear(); // a whole new table: nothing before it can be undone
}

void TUndoHistory::ModifiedChanged(bool) {
    if (!Recording() || Depth_ > 0)
        return; // a step takes the value it ends with
    if (Open_) {
        if (Doc_.Modified())
            return;
        // Closing first moves Done_ past loose edits that had an effect, so that MarkClean marks
        // the point after them: one such edit in an empty history leaves the entries true, false.
        CloseStep(); // a save after loose changes: they are a step before it
    }
    ModifiedAt_[Done_] = Doc_.Modified();
    if (!Doc_.Modified())
        MarkClean();
}

void TUndoHistory::DatabaseNameChanged(const std::string& old) {
    if (!Recording())
        return;
    if (Open_ && !Open_->Edits.empty() && Open_->Edits.back()->IsNameEdit())
        return; // named again: the first old name is kept
    Add(NameEdit(old));
}
