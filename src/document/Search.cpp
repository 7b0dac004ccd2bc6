#include "document/Search.h"

#include <algorithm>
#include <cstring>

namespace {

inline char Fold(char ch) {
    // One unsigned compare: a..z only.
    return static_cast<unsigned char>(ch - 'a') < 26 ? static_cast<char>(ch - 32) : ch;
}

// Whether the folded cell holds the folded, non-empty needle (at its start
// only, when mustBegin). Compares in place: no folded copy of the cell.
bool Matches(const std::string& cell, const std::string& needle, bool mustBegin) {
    const std::size_t m = needle.size();
    if (cell.size() < m)
        return false;
    const char* s = cell.data();
    const char* n = needle.data();
    auto restMatches = [&](std::size_t p) {
        for (std::size_t k = 1; k < m; ++k)
            if (Fold(s[p + k]) != n[k])
                return false;
        return true;
    };
    if (mustBegin)
        return Fold(s[0]) == n[0] && restMatches(0);
    // Candidates for the first byte: a folded letter X stands for X and x.
    const char upper = n[0];
    const char lower = upper >= 'A' && upper <= 'Z' ? static_cast<char>(upper + 32) : upper;
    const std::size_t span = cell.size() - m + 1; // positions the needle can start at
    std::size_t p = 0;
    while (p < span) {
        const void* a = std::memchr(s + p, upper, span - p);
        const void* b = lower != upper ? std::memchr(s + p, lower, span - p) : nullptr;
        if (!a && !b)
            return false;
        const char* hit = static_cast<const char*>(!a ? b : !b ? a : std::min(a, b));
        std::size_t at = static_cast<std::size_t>(hit - s);
        if (restMatches(at))
            return true;
        p = at + 1;
    }
    return false;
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
    // An empty text never matches, so it runs straight to the end.
    if (needle.empty()) {
        st.SearchActive = false;
        return false;
    }
    return FindNextCellWhere(table, column, st, [&](const std::string& cell) {
        return Matches(cell, needle, mustBegin);
    });
}
