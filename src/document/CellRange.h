#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "document/CellTable.h"
#include "document/TableLimits.h"

// A range of cells for the range commands is a TCellRange (corners in table
// coordinates) of data cells only: field names (row 0) and record numbers
// (column 0) never belong to one.

// The part of range that lies on data cells of the table (may be empty).
TCellRange ClipToData(const TCellRange& range, const TCellTable& t);

// The block as spreadsheets exchange it, in UTF-8: cells separated by tabs,
// every row ended by a line break; a cell holding a tab, a line break or a
// double quote goes in double quotes, its quotes doubled.
std::string RangeToText(const TCellTable& t, const TCellRange& range);
// Rows of cells, code page 1252 bytes, read from the clipboard (HtmlTable.h).
// Only as many rows and cells as a table can hold from its first cell on
// are kept; the rest is counted, so that a flood of empty cells in a large
// text costs no memory.
struct TTextBlock {
    std::vector<std::vector<std::string>> Rows;
    long long Height = 0; // rows, those not kept included
    long long Width = 0;  // cells of the widest row, those not kept included
    long long Cols() const { return Width; }
};
// Whether pasted text fills a block (it holds a tab or a line break) rather
// than the one current cell.
bool IsBlockText(std::string_view text);

// Puts block into the table with its top left corner at (col, row): the
// block is as wide as its widest row, and the part of a shorter row beyond
// its last cell is emptied. What would lie beyond the last field or record
// is left out; the table does not grow. Each cell is cut to MaxPastedText
// characters. The cells are rewritten as one change.
inline constexpr std::size_t MaxPastedText = kCellTextLimit;
struct TPasteResult {
    TCellRange Filled;     // empty when nothing fitted
    long long LeftOut = 0; // cells of the block that did not fit
};
TPasteResult PasteBlock(TCellTable& t, int col, int row, TTextBlock block);
// Where a block of cols x rows cells goes from (col, row) on, and how many
// of its cells are left out.
TPasteResult FitBlock(const TCellTable& t, int col, int row, long long cols, long long rows);

// Empties the data cells of range, as one change.
void ClearRange(TCellTable& t, const TCellRange& range);
