#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "document/Document.h"
#include "document/UserPort.h"

// Reads a key text as a number: blanks (code 32) around it, an optional
// sign, digits with an optional decimal separator (at least one of the two),
// an optional exponent E/e with optional sign and digits. A value that
// overflows long double is no number; one that underflows reads as the tiny
// value (or 0) it rounds to.
bool ReadSortNumber(std::string_view text, char decimalSeparator, long double& value);

// Whether key a goes before key b: by value when both are numbers, else by
// unsigned bytes; direction +1 ascending, -1 descending.
bool SortLess(const std::string& a, const std::string& b, int direction, char decimalSeparator);

// Puts rows 1..RowCount-1 in order by the current column (direction +1 or -1).
// Only data cells move; column 0, names, widths, the current cell and Modified
// stay as they were.
// Returns the order left: row r holds the data cells row order[r - 1] held
// (empty when nothing was sorted).
std::vector<int> SortByColumn(TDocument& doc, TUserPort& port, int direction,
                              char decimalSeparator);
