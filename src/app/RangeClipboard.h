#pragma once

#include <QString>
#include <optional>
#include <string>

#include "document/CellRange.h"

// The system clipboard's side of cell ranges.

// Puts the range there as spreadsheets exchange it (text/plain) and as an
// HTML table (text/html), replacing what it held.
void PutRangeOnClipboard(const TCellTable& t, const TCellRange& range);
// The clipboard's text in UTF-8, or nothing when it holds no text.
std::optional<std::string> ClipboardTextUtf8();
// The first table of an HTML text, as Qt's own HTML reader sees it: a line
// break in a cell (<br>, a new paragraph) as CR LF, one at the very end of
// a cell dropped (it shows no line), characters code page 1252 cannot hold
// as "?". A cell spanning several columns or rows fills the first of them
// and leaves the others empty, so that the cells beside it keep their
// places. Nothing when the text holds no table.
std::optional<TTextBlock> ReadHtmlTable(const QString& html);
// The clipboard's table: from its HTML when it offers a table there (office
// suites and browsers do; their plain text loses line breaks and quotes).
std::optional<TTextBlock> ClipboardTable();
