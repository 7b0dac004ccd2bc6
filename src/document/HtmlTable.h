#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "document/CellRange.h"

// The HTML flavour of the clipboard, read and written without a layout
// engine: office suites and browsers put a table there beside the plain
// text.

// The first table of an HTML text (UTF-8), as a browser shows its cells: a
// <br> or a new paragraph is a line break (CR LF), one at the very end of a
// cell dropped (an empty cell is often written as a lone <br>); runs of
// blanks, tabs and line ends are one blank, none at the ends of a line,
// except a lone tab between two words, which stays a tab; &nbsp; is a
// blank that stays. A table whose style keeps white space (pre, pre-wrap)
// keeps its blanks and tabs as they stand. A cell spanning several columns
// or rows fills the first of them and leaves the others empty, so that the
// cells beside it keep their places. Cells are code page 1252, each cut to
// cellLimit characters; only as many rows and cells as a table can hold
// are kept, the rest is counted. Nothing when the text holds no table.
std::optional<TTextBlock> ReadHtmlTable(std::string_view html, std::size_t cellLimit);

// Appends one cell's text (UTF-8) for a <td>: & < > " as entities, a line
// break as <br> (one more after a last one, which shows no line alone), a
// tab as it stands, and every blank that a reader would otherwise fold
// away (at a line's ends, beside another blank or a tab) as &nbsp;, so
// that the cell survives readers that ignore style sheets.
void AppendHtmlCellText(std::string& out, std::string_view utf8);

// Whether two texts of one cell differ only in their blanks (runs, ends,
// non-breaking blanks) and in how their line breaks are written.
bool SameButBlanks(std::string_view a, std::string_view b);
