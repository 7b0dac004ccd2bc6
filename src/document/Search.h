#pragma once

#include <string>

#include "document/CellTable.h"

// Where Find stands: the last examined cell and whether the next step goes
// on from it (true after a match) or starts at the top.
struct TSearchState {
    int SearchRow = 0;
    int SearchCol = 0;
    bool SearchActive = false;
};

// One Find Next: looks for text in the data cells, row by row and left to
// right, from the top or after the last match, never wrapping around. Only
// a to z are folded to upper case. column 0 searches every field, column k
// only field k; mustBegin asks for the cell to begin with the text. Returns
// true with the match in state.SearchCol/SearchRow, or false at the end
// (and the state goes back to the top).
bool FindNextCell(const TCellTable& table, const std::string& text, int column, bool mustBegin,
                  TSearchState& state);

// a..z to A..Z, every other byte unchanged.
std::string FoldAtoZ(const std::string& text);
