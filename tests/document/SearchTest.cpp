/*
 * Checks Find Next, which looks through a table row by row, left to right within a row, and keeps
 * its place between calls in a TSearchState. A call on an inactive state starts at the top, and a
 * call on an active one goes on behind the last match. When nothing more is found the state turns
 * inactive, so the next call starts over. Row 0 and column 0 hold headings and are not searched.
 */
#include <gtest/gtest.h>

#include "document/Search.h"

namespace {

// 5 records by 3 fields of filler text; tests write what they look for.
TCellTable MakeTable() {
    TCellTable t;
    t.SetColCount(4);
    t.SetRowCount(6);
    for (int c = 1; c < 4; ++c) {
        t.SetCell(c, 0, "Field " + std::to_string(c));
        for (int r = 1; r < 6; ++r)
            t.SetCell(c, r, "x" + std::to_string(c * 10 + r));
    }
    // Record numbers go into column 0, beside filler such as x23 for column 2, row 3. A search
    // text must not occur in the filler by accident.
    WriteRecordNumbers(t, 1);
    return t;
}

using TCell = std::pair<int, int>; // column, row

// Presses Find Next until the end; the cells found, in order.
std::vector<TCell> FindAll(const TCellTable& t, const std::string& text, int column = 0,
                           bool mustBegin = false) {
    // One state serves the whole loop, and that is what moves the search forward; a new state for
    // each call would find the first match for ever. The failing call that ends the loop must also
    // have cleared SearchActive.
    TSearchState st;
    std::vector<TCell> found;
    while (FindNextCell(t, text, column, mustBegin, st))
        found.emplace_back(st.SearchCol, st.SearchRow);
    EXPECT_FALSE(st.SearchActive);
    return found;
}

} // namespace

TEST(Search, GoesOnAfterEachMatchAndStartsAgainAfterTheEnd) {
    TCellTable t = MakeTable();
    t.SetCell(3, 2, "ABCD");
    t.SetCell(1, 5, "ABCD");
    TSearchState st;
    // Rows come before columns in the search order: the match in column 3, row 2 is met before the
    // one in column 1, row 5.
    ASSERT_TRUE(FindNextCell(t, "abc", 0, false, st));
    EXPECT_EQ(TCell(st.SearchCol, st.SearchRow), TCell(3, 2));
    EXPECT_TRUE(st.SearchActive);
    ASSERT_TRUE(FindNextCell(t, "abc", 0, false, st));
    EXPECT_EQ(TCell(st.SearchCol, st.SearchRow), TCell(1, 5));
    EXPECT_FALSE(FindNextCell(t, "abc", 0, false, st)) << "no wrap-around";
    EXPECT_FALSE(st.SearchActive);
    ASSERT_TRUE(FindNextCell(t, "abc", 0, false, st));
    EXPECT_EQ(TCell(st.SearchCol, st.SearchRow), TCell(3, 2)) << "from the top again";
}

TEST(Search, WhatMatches) {
    struct Case {
        const char* Name;
        std::string Cell, Text;
        bool MustBegin, Match;
    } cases[] = {
        {"contains", "XABC", "abc", false, true},
        {"must begin, inside", "XABC", "abc", true, false},
        {"must begin, at start", "ABCX", "abc", true, true},
        {"case of a-z ignored", "aBc", "AbC", false, true},
        {"accented, same case", "caf\xE9", "\xE9", false, true},
        {"accented, other case", "CAF\xC9", "\xE9", false, false},
        {"longer than the cell", "ab", "abc", false, false},
        {"after a partial match", "xAAAB", "aab", false, true},
        {"first byte no letter", "12-3", "-3", false, true},
        {"only the end fits", "aaaa", "aaa", false, true},
        {"empty text", "anything", "", false, false},
        {"empty text, must begin", "anything", "", true, false},
        // Folding is a..z only: '[' (after Z) and '{' (after z) stay apart.
        {"brackets", "{", "[", false, false},
    };
    for (const Case& k : cases) {
        TCellTable t = MakeTable();
        t.SetCell(2, 3, k.Cell);
        // At most one match can be expected, since only the cell written above can contain the
        // text; the filler is an x and two digits.
        std::vector<TCell> want;
        if (k.Match)
            want.emplace_back(2, 3);
        EXPECT_EQ(FindAll(t, k.Text, 0, k.MustBegin), want) << k.Name;
    }
}

TEST(Search, OnlyTheChosenFieldAndNeverTheHeaders) {
    TCellTable t = MakeTable();
    for (int c = 1; c < 4; ++c)
        t.SetCell(c, 4, "hit");
    t.SetCell(2, 0, "hit"); // a field name
    t.SetCell(0, 2, "hit"); // where a record number stands
    EXPECT_EQ(FindAll(t, "HIT"), (std::vector<TCell>{{1, 4}, {2, 4}, {3, 4}}));
    EXPECT_EQ(FindAll(t, "HIT", 2), (std::vector<TCell>{{2, 4}}));
    // Column 3 holds x31 to x35, and x34 was overwritten above, so four of the five cells still
    // match.
    EXPECT_EQ(FindAll(t, "x", 3).size(), 4u) << "x34 became hit";
}

TEST(Search, SettingsMayChangeBetweenPresses) {
    TCellTable t = MakeTable();
    t.SetCell(1, 1, "one");
    t.SetCell(3, 1, "two");
    t.SetCell(2, 2, "one");
    TSearchState st;
    // The state remembers a position, not the text, so a changed text is looked for from behind
    // the last match onwards.
    ASSERT_TRUE(FindNextCell(t, "one", 0, false, st));
    EXPECT_EQ(TCell(st.SearchCol, st.SearchRow), TCell(1, 1));
    ASSERT_TRUE(FindNextCell(t, "two", 0, false, st)) << "goes on, does not restart";
    EXPECT_EQ(TCell(st.SearchCol, st.SearchRow), TCell(3, 1));
    EXPECT_FALSE(FindNextCell(t, "two", 0, false, st));
}

TEST(Search, APositionOutsideTheTableIsNotExamined) {
    TCellTable t = MakeTable();
    t.SetCell(1, 5, "z");
    t.SetCell(2, 4, "z");
    // The last match lay in a column that has since gone: on with the next row.
    TSearchState st{4, 7, true};
    // The state reads row, column, active. From row 4, column 7 the search moves on to row 5 and
    // finds the z in column 1; the z in column 2 of row 4 lies before the saved position and is
    // passed over.
    ASSERT_TRUE(FindNextCell(t, "z", 0, false, st));
    EXPECT_EQ(TCell(st.SearchCol, st.SearchRow), TCell(1, 5));
    // ... in a row that has gone: the end at once.
    st = {9, 1, true};
    EXPECT_FALSE(FindNextCell(t, "z", 0, false, st));
    EXPECT_FALSE(st.SearchActive);
    // In the last row, but past its last column.
    st = {5, 3, true};
    EXPECT_FALSE(FindNextCell(t, "z", 0, false, st));
}
