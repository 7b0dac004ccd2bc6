/*
 * Checks sorting the records of a table by its current column, from reading a key as a number,
 * through comparing two keys, to the order of whole rows. Two keys compare by value if both read
 * as numbers and by bytes otherwise, so a mixed column may have no consistent order. The result
 * then depends on the exact partition steps, and so does the order of equal keys. That is why a
 * literal recursive quicksort serves as the reference, and a tag in each record shows where it
 * came from.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "FakeUserPort.h"
#include "document/Sort.h"

namespace {

// Column 1 holds the keys, column 2 a tag naming the record's first place.
TDocument MakeDoc(const std::vector<std::string>& keys, int keyCol = 1) {
    TDocument doc;
    TCellTable& t = doc.Table;
    t.SetColCount(3);
    t.SetRowCount(static_cast<int>(keys.size()) + 1);
    t.SetCell(1, 0, "Key");
    t.SetCell(2, 0, "Tag");
    for (int c = 0; c < 3; ++c)
        t.SetColWidth(c, 30 + c);
    for (int r = 1; r < t.RowCount(); ++r) {
        t.SetCell(keyCol, r, keys[r - 1]);
        // With the key in column 1 or 2, 3 - keyCol is the other one. The tag is the starting row,
        // unique to each record, so it tells equal keys apart after the sort.
        t.SetCell(3 - keyCol, r, std::to_string(r));
    }
    WriteRecordNumbers(t, 1);
    // SortByColumn is given no column; it sorts by the table's current one, so this choice decides
    // what the keys are.
    t.SetCol(keyCol);
    t.SetRow(1);
    return doc;
}

std::vector<std::string> Column(const TCellTable& t, int c) {
    std::vector<std::string> v;
    for (int r = 1; r < t.RowCount(); ++r)
        v.push_back(t.Cells(c, r));
    return v;
}

std::vector<std::string> Sorted(const std::vector<std::string>& keys, int direction,
                                char sep = '.') {
    TDocument doc = MakeDoc(keys);
    TFakeUserPort port;
    SortByColumn(doc, port, direction, sep);
    return Column(doc.Table, 1);
}

using V = std::vector<std::string>;

} // namespace

TEST(SortNumber, WhatReadsAsANumber) {
    struct Case {
        const char* Text;
        char Sep;
        bool IsNumber;
        long double Value;
    } cases[] = {
        {"5", '.', true, 5},
        {" 5 ", '.', true, 5},
        {"5.0", '.', true, 5},
        {"-2.5e-1", '.', true, -0.25L},
        {"+.5", '.', true, 0.5L},
        {".", '.', true, 0}, // a lone separator is zero
        {"7.", '.', true, 7},
        {"1e3", '.', true, 1000},
        {"1E+", '.', true, 1}, // an exponent without digits adds nothing
        {"1,5", ',', true, 1.5L},
        {"1,5", '.', false, 0}, // not the separator here
        {"1.5", ',', false, 0},
        {"1,000", '.', false, 0}, // no thousands separators
        {"1.2.3", '.', false, 0},
        {"", '.', false, 0},
        {"   ", '.', false, 0},
        {"-", '.', false, 0},
        {"+ 5", '.', false, 0},
        {"e5", '.', false, 0},
        {"\t5", '.', false, 0}, // only code 32 counts as a blank
        {"5\t", '.', false, 0},
        {"1 000", '.', false, 0},
        {"5a", '.', false, 0},
        {"0x10", '.', false, 0},
        {"inf", '.', false, 0},
        {"1e4932", '.', true, 1e4932L},
        {"1e5000", '.', false, 0}, // overflows long double
        {"-1e99999999999999999999", '.', false, 0},
        {"1e-5000", '.', true, 0}, // underflow is a (zero) number
        {"0000000000000000000000000042", '.', true, 42},
    };
    for (const Case& k : cases) {
        // The starting value is one that no case expects, so a reading that reports success
        // without storing a result shows up. After a refusal the value is not looked at.
        long double v = -999;
        EXPECT_EQ(ReadSortNumber(k.Text, k.Sep, v), k.IsNumber) << '"' << k.Text << '"';
        if (k.IsNumber) {
            EXPECT_EQ(v, k.Value) << '"' << k.Text << '"';
        }
    }
}

TEST(SortNumber, ValuesAreCorrectlyRounded) {
    // Against the C library's correctly rounded reading of the same digits.
    std::mt19937_64 rng(11);
    for (int n = 0; n < 20000; ++n) {
        // Up to 24 digits are drawn, more than a 64-bit integer can hold, so rounding matters and
        // not just exact small values.
        int len = 1 + static_cast<int>(rng() % 24);
        std::string digits;
        for (int k = 0; k < len; ++k)
            digits += static_cast<char>('0' + rng() % 10);
        // The separator may stand anywhere, also before the first digit or after the last.
        int point = static_cast<int>(rng() % (len + 1));
        int exp = static_cast<int>(rng() % 80) - 40;
        std::string text =
            digits.substr(0, point) + "." + digits.substr(point) + "e" + std::to_string(exp);
        // The reference moves the point into the exponent: digits 1234 with point 1 and exponent 5
        // give 1.234e5 on one side and 1234e2 on the other, as 5 - (4 - 1) is 2. Without a point
        // in its text, strtold does not depend on the decimal separator of the locale.
        long double want =
            std::strtold((digits + "e" + std::to_string(exp - (len - point))).c_str(), nullptr);
        long double got = 0;
        ASSERT_TRUE(ReadSortNumber(text, '.', got)) << text;
        ASSERT_EQ(got, want) << text;
    }
}

TEST(SortLess, ModeIsChosenPairByPair) {
    struct Case {
        const char *A, *B;
        bool Less; // with Sort normal
    } cases[] = {
        {"9", "10", true},                          // numbers by value
        {"10", "9", false},    {"10", "9a", true},  // a text in the pair: bytes
        {"Z", "a", true},                           // upper case first
        {"", "a", true},                            // empty is the empty text
        {"", "0", true},       {"ab", "abc", true}, // a proper beginning is smaller
        {"\xE9", "f", false},                       // unsigned bytes: 233 after 102
        {" 5 ", "5.0", false}, {"5.0", " 5 ", false}, {"999", "1e3", true}, {"a", "a", false},
    };
    for (const Case& k : cases) {
        // The pairs need not form a chain: 10 comes before 1a and 1a before 2 as bytes, yet 2
        // comes before 10 as numbers. Code built on SortLess must not rely on a consistent order.
        EXPECT_EQ(SortLess(k.A, k.B, +1, '.'), k.Less) << k.A << " < " << k.B;
        // Reverse turns the order round; equal keys stay equal both ways.
        bool equal = !SortLess(k.A, k.B, +1, '.') && !SortLess(k.B, k.A, +1, '.');
        EXPECT_EQ(SortLess(k.B, k.A, -1, '.'), k.Less) << k.B << " > " << k.A;
        // Equal means that neither key is less than the other, as with " 5 " and "5.0". For other
        // pairs the reverse comparison may well be true, so this check is limited to equal ones.
        if (equal) {
            EXPECT_FALSE(SortLess(k.A, k.B, -1, '.'));
        }
    }
}

TEST(SortByColumn, OrdersOfTheEdgeCases) {
    struct Case {
        V Keys;
        int Direction;
        V Want;
        char Sep = '.';
    } cases[] = {
        {{"10", "9", "100"}, +1, {"9", "10", "100"}},
        {{"10", "9", "100"}, -1, {"100", "10", "9"}},
        {{"b", "B", "a"}, +1, {"B", "a", "b"}},
        {{"1e3", "999"}, +1, {"999", "1e3"}},
        {{"x", "", "3", ""}, +1, {"", "", "3", "x"}},
        {{"", "x", "", "3"}, -1, {"x", "3", "", ""}},
        {{"1,5", "1.6", "1.4"}, +1, {"1,5", "1.4", "1.6"}}, // as text: "," before "."
        {{"2,5", "10", "3"}, +1, {"2,5", "3", "10"}, ','},
        {{"only"}, +1, {"only"}},
    };
    // Only the keys are compared here, so the order among equal ones does not show. The separator
    // changes the result: 2,5 sorts as a text when the separator is a point, but as two and a half
    // when it is a comma.
    for (const Case& k : cases) {
        EXPECT_EQ(Sorted(k.Keys, k.Direction, k.Sep), k.Want)
            << k.Keys.size() << " keys, direction " << k.Direction;
    }
}

TEST(SortByColumn, EqualAndMixedKeysEndAsTheStepsPlaceThem) {
    // Traced by hand through the partition steps; a stable sort would give
    // other tags.
    struct Case {
        V Keys;
        int Direction;
        V WantKeys, WantTags;
    } cases[] = {
        {{"b", "a", "b", "a"}, +1, {"a", "a", "b", "b"}, {"4", "2", "1", "3"}},
        {{"a", "b", "a", "b"}, -1, {"b", "b", "a", "a"}, {"4", "2", "1", "3"}},
        {{"1a", "10", "2", "b", "2"}, +1, {"1a", "2", "2", "10", "b"}, {"1", "5", "3", "2", "4"}},
        {{" 5 ", "5.0", "5"}, +1, {"5.0", " 5 ", "5"}, {"2", "1", "3"}},
    };
    // The last case in short: the middle record is the pivot and rows 1 and 3 change places,
    // giving tags 3, 2, 1. Rows 1 and 2 are then sorted and, being equal, swapped to 2, 3, 1; rows
    // 2 and 3 follow and end as 2, 1, 3.
    for (const Case& k : cases) {
        TDocument doc = MakeDoc(k.Keys);
        TFakeUserPort port;
        SortByColumn(doc, port, k.Direction, '.');
        EXPECT_EQ(Column(doc.Table, 1), k.WantKeys);
        EXPECT_EQ(Column(doc.Table, 2), k.WantTags);
    }
}

TEST(SortByColumn, LeavesEverythingButTheRecordsAlone) {
    TDocument doc = MakeDoc({"c", "a", "b"}, /*keyCol*/ 2);
    // The current cell is put on the last record to show that the selection stays at its place and
    // does not follow the record, which moves to row 2.
    doc.Table.SetRow(3);
    TFakeUserPort port;
    SortByColumn(doc, port, +1, '.');
    const TCellTable& t = doc.Table;
    EXPECT_EQ(Column(t, 2), (V{"a", "b", "c"}));
    EXPECT_EQ(Column(t, 1), (V{"2", "3", "1"})) << "whole records move";
    // Record numbers belong to the place, not to the record, so column 0 still counts upwards
    // after the rows have moved.
    EXPECT_EQ(Column(t, 0), (V{"0001", "0002", "0003"}));
    EXPECT_EQ(t.Cells(1, 0), "Key");
    EXPECT_EQ(t.Cells(2, 0), "Tag");
    EXPECT_EQ(t.ColWidths(0), 30);
    EXPECT_EQ(t.ColWidths(2), 32);
    EXPECT_EQ(t.Col(), 2);
    EXPECT_EQ(t.Row(), 3);
    EXPECT_FALSE(doc.Modified());
    EXPECT_EQ(port.BusyCalls, 1);
    EXPECT_EQ(port.BusyDepth, 0);
    EXPECT_TRUE(port.Boxes.empty());
}

namespace {

// The quicksort exactly as the steps read, recursion and all.
void LiteralQuickSort(TCellTable& t, int col, int dir, char sep, int lo, int hi) {
    int i = lo, j = hi;
    // The pivot must be a copy. Its row may be exchanged during the loop, and a reference to the
    // cell would then show another key.
    std::string p = t.Cells(col, (lo + hi) / 2);
    if (j > i) {
        do {
            // No bounds check is needed. The pivot's own row stops both scans in the first pass,
            // and later the rows already exchanged do, since each key is compared with the pivot
            // alone. This holds even where the keys have no consistent order.
            while (SortLess(t.Cells(col, i), p, dir, sep))
                ++i;
            while (SortLess(p, t.Cells(col, j), dir, sep))
                --j;
            // The equal case counts too: a row exchanged with itself changes nothing, but both
            // indexes must step past it for the loop to end.
            if (i <= j) {
                t.ExchangeRowData(i, j);
                ++i;
                --j;
            }
        } while (j > i);
    }
    // The two parts can share a row. With three equal keys both indexes stop at row 2, so the left
    // part is 1 to 2 and the right part 2 to 3. The left one must therefore be sorted first, or
    // equal keys would end up in another order.
    if (lo < j)
        LiteralQuickSort(t, col, dir, sep, lo, j);
    if (i < hi)
        LiteralQuickSort(t, col, dir, sep, i, hi);
}

} // namespace

TEST(SortByColumn, SameOrderAsTheRecursiveStepsOnRandomTables) {
    // Few distinct keys, numbers and texts mixed, so that equal keys and
    // inconsistent pairs are common.
    const V pool = {"", "1", "2", "10", "1a", "b", "B", " 2 ", "2.0", "-1", "1e1", "x", "."};
    std::mt19937 rng(3);
    for (int round = 0; round < 400; ++round) {
        int n = 1 + static_cast<int>(rng() % 300);
        V keys;
        for (int k = 0; k < n; ++k)
            keys.push_back(pool[rng() % pool.size()]);
        int dir = rng() % 2 ? 1 : -1;
        TDocument doc = MakeDoc(keys);
        // The copy is taken before sorting, so both methods start from the same rows and the same
        // tags.
        TCellTable expected = doc.Table;
        LiteralQuickSort(expected, 1, dir, '.', 1, n);
        TFakeUserPort port;
        SortByColumn(doc, port, dir, '.');
        ASSERT_EQ(Column(doc.Table, 1), Column(expected, 1)) << "round " << round;
        ASSERT_EQ(Column(doc.Table, 2), Column(expected, 2)) << "round " << round;
    }
}

TEST(SortByColumn, FullTablesOfAnyShapeSortSafely) {
    const int n = 5000;
    std::vector<std::pair<const char*, std::function<std::string(int)>>> shapes = {
        {"ascending", [](int r) { return std::to_string(r); }},
        {"descending", [](int r) { return std::to_string(n - r); }},
        {"all equal", [](int) { return std::string("same"); }},
        {"organ pipe", [](int r) { return std::to_string(r < n / 2 ? r : n - r); }},
        {"mixed", [](int r) { return r % 3 ? std::to_string(r % 97) : "t" + std::to_string(r); }},
    };
    for (auto& [name, key] : shapes) {
        SCOPED_TRACE(name);
        V keys;
        for (int r = 0; r < n; ++r)
            keys.push_back(key(r));
        for (int dir : {+1, -1}) {
            TDocument doc = MakeDoc(keys);
            TFakeUserPort port;
            SortByColumn(doc, port, dir, '.');
            const TCellTable& t = doc.Table;
            // Every record exactly once.
            std::vector<int> seen(n + 1);
            // Counting the tags proves that no record was lost or doubled, which sorted keys alone
            // would not show. Index 0 stays unused because tags start at 1.
            for (int r = 1; r <= n; ++r)
                ++seen[std::stoi(t.Cells(2, r))];
            for (int r = 1; r <= n; ++r)
                ASSERT_EQ(seen[r], 1) << "tag " << r;
            if (std::string(name) == "mixed")
                continue; // no consistent order to check
            // Neighbours may be equal, so the test is that no row is less than the one above it.
            for (int r = 2; r <= n; ++r)
                ASSERT_FALSE(SortLess(t.Cells(1, r), t.Cells(1, r - 1), dir, '.')) << "row " << r;
        }
    }
}
