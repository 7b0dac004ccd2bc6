/*
 * Checks the comparison of two tables, and the search for a longest common subsequence by itself.
 * Brief writes a diff as short strings in the order of its changes, so a test fixes both what is
 * reported and in what order. The table cases also check whether records were paired by place or
 * by their contents. CommonSubsequence gets random sequences and is held against a plain dynamic
 * programming solution.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "TableSupport.h"
#include "document/TableDiff.h"

namespace {

using TRows = std::vector<std::vector<std::string>>;

// The changes in a few letters each: "-3" record 3 went, "+4" record 4
// came, "7>8 Name:a>b" record 7 became 8 with Name changed, "name 2:A>B",
// "moved A:1>2", "width 1:60>80", "-field 2:X", "+field 3:Y".
std::vector<std::string> Brief(const TTableDiff& diff) {
    std::vector<std::string> out;
    for (const TTableChange& c : diff.Changes) {
        // There is no default on purpose of the switch's use: a kind without a case here would add
        // no string and so go unseen in the comparison. Numbers marked A count in the first table
        // and those marked B in the second, both from 1.
        switch (c.Kind) {
        case TChangeKind::FieldRenamed:
            out.push_back("name " + std::to_string(c.FieldA) + ":" + c.Old + ">" + c.New);
            break;
        case TChangeKind::FieldMoved:
            out.push_back("moved " + c.Old + ":" + std::to_string(c.FieldA) + ">" +
                          std::to_string(c.FieldB));
            break;
        case TChangeKind::FieldWidth:
            out.push_back("width " + std::to_string(c.FieldA) + ":" + c.Old + ">" + c.New);
            break;
        case TChangeKind::FieldRemoved:
            out.push_back("-field " + std::to_string(c.FieldA) + ":" + c.Old);
            break;
        case TChangeKind::FieldAdded:
            out.push_back("+field " + std::to_string(c.FieldB) + ":" + c.New);
            break;
        case TChangeKind::RecordRemoved:
            out.push_back("-" + std::to_string(c.RecordA));
            break;
        case TChangeKind::RecordAdded:
            out.push_back("+" + std::to_string(c.RecordB));
            break;
        case TChangeKind::RecordChanged: {
            std::string s = std::to_string(c.RecordA) + ">" + std::to_string(c.RecordB);
            // Only the cells that differ are in the list, each under its field's name, as in "1>1
            // Name:Ann>Bob Age:31>40".
            for (const TCellChange& cell : c.Cells)
                s += " " + cell.Field + ":" + cell.Old + ">" + cell.New;
            out.push_back(s);
            break;
        }
        }
    }
    return out;
}

// Row 0 of A and B holds the field names. ByPosition is true in just those cases where both tables
// have the same fields in the same order and as many records; in the others records are matched by
// what they hold.
struct TDiffCase {
    const char* Name;
    TRows A, B;
    std::vector<std::string> Expected;
    bool ByPosition;
};

TEST(TableDiff, FindsWhatChanged) {
    // When Ann moves behind Cyd and Dan goes, Bob and Cyd keep their order and stay paired, so Ann
    // is reported as "-1" and "+3". In the case with New and Eve, Cyd still pairs with her changed
    // record because the name agrees, while Dan and Eve share nothing and become "-4" and "+5".
    // Pairs that merely shift, such as Ann from 1 to 2, are not reported.
    const TRows base = {
        {"Name", "Age"}, {"Ann", "31"}, {"Bob", "40"}, {"Cyd", "22"}, {"Dan", "50"}};
    const TDiffCase cases[] = {
        {"equal tables", base, base, {}, true},
        {"one cell changed in place",
         base,
         {{"Name", "Age"}, {"Ann", "31"}, {"Bob", "41"}, {"Cyd", "22"}, {"Dan", "50"}},
         {"2>2 Age:40>41"},
         true},
        {"a record inserted shows as one",
         base,
         {{"Name", "Age"},
          {"Ann", "31"},
          {"New", "1"},
          {"Bob", "40"},
          {"Cyd", "22"},
          {"Dan", "50"}},
         {"+2"},
         false},
        {"a record deleted shows as one",
         base,
         {{"Name", "Age"}, {"Ann", "31"}, {"Cyd", "22"}, {"Dan", "50"}},
         {"-2"},
         false},
        {"a record moved and one deleted: gone from its place, come at the new one",
         base,
         {{"Name", "Age"}, {"Bob", "40"}, {"Cyd", "22"}, {"Ann", "31"}},
         {"-1", "-4", "+3"},
         false},
        {"as many records, the same fields: paired by place",
         base,
         {{"Name", "Age"}, {"Bob", "40"}, {"Ann", "31"}, {"Cyd", "22"}, {"Dan", "50"}},
         {"1>1 Name:Ann>Bob Age:31>40", "2>2 Name:Bob>Ann Age:40>31"},
         true},
        {"inserted and changed: the rest still pair up",
         base,
         {{"Name", "Age"}, {"New", "1"}, {"Ann", "31"}, {"Bob", "40"}, {"Cyd", "23"}, {"Eve", "9"}},
         {"+1", "3>4 Age:22>23", "-4", "+5"},
         false},
        {"a field renamed, cells alike",
         base,
         {{"Name", "Years"}, {"Ann", "31"}, {"Bob", "40"}, {"Cyd", "22"}, {"Dan", "50"}},
         {"name 2:Age>Years"},
         false},
        {"a field added: its texts are the change",
         {{"Name"}, {"Ann"}, {"Bob"}},
         {{"Name", "Tel"}, {"Ann", ""}, {"Bob", "555"}},
         {"+field 2:Tel", "2>2 Tel:>555"},
         false},
        {"a field removed",
         {{"Name", "Tel"}, {"Ann", ""}, {"Bob", "555"}},
         {{"Name"}, {"Ann"}, {"Bob"}},
         {"-field 2:Tel", "2>2 Tel:555>"},
         false},
        {"fields swapped pair up by name",
         {{"Name", "Age"}, {"Ann", "31"}},
         {{"Age", "Name"}, {"31", "Ann"}},
         {"moved Name:1>2", "moved Age:2>1"},
         false},
        {"every record differs",
         {{"Name"}, {"a"}, {"b"}},
         {{"Name"}, {"x"}, {"y"}, {"z"}},
         {"-1", "-2", "+1", "+2", "+3"},
         false},
    };
    for (const TDiffCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TDocument a = MakeDocument(c.A), b = MakeDocument(c.B);
        const TTableDiff diff = DiffTables(a.Table, b.Table);
        EXPECT_EQ(Brief(diff), c.Expected);
        EXPECT_EQ(diff.ByPosition, c.ByPosition);
        // Equal must agree with the list: true exactly when no change is expected.
        EXPECT_EQ(diff.Equal(), c.Expected.empty());
    }
}

TEST(TableDiff, WidthChangesComeBeforeRecords) {
    TDocument a = MakeDocument({{"Name"}, {"Ann"}});
    TDocument b = MakeDocument({{"Name"}, {"Bob"}});
    // Both tables have one record and the same field, so the records pair by place although Ann
    // and Bob have nothing in common. The width of the field must still be told first.
    a.Table.SetColWidth(1, 60);
    b.Table.SetColWidth(1, 80);
    EXPECT_EQ(Brief(DiffTables(a.Table, b.Table)),
              (std::vector<std::string>{"width 1:60>80", "1>1 Name:Ann>Bob"}));
}

// Against the textbook table of lengths, on sequences drawn from few
// symbols (many matches, many ways to pair) and from many.
TEST(CommonSubsequence, IsAsLongAsTheLongestAndInOrder) {
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        const int symbols = round % 3 == 0 ? 2 : round % 3 == 1 ? 5 : 40;
        // Lengths include 0, so empty sequences come up too. The standard does not fix how a
        // distribution uses the generator, so another library may draw other sequences from the
        // same seed; the checks hold for whichever are drawn.
        std::uniform_int_distribution<int> length(0, 40), symbol(0, symbols - 1);
        std::vector<int> a(length(random)), b(length(random));
        for (int& x : a)
            x = symbol(random);
        for (int& x : b)
            x = symbol(random);
        // l[i][j] is the greatest length for a from i on and b from j on. The extra row and column
        // stay 0 and stand for an exhausted sequence.
        std::vector<std::vector<int>> l(a.size() + 1, std::vector<int>(b.size() + 1));
        // Each entry needs those at i + 1 and j + 1, so both loops run downwards; testing before
        // the decrement lets an unsigned index reach 0 and stop. For a = {1, 2} and b = {2, 1},
        // l[1][0] and l[0][1] are both 1, so l[0][0] is 1: either symbol can be kept, but not
        // both.
        for (std::size_t i = a.size(); i-- > 0;)
            for (std::size_t j = b.size(); j-- > 0;)
                l[i][j] = a[i] == b[j] ? l[i + 1][j + 1] + 1 : std::max(l[i + 1][j], l[i][j + 1]);
        const auto pairs = CommonSubsequence(a, b);
        // There may be several longest subsequences, so the pairs themselves are not compared with
        // a fixed answer, just their number, their symbols and their order.
        ASSERT_EQ(static_cast<int>(pairs.size()), l[0][0]) << "round " << round;
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            EXPECT_EQ(a[pairs[k].first], b[pairs[k].second]);
            // Strictly rising indexes on both sides also mean that no element is used in two
            // pairs.
            if (k > 0) {
                EXPECT_LT(pairs[k - 1].first, pairs[k].first);
                EXPECT_LT(pairs[k - 1].second, pairs[k].second);
            }
        }
    }
}

} // namespace
