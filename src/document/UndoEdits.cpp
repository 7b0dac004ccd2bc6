/*
 * Holds the undoable edits of a document: each one keeps the state its change would lose and puts
 * it back when undone. Cell, width and name edits exchange kept and current values, so one routine
 * serves both directions; row and column edits switch between taking out and putting back, and
 * moves and sorts are replayed backwards without keeping any text. Kept cells go through one
 * packed buffer that has to be read in the order it was written. Edits remember bare indexes, so
 * undo and redo of an edit must alternate and find the table as that edit last left it.
 */
#include "document/UndoEdits.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

namespace {

// Capacity counts rather than size, since that is what was allocated. An empty string's capacity
// is what fits inside the object itself, and the extra byte is the terminating zero.
std::size_t TextBytes(const std::string& s) {
    // The heap part only where the text does not fit the string itself.
    return sizeof(std::string) + (s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0);
}

// The number n when text is RecordNumberText(n), else -1.
int RecordNumberOf(const std::string& text) {
    // At most nine digits, so the largest value, 999999999, still fits an int and the sum below
    // cannot overflow.
    if (text.size() < 4 || text.size() > 9)
        return -1;
    int n = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            return -1;
        n = n * 10 + (ch - '0');
    }
    // Only the exact spelling counts, because a kept number is written out afresh on undo: "0007"
    // gives 7 and "12345" gives 12345, but "00012" gives -1 and stays a literal text.
    return text.size() == 4 || text[0] != '0' ? n : -1;
}

// Texts kept in one buffer, one after another, each after its length (one
// byte below 255; else 255 and four bytes): a whole table's cells cost
// little more than their characters.
class TPackedTexts {
public:
    void Add(std::string_view text) {
        const auto n = static_cast<std::uint32_t>(text.size());
        if (n < 255) {
            Buffer_.push_back(static_cast<char>(n));
        } else {
            // 255 marks the long form, with the length following low byte first. A text of 300
            // bytes is stored as 255, 44, 1, 0, 0 and then its characters, since 44 + 1 * 256 =
            // 300.
            Buffer_.push_back(static_cast<char>(255));
            for (int i = 0; i < 4; ++i)
                Buffer_.push_back(static_cast<char>(n >> (8 * i) & 0xFF));
        }
        Buffer_.append(text);
    }
    // What text takes in the buffer.
    static std::size_t Size(std::string_view text) {
        // Has to agree with Add, as it is used to reserve the buffer: 254 characters take 255
        // bytes, 255 characters take 260.
        return text.size() + (text.size() < 255 ? 1 : 5);
    }
    void Reserve(std::size_t bytes) { Buffer_.reserve(bytes); }
    void Shrink() { Buffer_.shrink_to_fit(); }
    void Clear() {
        Buffer_.clear();
        Buffer_.shrink_to_fit();
    }
    std::size_t Bytes() const { return TextBytes(Buffer_); }

    // Reads the texts back in the order they were added.
    class TReader {
    public:
        // The reader refers to the buffer without copying it, so the texts must outlive the reader
        // and stay unchanged while it or a view it returned is in use.
        explicit TReader(const TPackedTexts& texts) : Buffer_(texts.Buffer_) {}
        // There is no end mark and no check for one: the caller asks for no more texts than were
        // added and knows from its own counts which cell each belongs to.
        std::string_view Next() {
            // The cast matters where char is signed: a length byte of 200 would otherwise read as
            // -56 and turn into a huge size.
            std::size_t n = static_cast<unsigned char>(Buffer_[At_++]);
            if (n == 255) {
                n = 0;
                for (int i = 0; i < 4; ++i)
                    n |= std::size_t{static_cast<unsigned char>(Buffer_[At_++])} << (8 * i);
            }
            const std::string_view text(Buffer_.data() + At_, n);
            At_ += n;
            return text;
        }

    private:
        const std::string& Buffer_;
        std::size_t At_ = 0;
    };

private:
    std::string Buffer_;
};

} // namespace

namespace {

using TEditBase = TUndoEdit;

// Rewritten cells: the texts the range held before, row by row. A range in
// column 0 usually holds record numbers, perhaps shifted by a row or two:
// runs of those are kept as their shift only.
class TCellsEdit : public TEditBase {
public:
    // Must run before the cells are rewritten, since it reads the old texts straight from the
    // table.
    TCellsEdit(const TCellTable& t, const TCellRange& range) : Range_(range) {
        Keep(t, Texts_, Runs_);
    }
    void Undo(TDocument& doc) override { Swap(doc.Table); }
    void Redo(TDocument& doc) override { Swap(doc.Table); }
    std::size_t Bytes() const override {
        return sizeof *this + Runs_.capacity() * sizeof(TRun) + Texts_.Bytes();
    }
    // Only the very same range counts. A second rewrite of it loses just the texts in between,
    // while the ones to go back to are already here; a smaller range inside it is not recognised
    // and gives false.
    bool Covers(const TCellRange& range) const override { return range == Range_; }
    bool Unchanged(const TDocument& doc) const override {
        // Asked at the end of every step: the first changed cell answers.
        return Each(
            [&](int c, int r, std::string_view kept) { return doc.Table.Cells(c, r) == kept; });
    }

private:
    // Rows of record numbers shifted by Shift, or (Literal) kept texts.
    struct TRun {
        int Rows;
        bool Literal;
        int Shift;
    };

    bool NumberColumn() const { return Range_.Left == 0 && Range_.Right == 0; }

    // Keeps the texts the range holds in t.
    void Keep(const TCellTable& t, TPackedTexts& texts, std::vector<TRun>& runs) const {
        runs.clear();
        if (!NumberColumn()) {
            // A first pass adds up the packed size so that the buffer is allocated once and
            // without slack.
            std::size_t bytes = 0;
            for (int r = Range_.Top; r <= Range_.Bottom; ++r)
                for (int c = Range_.Left; c <= Range_.Right; ++c)
                    bytes += TPackedTexts::Size(t.Cells(c, r));
            texts.Reserve(bytes);
            for (int r = Range_.Top; r <= Range_.Bottom; ++r)
                for (int c = Range_.Left; c <= Range_.Right; ++c)
                    texts.Add(t.Cells(c, r));
            return;
        }
        for (int r = Range_.Top; r <= Range_.Bottom; ++r) {
            const std::string& text = t.Cells(0, r);
            const int n = RecordNumberOf(text);
            const bool literal = n < 0;
            // The shift is the number shown minus the row. After a row is inserted at 3 among ten
            // records, rows 1 and 2 give a run of 2 with shift 0, the empty row 3 a literal run of
            // 1, and rows 4 to 10, still reading 0003 to 0009, a run of 7 with shift -1.
            const int shift = literal ? 0 : n - r;
            if (!runs.empty() && runs.back().Literal == literal &&
                (literal || runs.back().Shift == shift))
                ++runs.back().Rows;
            else
                runs.push_back({1, literal, shift});
            // Only literal rows put a text in the buffer, so a column of plain record numbers
            // costs a few runs however long it is.
            if (literal)
                texts.Add(text);
        }
        texts.Shrink();
        runs.shrink_to_fit();
    }

    // f(c, r, text) for every kept cell, as long as f says true; whether
    // it always did.
    template <class F> bool Each(F&& f) const {
        // Each pass starts a new reader at the first text, so a pass that stopped early has no
        // effect on the next.
        TPackedTexts::TReader in(Texts_);
        if (!NumberColumn()) {
            for (int r = Range_.Top; r <= Range_.Bottom; ++r)
                for (int c = Range_.Left; c <= Range_.Right; ++c)
                    if (!f(c, r, in.Next()))
                        return false;
            return true;
        }
        int r = Range_.Top;
        std::string number;
        for (const TRun& run : Runs_)
            for (int i = 0; i < run.Rows; ++i, ++r) {
                if (run.Literal) {
                    if (!f(0, r, in.Next()))
                        return false;
                    continue;
                }
                // The text is rebuilt in a string reused from row to row, so the view handed to f
                // is good only during that call.
                number = RecordNumberText(r + run.Shift);
                if (!f(0, r, std::string_view(number)))
                    return false;
            }
        return true;
    }

    void Swap(TCellTable& t) {
        TPackedTexts now;
        std::vector<TRun> nowRuns;
        // The present texts are taken before any cell is overwritten; they are what the opposite
        // step will need.
        Keep(t, now, nowRuns);
        {
            TCellTable::TRewrite rewrite(t, Range_);
            Each([&](int c, int r, std::string_view kept) {
                t.CellForRewrite(c, r) = kept;
                return true;
            });
        }
        // Replaced only after the rewrite, because the views Each hands out point into the old
        // Texts_.
        Texts_ = std::move(now);
        Runs_ = std::move(nowRuns);
    }

    TCellRange Range_;
    std::vector<TRun> Runs_;
    TPackedTexts Texts_;
};

// Rows or columns inserted or removed: undo and redo each take them out of
// the table or put them back, whichever they are not.
class TInOutEdit : public TEditBase {
public:
    void Undo(TDocument& doc) override { Toggle(doc.Table); }
    void Redo(TDocument& doc) override { Toggle(doc.Table); }

protected:
    // present tells how the table stands once the change is done: true for an insertion, whose
    // undo takes out, and false for a removal, whose undo puts back, even though a removal's edit
    // is made while the rows or columns are still there.
    TInOutEdit(int first, int count, bool present)
        : First_(first), Count_(count), Present_(present) {}
    virtual void TakeOut(TCellTable& t) = 0;
    virtual void PutBack(TCellTable& t) = 0;

    int First_, Count_;

private:
    void Toggle(TCellTable& t) {
        if (Present_)
            TakeOut(t);
        else
            PutBack(t);
        // Flipped after each run, which is why undo and redo can share this function and must
        // strictly take turns.
        Present_ = !Present_;
    }

    bool Present_;
};

// Rows inserted or removed; while they are out of the table their cells
// are kept here.
class TRowsEdit : public TInOutEdit {
public:
    // Rows that a change has just inserted.
    TRowsEdit(int first, int count) : TInOutEdit(first, count, true) {}
    // Rows that a change is about to remove.
    TRowsEdit(const TCellTable& t, int first, int count) : TInOutEdit(first, count, false) {
        Keep(t);
    }
    std::size_t Bytes() const override { return sizeof *this + Cells_.Bytes(); }

private:
    // Appends to Cells_, which is empty here because it is either new or was cleared by PutBack.
    void Keep(const TCellTable& t) {
        Cols_ = t.ColCount();
        for (int r = First_; r < First_ + Count_; ++r)
            for (const std::string& cell : t.RowCells(r))
                Cells_.Add(cell);
        Cells_.Shrink();
    }

    void TakeOut(TCellTable& t) override {
        Keep(t);
        // Rows at the end go in one step by shortening the table. Elsewhere the same index is
        // removed each time, as the rows below move up: with First_ 3 and Count_ 2, the second
        // removal at 3 takes the former row 4.
        if (First_ + Count_ == t.RowCount())
            t.SetRowCount(First_);
        else
            for (int i = 0; i < Count_; ++i)
                t.RemoveRowAt(First_);
    }

    void PutBack(TCellTable& t) override {
        if (First_ == t.RowCount())
            t.SetRowCount(First_ + Count_);
        else
            for (int i = 0; i < Count_; ++i)
                t.InsertRowAt(First_);
        {
            TCellTable::TRewrite rewrite(t, {0, First_, t.ColCount() - 1, First_ + Count_ - 1});
            TPackedTexts::TReader in(Cells_);
            for (int i = 0; i < Count_; ++i) {
                const auto row = t.RowForRewrite(First_ + i);
                for (int c = 0; c < Cols_; ++c) {
                    const std::string_view text = in.Next();
                    // The text is read even when the row is now too short to take it; skipping the
                    // read would shift every later text into the wrong cell.
                    if (c < static_cast<int>(row.size()))
                        row[c].assign(text);
                }
            }
        }
        // The table holds the cells again, so the copy is dropped; the next TakeOut relies on
        // finding the buffer empty.
        Cells_.Clear();
    }

    int Cols_ = 0; // cells kept of each row
    TPackedTexts Cells_;
};

// Columns inserted or removed, with their widths.
class TColumnsEdit : public TInOutEdit {
public:
    TColumnsEdit(int first, int count) : TInOutEdit(first, count, true) {}
    TColumnsEdit(const TCellTable& t, int first, int count) : TInOutEdit(first, count, false) {
        Keep(t);
    }
    std::size_t Bytes() const override {
        return sizeof *this + Widths_.capacity() * sizeof(int) + Cells_.Bytes();
    }

private:
    // Packs column by column, field name included, whereas rows are packed row by row; PutBack
    // nests its loops the same way.
    void Keep(const TCellTable& t) {
        Rows_ = t.RowCount();
        Widths_.clear();
        for (int c = First_; c < First_ + Count_; ++c) {
            Widths_.push_back(t.ColWidths(c));
            for (int r = 0; r < Rows_; ++r)
                Cells_.Add(t.Cells(c, r));
        }
        Cells_.Shrink();
    }

    void TakeOut(TCellTable& t) override {
        Keep(t);
        if (First_ + Count_ == t.ColCount())
            t.SetColCount(First_);
        else
            for (int i = 0; i < Count_; ++i)
                t.RemoveColumnAt(First_);
    }

    void PutBack(TCellTable& t) override {
        if (First_ == t.ColCount()) {
            t.SetColCount(First_ + Count_);
            for (int i = 0; i < Count_; ++i)
                t.SetColWidth(First_ + i, Widths_[i]);
        } else {
            // Every insertion goes in before the previous one, so the widths are used from last to
            // first: for widths 60 and 80, the 80 goes in first and the 60 then lands left of it.
            for (int i = Count_ - 1; i >= 0; --i)
                t.InsertColumnAt(First_, Widths_[i]);
        }
        {
            TCellTable::TRewrite rewrite(t, {First_, 0, First_ + Count_ - 1, t.RowCount() - 1});
            TPackedTexts::TReader in(Cells_);
            for (int i = 0; i < Count_; ++i)
                for (int r = 0; r < Rows_; ++r) {
                    const std::string_view text = in.Next();
                    // Rows the table no longer has are read and dropped, to keep the following
                    // columns in step.
                    if (r < t.RowCount())
                        t.CellForRewrite(First_ + i, r).assign(text);
                }
        }
        Cells_.Clear();
        Widths_.clear();
        Widths_.shrink_to_fit();
    }

    int Rows_ = 0; // cells kept of each column
    TPackedTexts Cells_;
    std::vector<int> Widths_;
};

// A width a command set: the one it had before.
class TWidthEdit : public TEditBase {
public:
    int WidthColumn() const override { return Col_; }
    TWidthEdit(int c, int old) : Col_(c), Other_(old) {}
    void Undo(TDocument& doc) override { Swap(doc.Table); }
    void Redo(TDocument& doc) override { Swap(doc.Table); }
    std::size_t Bytes() const override { return sizeof *this; }
    bool Unchanged(const TDocument& doc) const override {
        return doc.Table.ColWidths(Col_) == Other_;
    }

private:
    // If a width went from 60 to 90, Other_ is 60; undo sets 60 and keeps 90 for redo.
    void Swap(TCellTable& t) {
        const int now = t.ColWidths(Col_);
        t.SetColWidth(Col_, Other_);
        Other_ = now;
    }
    int Col_, Other_;
};

// A dragged record or field.
class TMoveEdit : public TEditBase {
public:
    TMoveEdit(bool rows, int from, int to) : Rows_(rows), From_(from), To_(to) {}
    // Exchanging the ends reverses the move because to is the place after the move, not a gap
    // counted before it.
    void Undo(TDocument& doc) override { Move(doc.Table, To_, From_); }
    void Redo(TDocument& doc) override { Move(doc.Table, From_, To_); }
    std::size_t Bytes() const override { return sizeof *this; }

private:
    void Move(TCellTable& t, int from, int to) const {
        if (Rows_)
            t.MoveRow(from, to);
        else
            t.MoveColumn(from, to);
    }
    bool Rows_;
    int From_, To_;
};

// The data cells of rows 1.. put in another order: new row i + 1 holds what
// row Order_[i] held.
class TReorderEdit : public TEditBase {
public:
    // order must be a permutation of 1 to its size; both the inverse and the cycle walk in Apply
    // depend on that.
    explicit TReorderEdit(std::vector<int> order) : Order_(std::move(order)) {}
    void Undo(TDocument& doc) override {
        std::vector<int> inverse(Order_.size());
        // Turns "which row came here" into "where did this row go". The order 3, 1, 2 has the
        // inverse 2, 3, 1: old row 1 now lies in row 2, so undo fetches row 1 from there.
        for (std::size_t i = 0; i < Order_.size(); ++i)
            inverse[Order_[i] - 1] = static_cast<int>(i) + 1;
        Apply(doc.Table, inverse);
    }
    void Redo(TDocument& doc) override { Apply(doc.Table, Order_); }
    std::size_t Bytes() const override { return sizeof *this + Order_.capacity() * sizeof(int); }

private:
    static void Apply(TCellTable& t, const std::vector<int>& order) {
        const int rows = static_cast<int>(order.size());
        // An order longer than the table's records, or a table without data columns, leaves
        // everything as it is; records beyond the order's length stay in place.
        if (rows == 0 || rows + 1 > t.RowCount() || t.ColCount() < 2)
            return;
        TCellTable::TRewrite rewrite(t, {1, 1, t.ColCount() - 1, rows});
        std::vector<bool> placed(rows + 1, false);
        std::vector<std::string> held(t.ColCount());
        // Skips column 0, so the record numbers stay with their rows while the data moves.
        auto data = [&](int r) { return t.RowForRewrite(r).subspan(1); };
        for (int start = 1; start <= rows; ++start) {
            // Without placed, a later row of a finished cycle would start it again and rotate its
            // rows once more. Rows that stay where they are need no work.
            if (placed[start] || order[start - 1] == start)
                continue;
            // Follow the cycle through start: each row takes the data of
            // the row it comes from; the first row's data waits in held.
            auto first = data(start);
            // With the order 3, 1, 2 and start 1, row 1 is set aside, row 1 takes row 3, row 3
            // takes row 2, and row 2 gets the row set aside. Texts are moved, not copied, and one
            // spare row is enough for any cycle.
            std::move(first.begin(), first.end(), held.begin());
            int r = start;
            while (true) {
                placed[r] = true;
                const int from = order[r - 1];
                auto to = data(r);
                if (from == start) {
                    // held has a place for column 0 too, so the length is taken from the row's
                    // data part, which is one shorter.
                    std::move(held.begin(), held.begin() + to.size(), to.begin());
                    break;
                }
                auto source = data(from);
                std::move(source.begin(), source.end(), to.begin());
                r = from;
            }
        }
    }
    std::vector<int> Order_;
};

class TNameEdit : public TEditBase {
public:
    bool IsNameEdit() const override { return true; }
    explicit TNameEdit(std::string old) : Other_(std::move(old)) {}
    void Undo(TDocument& doc) override { Swap(doc); }
    void Redo(TDocument& doc) override { Swap(doc); }
    std::size_t Bytes() const override { return sizeof *this + TextBytes(Other_); }
    bool Unchanged(const TDocument& doc) const override { return doc.DatabaseName() == Other_; }

private:
    void Swap(TDocument& doc) {
        // A copy, taken before the name is set, since setting it replaces the value that redo
        // needs.
        std::string now = doc.DatabaseName();
        doc.SetDatabaseName(std::move(Other_));
        Other_ = std::move(now);
    }
    std::string Other_;
};

} // namespace

std::unique_ptr<TUndoEdit> CellsEdit(const TCellTable& table, const TCellRange& range) {
    return std::make_unique<TCellsEdit>(table, range);
}
// Needs no table, as an insertion loses nothing; the cells are collected when it is undone.
std::unique_ptr<TUndoEdit> RowsInsertedEdit(int first, int count) {
    return std::make_unique<TRowsEdit>(first, count);
}
std::unique_ptr<TUndoEdit> RowsRemovingEdit(const TCellTable& table, int first, int count) {
    return std::make_unique<TRowsEdit>(table, first, count);
}
std::unique_ptr<TUndoEdit> ColumnsInsertedEdit(int first, int count) {
    return std::make_unique<TColumnsEdit>(first, count);
}
std::unique_ptr<TUndoEdit> ColumnsRemovingEdit(const TCellTable& table, int first, int count) {
    return std::make_unique<TColumnsEdit>(table, first, count);
}
std::unique_ptr<TUndoEdit> MoveEdit(bool rows, int from, int to) {
    return std::make_unique<TMoveEdit>(rows, from, to);
}
std::unique_ptr<TUndoEdit> WidthEdit(int col, int oldWidth) {
    return std::make_unique<TWidthEdit>(col, oldWidth);
}
std::unique_ptr<TUndoEdit> ReorderEdit(std::vector<int> order) {
    return std::make_unique<TReorderEdit>(std::move(order));
}
std::unique_ptr<TUndoEdit> NameEdit(std::string old) {
    return std::make_unique<TNameEdit>(std::move(old));
}
