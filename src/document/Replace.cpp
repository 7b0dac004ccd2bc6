/*
 * Finds and replaces a rule's text in one cell or across a whole table. The rule is first turned
 * into a needle, folded unless case counts, and the helpers take needle and rule together: they
 * fold only the cell's side, so a raw lower-case needle would miss when case is ignored. A cell is
 * written only when its new text differs, through SetCell for a single cell and through one
 * rewrite per row for the table.
 */
#include "document/Replace.h"

#include <cstring>
#include <vector>

#include "document/TableLimits.h"

namespace {

inline char Fold(char ch) {
    // One unsigned compare covers both ends of the range: 'c' gives 2 and becomes 'C', while 'A'
    // gives -32, which wraps to 224 and stays as it is.
    return static_cast<unsigned char>(ch - 'a') < 26 ? static_cast<char>(ch - 32) : ch;
}

// The rule's text as it is compared: folded unless the case must match.
std::string Needle(const TReplaceRule& rule) {
    return rule.MatchCase ? rule.Find : FoldAtoZ(rule.Find);
}

// Where needle (folded when !matchCase) next occurs in cell from `from` on.
std::size_t FindAt(const std::string& cell, const std::string& needle, std::size_t from,
                   bool matchCase) {
    if (matchCase)
        return cell.find(needle, from);
    const std::size_t m = needle.size();
    // A cell shorter than the needle must leave here, or the unsigned subtraction for span would
    // wrap around.
    if (m == 0 || cell.size() < m)
        return std::string::npos;
    const char upper = needle[0];
    const char lower = upper >= 'A' && upper <= 'Z' ? static_cast<char>(upper + 32) : upper;
    const std::size_t span = cell.size() - m + 1; // positions the needle can start at
    const char* s = cell.data();
    for (std::size_t p = from; p < span;) {
        const void* a = std::memchr(s + p, upper, span - p);
        const void* b = lower != upper ? std::memchr(s + p, lower, span - p) : nullptr;
        if (!a && !b)
            return std::string::npos;
        // The nearer of the two hits is tried first, so that the leftmost match is found whichever
        // case it begins with.
        const char* hit = static_cast<const char*>(!a ? b : !b ? a : std::min(a, b));
        const std::size_t at = static_cast<std::size_t>(hit - s);
        std::size_t k = 1;
        while (k < m && Fold(s[at + k]) == needle[k])
            ++k;
        if (k == m)
            return at;
        // Steps on by one byte, not by the needle's length, since a match may begin inside a
        // failed try: AAB in "aaab" fails at 0 and is found at 1.
        p = at + 1;
    }
    return std::string::npos;
}

bool Matches(const std::string& cell, const std::string& needle, const TReplaceRule& rule) {
    if (needle.empty())
        return false;
    if (!rule.WholeCell)
        return FindAt(cell, needle, 0, rule.MatchCase) != std::string::npos;
    if (cell.size() != needle.size())
        return false;
    if (rule.MatchCase)
        return cell == needle;
    for (std::size_t i = 0; i < cell.size(); ++i)
        if (Fold(cell[i]) != needle[i])
            return false;
    return true;
}

std::string Replaced(const std::string& cell, const std::string& needle, const TReplaceRule& rule,
                     bool& cut) {
    cut = false;
    // This also turns away an empty needle, which the loop below could not survive: a find that
    // matches nothing long would leave from where it was, forever.
    if (!Matches(cell, needle, rule))
        return cell;
    std::string out;
    if (rule.WholeCell) {
        out = rule.With;
    } else {
        std::size_t from = 0;
        // The search goes on behind the match in the old text, so inserted text is not searched
        // again. With "aa" replaced by "b", "aaa" gives "b", then no match from 2 on, and the tail
        // makes it "ba".
        for (std::size_t at; (at = FindAt(cell, needle, from, rule.MatchCase)) != std::string::npos;
             from = at + needle.size()) {
            out.append(cell, from, at - from);
            out += rule.With;
        }
        out.append(cell, from, std::string::npos);
    }
    // A cell may hold more than can be typed (a paste); only one that a
    // replace would lengthen past the limit is cut.
    if (out.size() > kCellTextLimit && out.size() > cell.size()) {
        out.resize(kCellTextLimit);
        cut = true;
    }
    return out;
}

// The columns the rule searches in a table of lastCol fields; empty when
// it names a field the table does not have.
void Columns(const TCellTable& table, const TReplaceRule& rule, int& from, int& to) {
    from = 1;
    to = table.ColCount() - 1;
    // A field past the last one gives 0 to 0. Callers must therefore test for a field below 1
    // themselves, as the range does not look empty.
    if (rule.Column != 0)
        from = to = rule.Column < table.ColCount() ? rule.Column : 0;
}

} // namespace

bool CellMatches(const std::string& cell, const TReplaceRule& rule) {
    return Matches(cell, Needle(rule), rule);
}

bool FindNextMatch(const TCellTable& table, const TReplaceRule& rule, TSearchState& state) {
    // Made once for the whole scan, where CellMatches would fold the rule's text again for each
    // cell.
    const std::string needle = Needle(rule);
    if (needle.empty()) {
        state.SearchActive = false;
        return false;
    }
    return FindNextCellWhere(table, rule.Column, state,
                             [&](const std::string& cell) { return Matches(cell, needle, rule); });
}

std::string ReplaceMatches(const std::string& cell, const TReplaceRule& rule, bool& cut) {
    return Replaced(cell, Needle(rule), rule, cut);
}

TReplaceCount ReplaceInCell(TCellTable& table, int c, int r, const TReplaceRule& rule) {
    int from, to;
    Columns(table, rule, from, to);
    if (r < 1 || r >= table.RowCount() || c < from || c > to || c < 1)
        return {};
    bool cut = false;
    std::string text = ReplaceMatches(table.Cells(c, r), rule, cut);
    // A match can still leave the text as it was, when With equals what was found or when a full
    // cell's growth is cut straight back. That counts as no change, and the cell is not written.
    if (text == table.Cells(c, r))
        return {};
    table.SetCell(c, r, std::move(text));
    return {1, cut ? 1 : 0};
}

TReplaceCount ReplaceAll(TCellTable& table, const TReplaceRule& rule) {
    TReplaceCount count;
    const std::string needle = Needle(rule);
    int from, to;
    Columns(table, rule, from, to);
    if (needle.empty() || from < 1)
        return count;
    // A row's changes are one announcement (and one undo record) over the
    // fields between its first and last changed cell.
    std::vector<std::pair<int, std::string>> changes;
    for (int r = 1; r < table.RowCount(); ++r) {
        changes.clear();
        // The row is read through to its end before anything is written, because the rewrite needs
        // its first and last changed field up front.
        const auto row = table.RowCells(r);
        for (int c = from; c <= to; ++c) {
            bool cut = false;
            std::string text = Replaced(row[c], needle, rule, cut);
            if (text == row[c])
                continue;
            changes.emplace_back(c, std::move(text));
            ++count.Changed;
            count.Cut += cut ? 1 : 0;
        }
        if (changes.empty())
            continue;
        // Fields were collected in rising order, so front and back are the outer ones: changes in
        // fields 2 and 5 open the rewrite over 2 to 5, and 3 and 4 keep their text.
        TCellTable::TRewrite rewrite(table, {changes.front().first, r, changes.back().first, r});
        for (auto& [c, text] : changes)
            table.CellForRewrite(c, r) = std::move(text);
    }
    return count;
}

std::string ReplaceCountText(const TReplaceCount& count) {
    std::string text =
        std::to_string(count.Changed) + (count.Changed == 1 ? " cell" : " cells") + " changed";
    if (count.Cut > 0)
        text += ", " + std::to_string(count.Cut) + " cut to " + std::to_string(kCellTextLimit) +
                " characters";
    return text;
}
