#include "document/CellTable.h"

#include <algorithm>
#include <cstdio>

TCellTable::TCellTable() = default;

void TCellTable::SetColCount(int count) {
    if (count < 0)
        count = 0;
    for (auto& row : Rows_)
        row.resize(count);
    Widths_.resize(count, 0);
    ColCount_ = count;
    if (Col_ >= count)
        Col_ = std::max(0, count - 1);
}

void TCellTable::SetRowCount(int count) {
    if (count < 0)
        count = 0;
    Rows_.resize(count, std::vector<std::string>(ColCount_));
    if (Row_ >= count)
        Row_ = std::max(0, count - 1);
}

void TCellTable::MoveRow(int from, int to) {
    if (from == to)
        return;
    auto row = std::move(Rows_[from]);
    Rows_.erase(Rows_.begin() + from);
    Rows_.insert(Rows_.begin() + to, std::move(row));
}

void TCellTable::MoveColumn(int from, int to) {
    if (from == to)
        return;
    for (auto& row : Rows_) {
        auto cell = std::move(row[from]);
        row.erase(row.begin() + from);
        row.insert(row.begin() + to, std::move(cell));
    }
    int width = Widths_[from];
    Widths_.erase(Widths_.begin() + from);
    Widths_.insert(Widths_.begin() + to, width);
}

void TCellTable::ExchangeRowData(int r1, int r2) {
    if (r1 == r2)
        return;
    // Swap the whole rows, then put the record numbers back where they were.
    std::swap(Rows_[r1], Rows_[r2]);
    if (ColCount_ > 0)
        std::swap(Rows_[r1][0], Rows_[r2][0]);
}

void TCellTable::InsertRowAt(int r) {
    Rows_.insert(Rows_.begin() + r, std::vector<std::string>(ColCount_));
}

void TCellTable::RemoveRowAt(int r) {
    Rows_.erase(Rows_.begin() + r);
    if (Row_ >= RowCount())
        Row_ = std::max(0, RowCount() - 1);
}

void TCellTable::InsertColumnAt(int c, int width) {
    for (auto& row : Rows_)
        row.insert(row.begin() + c, std::string());
    Widths_.insert(Widths_.begin() + c, width);
    ++ColCount_;
}

void TCellTable::RemoveColumnAt(int c) {
    for (auto& row : Rows_)
        row.erase(row.begin() + c);
    Widths_.erase(Widths_.begin() + c);
    --ColCount_;
    if (Col_ >= ColCount_)
        Col_ = std::max(0, ColCount_ - 1);
}

int FieldWidthToPixels(int w) {
    // w * 1.15 in integers: q + r/100, rounded half to even.
    long long p = static_cast<long long>(w) * 115;
    long long q = p / 100;
    long long rem = p % 100;
    if (rem < 0) { // negative widths: floor division
        rem += 100;
        --q;
    }
    if (rem > 50 || (rem == 50 && (q % 2 != 0)))
        ++q;
    return static_cast<int>(q);
}

int PixelsToFieldWidth(int px) {
    if (px <= 0)
        return 0;
    // The first w with FieldWidthToPixels(w) >= px lies just below px / 1.15.
    int w = std::max(0, static_cast<int>(static_cast<long long>(px) * 100 / 115) - 2);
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
    for (int r = std::max(1, from); r < table.RowCount(); ++r)
        table.SetCell(0, r, RecordNumberText(r));
}
