#pragma once

#include <optional>
#include <string>

#include "document/CellRange.h"

// The system clipboard's side of cell ranges.

// Puts the range there as spreadsheets exchange it (text/plain) and as an
// HTML table (text/html), replacing what it held.
void PutRangeOnClipboard(const TCellTable& t, const TCellRange& range);
// The clipboard's text in UTF-8, or nothing when it holds no text.
std::optional<std::string> ClipboardTextUtf8();
