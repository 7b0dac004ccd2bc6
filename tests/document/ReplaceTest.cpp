/*
 * Checks replacing text in cells, from one string up to a whole table with undo. ReplaceMatches is
 * tried on strings alone, then ReplaceAll and ReplaceInCell apply a rule to a table and report how
 * many cells changed and how many were cut. FindNextMatch walks the same kind of rule over the
 * table, keeping its place in a search state that the caller passes in again each time.
 */
#include <gtest/gtest.h>

#include "document/Replace.h"
#include "document/TableLimits.h"
#include "document/UndoHistory.h"

namespace {

// 4 records by 3 fields of filler text; tests write what they replace.
TCellTable MakeTable() {
    TCellTable t;
    // Column 0 is for the record numbers and row 0 for the field names, hence 4 by 5 for 3 fields
    // and 4 records.
    t.SetColCount(4);
    t.SetRowCount(5);
    for (int c = 1; c < 4; ++c) {
        t.SetCell(c, 0, "Field " + std::to_string(c));
        // The text tells the place: field 2, record 1 holds "x21". The filler has no letter but x,
        // so the rules of the table tests hit just the cells a test wrote itself.
        for (int r = 1; r < 5; ++r)
            t.SetCell(c, r, "x" + std::to_string(c * 10 + r));
    }
    WriteRecordNumbers(t, 1);
    return t;
}

// Column comes last here because few tests set it, but third in TReplaceRule. Column 0 means all
// fields.
TReplaceRule Rule(std::string find, std::string with, bool matchCase = false,
                  bool wholeCell = false, int column = 0) {
    return {std::move(find), std::move(with), column, matchCase, wholeCell};
}

} // namespace

TEST(Replace, WhatACellBecomes) {
    // One character short of the limit of 199. Doubling each of the 198 letters would give 396, so
    // the result is cut; "x" and 197 letters grow to exactly 199 and are not. A cell already past
    // the limit, 251 characters, keeps its length when the replacement does not make it longer.
    const std::string long198(198, 'a');
    struct Case {
        const char* Name;
        std::string Cell;
        TReplaceRule Rule;
        std::string Want;
        bool Cut;
    } cases[] = {
        {"every match, case of a-z ignored", "Ann and ANN", Rule("ann", "Bo"), "Bo and Bo", false},
        {"match case", "Ann and ANN", Rule("ANN", "Bo", true), "Ann and Bo", false},
        {"accented letters keep their case", "\xC9t\xE9", Rule("\xE9", "e"), "\xC9te", false},
        {"no overlaps, left to right", "aaaa", Rule("aa", "b"), "bb", false},
        {"the replacement is not searched again", "ab", Rule("a", "aa"), "aab", false},
        {"emptied", "xyz", Rule("y", ""), "xz", false},
        {"whole cell", "Ann", Rule("ann", "Bo", false, true), "Bo", false},
        {"whole cell, only part", "Anna", Rule("ann", "Bo", false, true), "Anna", false},
        {"whole cell, case must match", "Ann", Rule("ann", "Bo", true, true), "Ann", false},
        {"grows past the limit: cut", long198, Rule("a", "aa"), std::string(kCellTextLimit, 'a'),
         true},
        {"reaches the limit exactly", "x" + std::string(197, 'a'), Rule("x", "yz"),
         "yz" + std::string(197, 'a'), false},
        {"a long pasted cell that does not grow stays", std::string(250, 'a') + "b", Rule("b", "c"),
         std::string(250, 'a') + "c", false},
        {"empty text matches nothing", "abc", Rule("", "x"), "abc", false},
    };
    for (const Case& k : cases) {
        // It starts as true, so a false afterwards must have been written by the call.
        bool cut = true;
        EXPECT_EQ(ReplaceMatches(k.Cell, k.Rule, cut), k.Want) << k.Name;
        EXPECT_EQ(cut, k.Cut) << k.Name;
    }
}

TEST(Replace, AllIsOneUndoStepWithItsCounts) {
    TDocument doc;
    doc.Table = MakeTable();
    doc.Table.SetCell(1, 1, "Smith");
    doc.Table.SetCell(3, 1, "smith & SMITH");
    // 195 letters and "smith" are 200 characters and would be 203 with "Smithson". The cell grows
    // past the limit, so it is cut to 199, which leaves "Smit" at its end.
    doc.Table.SetCell(2, 3, std::string(195, 'x') + "smith");
    doc.Table.SetCell(2, 4, "Smith");
    doc.Table.SetCell(1, 0, "Smith"); // a field name is never replaced
    // The history begins after the cells are set up, so Undo leads back to this state and not to
    // one before it.
    TUndoHistory history(doc);
    const TCellTable before = doc.Table;

    TReplaceCount count;
    {
        // The step ends with this block, before the history is asked for its steps.
        TUndoStep step(history, "Replace All");
        count = ReplaceAll(doc.Table, Rule("smith", "Smithson"));
    }
    // Cells are counted, not matches: the cell with both "smith" and "SMITH" counts once. The four
    // are (1, 1), (3, 1), (2, 3) and (2, 4).
    EXPECT_EQ(count.Changed, 4);
    EXPECT_EQ(count.Cut, 1);
    EXPECT_EQ(ReplaceCountText(count), "4 cells changed, 1 cut to 199 characters");
    EXPECT_EQ(doc.Table.Cells(1, 1), "Smithson");
    EXPECT_EQ(doc.Table.Cells(3, 1), "Smithson & Smithson");
    EXPECT_EQ(doc.Table.Cells(2, 3), std::string(195, 'x') + "Smit");
    EXPECT_EQ(doc.Table.Cells(1, 0), "Smith");
    EXPECT_EQ(doc.Table.Cells(2, 1), "x21");

    ASSERT_EQ(history.StepCount(), 1u);
    history.Undo();
    for (int r = 0; r < before.RowCount(); ++r)
        for (int c = 0; c < before.ColCount(); ++c)
            EXPECT_EQ(doc.Table.Cells(c, r), before.Cells(c, r)) << c << "," << r;
}

TEST(Replace, AllInOneFieldAndTheCountsSaid) {
    TCellTable t = MakeTable();
    t.SetCell(1, 2, "a");
    t.SetCell(2, 2, "a");
    t.SetCell(2, 3, "A");
    EXPECT_EQ(ReplaceAll(t, Rule("a", "b", false, false, 2)).Changed, 2);
    EXPECT_EQ(t.Cells(1, 2), "a");
    EXPECT_EQ(t.Cells(2, 2), "b");
    EXPECT_EQ(t.Cells(2, 3), "b");
    // A column past the last field is no error: the rule simply applies to no cell.
    EXPECT_EQ(ReplaceAll(t, Rule("a", "b", false, false, 7)).Changed, 0) << "no such field";
    // A match that comes out the same is no change.
    EXPECT_EQ(ReplaceAll(t, Rule("B", "b")).Changed, 0);

    const std::pair<TReplaceCount, const char*> said[] = {
        {{0, 0}, "0 cells changed"},
        {{1, 0}, "1 cell changed"},
        {{12, 1}, "12 cells changed, 1 cut to 199 characters"},
        {{2, 2}, "2 cells changed, 2 cut to 199 characters"},
    };
    for (const auto& [count, text] : said)
        EXPECT_EQ(ReplaceCountText(count), text);
}

TEST(Replace, FindNextAndOneCell) {
    TCellTable t = MakeTable();
    t.SetCell(3, 1, "Ann");
    t.SetCell(1, 3, "Anna");
    t.SetCell(2, 4, "ann");
    const struct {
        const char* Name;
        TReplaceRule Rule;
        std::vector<std::pair<int, int>> Found; // column, row
    } cases[] = {
        {"all", Rule("ann", "x"), {{3, 1}, {1, 3}, {2, 4}}},
        {"match case", Rule("Ann", "x", true), {{3, 1}, {1, 3}}},
        {"whole cell", Rule("ann", "x", false, true), {{3, 1}, {2, 4}}},
        {"one field", Rule("ann", "x", false, false, 1), {{1, 3}}},
    };
    for (const auto& k : cases) {
        // A fresh state starts the search from the beginning, and each match leaves its place in
        // the state. Records are gone through one after the other, so field 3 of record 1 is found
        // before field 1 of record 3. The call that finds nothing more also switches SearchActive
        // off.
        TSearchState st;
        std::vector<std::pair<int, int>> found;
        while (FindNextMatch(t, k.Rule, st))
            found.emplace_back(st.SearchCol, st.SearchRow);
        EXPECT_EQ(found, k.Found) << k.Name;
        EXPECT_FALSE(st.SearchActive) << k.Name;
    }
    // One cell, only within the rule's fields.
    EXPECT_EQ(ReplaceInCell(t, 1, 3, Rule("ann", "Bo", false, false, 2)).Changed, 0);
    EXPECT_EQ(t.Cells(1, 3), "Anna");
    EXPECT_EQ(ReplaceInCell(t, 1, 3, Rule("ann", "Bo")).Changed, 1);
    EXPECT_EQ(t.Cells(1, 3), "Boa");
}
