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
// The same cells as an HTML table, in UTF-8, so that an office suite keeps
// them apart.
std::string RangeToHtml(const TCellTable& t, const TCellRange& range);

// Rows of cells read from such text; cells are code page 1252 bytes.
// Only as many rows and cells as a table can hold from its first cell on
// are kept; the rest is counted, so that a flood of empty cells in a large
// text costs no memory.
struct TTextBlock {
    std::vector<std::vector<std::string>> Rows;
    long long Height = 0; // rows, those not kept included
    long long Width = 0;  // cells of the widest row, those not kept included
    long long Cols() const { return Width; }
};
// CR LF, LF and CR each end a row; a line break at the very end ends the
// last row and starts none. A cell that begins with a double quote runs to
// the next quote not doubled and may hold tabs and line breaks; text after
// its closing quote is kept as it stands.
TTextBlock ReadRangeText(std::string_view utf8);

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

// Empties the data cells of range, as one change.
void ClearRange(TCellTable& t, const TCellRange& range);
