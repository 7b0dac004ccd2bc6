#pragma once

#include <algorithm>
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

// The scan of Find Next with any test of a cell: matches(text) for each
// cell in turn, from the top or after the last match, in every field
// (column 0) or field column only. The caller has ruled out a search that
// can match nothing.
template <class Matches>
bool FindNextCellWhere(const TCellTable& table, int column, TSearchState& st, Matches&& matches) {
    const int lastRow = table.RowCount() - 1;
    const int lastCol = table.ColCount() - 1;
    int row = st.SearchRow;
    int col = st.SearchCol; // the last examined column of row
    if (!st.SearchActive) {
        row = 0;
        col = lastCol; // row 0 is never searched: go on with row 1
    }
    // Cells outside the table are never examined: a row that has gone ends
    // the search, a column that has gone goes on with the next row.
    if (row > lastRow) {
        st.SearchActive = false;
        return false;
    }
    for (;;) {
        // The columns of this row after col: every field, or just one.
        int from = col + 1, to = lastCol;
        if (column != 0) {
            from = std::max(from, column);
            to = std::min(to, column);
        }
        for (int c = from; c <= to; ++c) {
            if (matches(table.Cells(c, row))) {
                st.SearchRow = row;
                st.SearchCol = c;
                st.SearchActive = true;
                return true;
            }
        }
        if (row >= lastRow) {
            st.SearchActive = false;
            return false;
        }
        ++row;
        col = 0;
    }
}
