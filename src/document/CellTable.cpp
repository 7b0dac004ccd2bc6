/*
 * Keeps the cells as rows of strings, with the column widths and the current cell beside them, and
 * tells the observers about changes. A change to cells, rows or columns is announced before it
 * starts and again once the new state is complete; a column width or the current cell is announced
 * only afterwards, with the old value. TReplace and TRewrite send one such pair around a bulk
 * change and hold Bulk_ above zero in between, which silences Announce. Cell, row and column
 * indexes are the caller's to keep in range.
 */
#include "document/CellTable.h"

#include <algorithm>
#include <cstdio>

TCellTable::TCellTable() = default;

TCellTable::TCellTable(const TCellTable& other)
    : ColCount_(other.ColCount_), Rows_(other.Rows_), Widths_(other.Widths_), Col_(other.Col_),
      Row_(other.Row_) {}

TCellTable::TCellTable(TCellTable&& other) noexcept
    : ColCount_(other.ColCount_), Rows_(std::move(other.Rows_)), Widths_(std::move(other.Widths_)),
      Col_(other.Col_), Row_(other.Row_) {}

TCellTable& TCellTable::operator=(const TCellTable& other) {
    if (this != &other) {
        // The copy is made before anything is announced or overwritten: if memory runs out, this
        // table still has its old contents.
        TCellTable copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TCellTable& TCellTable::operator=(TCellTable&& other) noexcept {
    if (this == &other)
        return *this;
    // Announces TableReplacing here and TableReplaced when it goes out of scope, after the members
    // are in place. Observers_ and Bulk_ are not taken over, and a changed current cell gets no
    // announcement of its own.
    TReplace replace(*this);
    ColCount_ = other.ColCount_;
    Rows_ = std::move(other.Rows_);
    Widths_ = std::move(other.Widths_);
    Col_ = other.Col_;
    Row_ = other.Row_;
    return *this;
}

void TCellTable::AddObserver(TTableObserver* observer) {
    if (std::find(Observers_.begin(), Observers_.end(), observer) == Observers_.end())
        Observers_.push_back(observer);
}

void TCellTable::RemoveObserver(TTableObserver* observer) {
    std::erase(Observers_, observer);
}

void TCellTable::AnnounceCurrentFrom(int oldCol, int oldRow) {
    if (oldCol != Col_ || oldRow != Row_)
        Announce([&](TTableObserver& o) { o.CurrentCellChanged(oldCol, oldRow); });
}

void TCellTable::SetColCount(int count) {
    if (count < 0)
        count = 0;
    const int old = ColCount_, oldCol = Col_, oldRow = Row_;
    if (count == old)
        return;
    // The arguments are the first column concerned and how many: going from 5 columns to 3
    // announces (3, 2) while the two can still be read.
    if (count > old)
        Announce([&](TTableObserver& o) { o.ColumnsInserting(old, count - old); });
    else
        Announce([&](TTableObserver& o) { o.ColumnsRemoving(count, old - count); });
    for (auto& row : Rows_)
        row.resize(count);
    Widths_.resize(count, 0);
    ColCount_ = count;
    if (Col_ >= count)
        Col_ = std::max(0, count - 1);
    if (count > old)
        Announce([&](TTableObserver& o) { o.ColumnsInserted(old, count - old); });
    else
        Announce([&](TTableObserver& o) { o.ColumnsRemoved(count, old - count); });
    AnnounceCurrentFrom(oldCol, oldRow);
}

void TCellTable::SetRowCount(int count) {
    if (count < 0)
        count = 0;
    const int old = RowCount(), oldCol = Col_, oldRow = Row_;
    if (count == old)
        return;
    if (count > old)
        Announce([&](TTableObserver& o) { o.RowsInserting(old, count - old); });
    else
        Announce([&](TTableObserver& o) { o.RowsRemoving(count, old - count); });
    // New rows get ColCount_ empty cells, so that every row stays as long as the column count
    // says.
    Rows_.resize(count, std::vector<std::string>(ColCount_));
    if (Row_ >= count)
        Row_ = std::max(0, count - 1);
    if (count > old)
        Announce([&](TTableObserver& o) { o.RowsInserted(old, count - old); });
    else
        Announce([&](TTableObserver& o) { o.RowsRemoved(count, old - count); });
    AnnounceCurrentFrom(oldCol, oldRow);
}

void TCellTable::SetCell(int c, int r, std::string text) {
    std::string& cell = Rows_[r][c];
    if (cell == text)
        return;
    const TCellRange range{c, r, c, r};
    Announce([&](TTableObserver& o) { o.CellsChanging(range); });
    cell = std::move(text);
    Announce([&](TTableObserver& o) { o.CellsChanged(range); });
}

void TCellTable::SetColWidth(int c, int px) {
    const int old = Widths_[c];
    if (old == px)
        return;
    Widths_[c] = px;
    Announce([&](TTableObserver& o) { o.ColumnWidthChanged(c, old); });
}

void TCellTable::SetCurrent(int c, int r) {
    const int oldCol = Col_, oldRow = Row_;
    Col_ = c;
    Row_ = r;
    AnnounceCurrentFrom(oldCol, oldRow);
}

void TCellTable::MoveRow(int from, int to) {
    if (from == to)
        return;
    Announce([&](TTableObserver& o) { o.RowMoving(from, to); });
    auto row = std::move(Rows_[from]);
    // The index to counts after the removal: moving 1 to 3 in A B C D leaves A C D, then gives A C
    // D B. The current cell keeps its indexes.
    Rows_.erase(Rows_.begin() + from);
    Rows_.insert(Rows_.begin() + to, std::move(row));
    Announce([&](TTableObserver& o) { o.RowMoved(from, to); });
}

void TCellTable::MoveColumn(int from, int to) {
    if (from == to)
        return;
    Announce([&](TTableObserver& o) { o.ColumnMoving(from, to); });
    for (auto& row : Rows_) {
        auto cell = std::move(row[from]);
        row.erase(row.begin() + from);
        row.insert(row.begin() + to, std::move(cell));
    }
    int width = Widths_[from];
    Widths_.erase(Widths_.begin() + from);
    Widths_.insert(Widths_.begin() + to, width);
    Announce([&](TTableObserver& o) { o.ColumnMoved(from, to); });
}

void TCellTable::ExchangeRowData(int r1, int r2) {
    if (r1 == r2)
        return;
    // The range runs from the upper row to the lower whichever is passed first, and leaves out
    // column 0, which ends up unchanged.
    TRewrite rewrite(*this, {1, std::min(r1, r2), ColCount_ - 1, std::max(r1, r2)});
    // Swap the whole rows, then put the record numbers back where they were.
    std::swap(Rows_[r1], Rows_[r2]);
    if (ColCount_ > 0)
        std::swap(Rows_[r1][0], Rows_[r2][0]);
}

void TCellTable::InsertRowAt(int r) {
    Announce([&](TTableObserver& o) { o.RowsInserting(r, 1); });
    Rows_.insert(Rows_.begin() + r, std::vector<std::string>(ColCount_));
    Announce([&](TTableObserver& o) { o.RowsInserted(r, 1); });
}

void TCellTable::RemoveRowAt(int r) {
    const int oldCol = Col_, oldRow = Row_;
    Announce([&](TTableObserver& o) { o.RowsRemoving(r, 1); });
    Rows_.erase(Rows_.begin() + r);
    // Only an index past the end is pulled back: with rows 0 to 4 and row 4 current, removing a
    // row makes row 3 current. Otherwise the index stays, even if another record now lies there.
    if (Row_ >= RowCount())
        Row_ = std::max(0, RowCount() - 1);
    Announce([&](TTableObserver& o) { o.RowsRemoved(r, 1); });
    AnnounceCurrentFrom(oldCol, oldRow);
}

void TCellTable::InsertColumnAt(int c, int width) {
    Announce([&](TTableObserver& o) { o.ColumnsInserting(c, 1); });
    for (auto& row : Rows_)
        row.insert(row.begin() + c, std::string());
    Widths_.insert(Widths_.begin() + c, width);
    ++ColCount_;
    Announce([&](TTableObserver& o) { o.ColumnsInserted(c, 1); });
}

void TCellTable::RemoveColumnAt(int c) {
    const int oldCol = Col_, oldRow = Row_;
    Announce([&](TTableObserver& o) { o.ColumnsRemoving(c, 1); });
    for (auto& row : Rows_)
        row.erase(row.begin() + c);
    Widths_.erase(Widths_.begin() + c);
    --ColCount_;
    if (Col_ >= ColCount_)
        Col_ = std::max(0, ColCount_ - 1);
    Announce([&](TTableObserver& o) { o.ColumnsRemoved(c, 1); });
    AnnounceCurrentFrom(oldCol, oldRow);
}

TCellTable::TReplace::TReplace(TCellTable& table) : Table_(table) {
    Table_.Announce([](TTableObserver& o) { o.TableReplacing(); });
    // Raised after the announcement, which it would otherwise silence. Inside another bulk change
    // Bulk_ is already above zero, so neither this announcement nor the closing one goes out.
    ++Table_.Bulk_;
}

TCellTable::TReplace::~TReplace() {
    --Table_.Bulk_;
    Table_.Announce([](TTableObserver& o) { o.TableReplaced(); });
}

TCellTable::TRewrite::TRewrite(TCellTable& table, const TCellRange& range)
    : Table_(table), Range_(range) {
    Table_.Announce([&](TTableObserver& o) { o.CellsChanging(Range_); });
    ++Table_.Bulk_;
}

TCellTable::TRewrite::~TRewrite() {
    // Lowered first, so that the outermost change brings Bulk_ to zero and its closing
    // announcement gets through.
    --Table_.Bulk_;
    Table_.Announce([&](TTableObserver& o) { o.CellsChanged(Range_); });
}

int FieldWidthToPixels(int w) {
    // w * 1.15 in integers: q + r/100, rounded half to even.
    long long p = static_cast<long long>(w) * 115;
    long long q = p / 100;
    long long rem = p % 100;
    // Division truncates toward zero: a width of -1 gives q -1 and rem -15, turned here into -2
    // and 85, which then rounds up to -1.
    if (rem < 0) { // negative widths: floor division
        rem += 100;
        --q;
    }
    // An exact half goes up only from an odd q: width 10 gives 11.5 and so 12, width 30 gives 34.5
    // and so 34.
    if (rem > 50 || (rem == 50 && (q % 2 != 0)))
        ++q;
    return static_cast<int>(q);
}

int PixelsToFieldWidth(int px) {
    if (px <= 0)
        return 0;
    // The first w with FieldWidthToPixels(w) >= px lies just below px / 1.15.
    int w = std::max(0, static_cast<int>(static_cast<long long>(px) * 100 / 115) - 2);
    // Rounding skips some pixel widths: for 11 the search starts at 7, finds 10 pixels at width 9
    // and 12 at width 10, and returns 10.
    while (FieldWidthToPixels(w) < px)
        ++w;
    return w;
}

std::string RecordNumberText(int r) {
    if (r < 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.4d", r);
        return buf;
    }
    // Written by hand: the row commands renumber up to 5000 rows at a time.
    char buf[16];
    // Digits go in from the end of the buffer backwards, lowest first, then zeros up to four
    // places: 7 becomes 0007, 12345 stays as it is.
    char* end = buf + sizeof buf;
    char* p = end;
    unsigned v = static_cast<unsigned>(r);
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (end - p < 4)
        *--p = '0';
    return std::string(p, end);
}

void WriteRecordNumbers(TCellTable& table, int from) {
    from = std::max(1, from);
    // Leaving before the TRewrite spares the observers an announcement for an empty range.
    if (from >= table.RowCount())
        return;
    TCellTable::TRewrite rewrite(table, table.NumberRange(from));
    for (int r = from; r < table.RowCount(); ++r)
        table.CellForRewrite(0, r) = RecordNumberText(r);
}
