#pragma once

#include <string>
#include <vector>

// The one table of the document: row 0 holds the field names, column 0 the
// record numbers, the rest the data cells. Texts are code page 1252 bytes.
class TCellTable {
public:
    TCellTable();

    int ColCount() const { return ColCount_; }
    int RowCount() const { return static_cast<int>(Rows_.size()); }
    // Growing adds empty cells (and width 0 for new columns, which the
    // caller sets); shrinking drops what lies beyond and pulls the current
    // cell back onto the last remaining column or row.
    void SetColCount(int count);
    void SetRowCount(int count);

    const std::string& Cells(int c, int r) const { return Rows_[r][c]; }
    std::string& Cells(int c, int r) { return Rows_[r][c]; }
    void SetCell(int c, int r, std::string text) { Rows_[r][c] = std::move(text); }

    int ColWidths(int c) const { return Widths_[c]; }
    void SetColWidth(int c, int px) { Widths_[c] = px; }

    int Col() const { return Col_; }
    int Row() const { return Row_; }
    void SetCol(int c) { Col_ = c; }
    void SetRow(int r) { Row_ = r; }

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

private:
    int ColCount_ = 0;
    std::vector<std::vector<std::string>> Rows_;
    std::vector<int> Widths_;
    int Col_ = 0;
    int Row_ = 0;
};

// Field widths as stored in a file <-> column widths in pixels (x 1.15,
// exact halves to the even neighbour).
int FieldWidthToPixels(int w);
int PixelsToFieldWidth(int px);

// "%.4d": record number of row r.
std::string RecordNumberText(int r);

// Writes the record numbers 0001, 0002, ... into column 0 of rows from..RowCount-1.
void WriteRecordNumbers(TCellTable& table, int from = 1);
