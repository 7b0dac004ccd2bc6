#include "document/Search.h"

#include <string_view>

namespace {

inline char Fold(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 32) : ch;
}

// Position (0-based) of needle in the folded cell, or npos. The needle is
// already folded and not empty.
std::size_t FoldedFind(const std::string& cell, const std::string& needle, std::string& scratch) {
    if (cell.size() < needle.size())
        return std::string::npos;
    scratch.resize(cell.size());
    for (std::size_t k = 0; k < cell.size(); ++k)
        scratch[k] = Fold(cell[k]);
    return std::string_view(scratch).find(needle);
}

} // namespace

std::string FoldAtoZ(const std::string& text) {
    std::string out(text);
    for (char& ch : out)
        ch = Fold(ch);
    return out;
}

bool FindNextCell(const TCellTable& table, const std::string& text, int column, bool mustBegin,
                  TSearchState& st) {
    const std::string needle = FoldAtoZ(text);
    const int lastRow = table.RowCount() - 1;
    const int lastCol = table.ColCount() - 1;
    std::string scratch;

    if (!st.SearchActive) {
        st.SearchRow = 0;
        st.SearchCol = lastCol; // the next column step moves on to row 1
    } else if (st.SearchRow > lastRow) {
        // The table lost rows since the last match: nothing left to examine.
        st.SearchActive = false;
        return false;
    }
    for (;;) {
        if (st.SearchCol >= lastCol) {
            if (st.SearchRow >= lastRow) {
                st.SearchActive = false;
                return false;
            }
            ++st.SearchRow;
            st.SearchCol = 0;
            continue;
        }
        ++st.SearchCol;
        if (column != 0 && st.SearchCol != column)
            continue;
        if (needle.empty())
            continue; // an empty text never matches
        std::size_t p = FoldedFind(table.Cells(st.SearchCol, st.SearchRow), needle, scratch);
        if (mustBegin ? p == 0 : p != std::string::npos) {
            st.SearchActive = true;
            return true;
        }
    }
}
