#pragma once

#include <span>
#include <string>
#include <vector>

#include "document/TableObserver.h"

// The one table of the document: row 0 holds the field names, column 0 the
// record numbers, the rest the data cells. Texts are code page 1252 bytes.
// Every change is announced to the observers (document/TableObserver.h).
class TCellTable {
public:
    TCellTable();
    // A copy has the cells, not the observers; assigning keeps the observers
    // of the table assigned to and announces a whole new table to them.
    TCellTable(const TCellTable& other);
    TCellTable(TCellTable&& other) noexcept;
    TCellTable& operator=(const TCellTable& other);
    TCellTable& operator=(TCellTable&& other) noexcept;

    void AddObserver(TTableObserver* observer);
    void RemoveObserver(TTableObserver* observer);

    int ColCount() const { return ColCount_; }
    int RowCount() const { return static_cast<int>(Rows_.size()); }
    // Growing adds empty cells (and width 0 for new columns, which the
    // caller sets); shrinking drops what lies beyond and pulls the current
    // cell back onto the last remaining column or row.
    void SetColCount(int count);
    void SetRowCount(int count);

    const std::string& Cells(int c, int r) const { return Rows_[r][c]; }
    // The cells of row r, column 0 first.
    std::span<const std::string> RowCells(int r) const { return Rows_[r]; }
    void SetCell(int c, int r, std::string text);

    int ColWidths(int c) const { return Widths_[c]; }
    void SetColWidth(int c, int px);

    int Col() const { return Col_; }
    int Row() const { return Row_; }
    void SetCol(int c) { SetCurrent(c, Row_); }
    void SetRow(int r) { SetCurrent(Col_, r); }
    void SetCurrent(int c, int r);

    // A dragged row or column: every cell of it moves, a column's width too.
    void MoveRow(int from, int to);
    void MoveColumn(int from, int to);
    // Exchanges the data cells (columns 1 onwards) of two rows; column 0 stays.
    void ExchangeRowData(int r1, int r2);
    // Whole rows, for the row commands: inserts an empty row before index r,
    // or removes row r. Column 0 is left for the caller to renumber.
    void InsertRowAt(int r);
    void RemoveRowAt(int r);
    // Whole columns (every row, field name included) and their widths.
    void InsertColumnAt(int c, int width);
    void RemoveColumnAt(int c);

    // A bulk change announced as one: the table as a whole is replaced
    // (TReplace) or the cells of one range are rewritten (TRewrite, which
    // must change nothing else). The announcements of the steps in between
    // are left out, and the cells may be written in place through
    // CellForRewrite and RowForRewrite. A bulk change inside another is
    // part of the outer one.
    class TReplace {
    public:
        explicit TReplace(TCellTable& table);
        ~TReplace();
        TReplace(const TReplace&) = delete;
        TReplace& operator=(const TReplace&) = delete;

    private:
        TCellTable& Table_;
    };
    class TRewrite {
    public:
        TRewrite(TCellTable& table, const TCellRange& range);
        ~TRewrite();
        TRewrite(const TRewrite&) = delete;
        TRewrite& operator=(const TRewrite&) = delete;

    private:
        TCellTable& Table_;
        TCellRange Range_;
    };
    std::string& CellForRewrite(int c, int r) { return Rows_[r][c]; }
    std::span<std::string> RowForRewrite(int r) { return Rows_[r]; }

    // The data cells (column 1 onwards, row 1 onwards), and all of column 0
    // from row `from` on.
    TCellRange DataRange() const { return {1, 1, ColCount_ - 1, RowCount() - 1}; }
    TCellRange NumberRange(int from = 1) const { return {0, from, 0, RowCount() - 1}; }

private:
    template <class F> void Announce(F&& f) {
        if (Bulk_ == 0)
            for (TTableObserver* o : Observers_)
                f(*o);
    }
    void AnnounceCurrentFrom(int oldCol, int oldRow);

    int ColCount_ = 0;
    std::vector<std::vector<std::string>> Rows_;
    std::vector<int> Widths_;
    int Col_ = 0;
    int Row_ = 0;
    std::vector<TTableObserver*> Observers_;
    int Bulk_ = 0;
};

// Field widths as stored in a file <-> column widths in pixels (x 1.15,
// exact halves to the even neighbour).
int FieldWidthToPixels(int w);
int PixelsToFieldWidth(int px);

// "%.4d": record number of row r.
std::string RecordNumberText(int r);

// Writes the record numbers 0001, 0002, ... into column 0 of rows from..RowCount-1.
void WriteRecordNumbers(TCellTable& table, int from = 1);
