#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "document/CellRange.h"

// Tab-separated text as spreadsheets put it on the clipboard, in UTF-8, read
// straight into the table's cells: no copy of the text and no string per
// cell on the way. Rows end at CR LF, LF or CR; a line break at the very end
// ends the last row and starts none. A cell that begins with a double quote
// runs to the next quote not doubled and may hold tabs and line breaks;
// text after its closing quote is kept as it stands. A tab at the very end
// means one more, empty, cell.

// Rows and columns (the widest row) of such text.
struct TTextShape {
    long long Rows = 0;
    long long Cols = 0;
    friend bool operator==(const TTextShape&, const TTextShape&) = default;
};
TTextShape ShapeOfTabText(std::string_view utf8);

// Puts the text into the table with its top left corner at (col, row), as
// PasteBlock does a block: what would lie beyond the last field or record is
// left out and counted, a short row empties the rest of its part of the
// block, each cell keeps at most MaxPastedText characters, one change.
TPasteResult PasteTabText(TCellTable& t, int col, int row, std::string_view utf8);
// The same, with the text's shape already known (ShapeOfTabText).
TPasteResult PasteTabText(TCellTable& t, int col, int row, std::string_view utf8,
                          const TTextShape& shape);

// The cell at (col, row) of the text (0-based), code page 1252, at most
// limit characters; empty where the text has no such cell.
std::string TabTextCell(std::string_view utf8, long long col, long long row, std::size_t limit);

// Calls f(col, row, cell) for every cell of the first rows of the text, the
// cell in code page 1252 and cut to limit characters.
void ForEachTabTextCell(std::string_view utf8, long long rows, std::size_t limit,
                        const std::function<void(long long, long long, const std::string&)>& f);

// The same cells as an HTML table, in UTF-8, for programs that read the
// clipboard's HTML (see HtmlTable.h for how the blanks are written).
std::string TabTextToHtml(std::string_view utf8);
