/*
 * Checks how a new database is made from three texts, the name, the row count and the column
 * count. BuildNewDatabase returns an empty string on success and otherwise the message to show,
 * and the tests hold it to leaving the document untouched in that case. On success they follow the
 * document through its replaced table, selection, widths, date and derived file name.
 */
#include <gtest/gtest.h>

#include "pdb/NewDatabase.h"

namespace {
// A fixed time lets the date of the new database be compared exactly.
TDateTime FixedClock() {
    return MakeDateTime(2024, 5, 6, 7, 8, 9);
}

// The name is judged first, then the rows as a number and by range, then the columns. Rows "0"
// with empty columns therefore gives the rows message, while rows "5000" with columns "x" gets as
// far as the columns. A leading plus is accepted, a leading space is not, and 99999999999, too big
// for 32 bits, counts as not numerical.
TEST(NewDatabase, ChecksInOrderAndStopsAtTheFirstFailure) {
    const std::string name31(31, 'n');
    struct TCase {
        std::string Name, Rows, Cols, Message;
    };
    const TCase cases[] = {
        {"", "5", "5", "Please use 1 - 31 characters for the database name."},
        {name31 + "x", "5", "5", "Please use 1 - 31 characters for the database name."},
        {"", "", "", "Please use 1 - 31 characters for the database name."},
        {"N", "0", "5", "Please use 1 - 5000 rows."},
        {"N", "5001", "5", "Please use 1 - 5000 rows."},
        {"N", "-3", "5", "Please use 1 - 5000 rows."},
        {"N", "0", "", "Please use 1 - 5000 rows."}, // records are checked first
        {"N", "", "5", "Please use a numerical value."},
        {"N", "12a", "5", "Please use a numerical value."},
        {"N", " 5", "5", "Please use a numerical value."},
        {"N", "99999999999", "5", "Please use a numerical value."},
        {"N", "5", "", "Please use a numerical value."},
        {"N", "5", "0", "Please use 1 - 20 columns."},
        {"N", "5", "21", "Please use 1 - 20 columns."},
        {"N", "5000", "x", "Please use a numerical value."},
        {name31, "5000", "20", ""},
        {"N", "1", "1", ""},
        {"N", "+7", "3", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("name '" + c.Name + "' rows '" + c.Rows + "' cols '" + c.Cols + "'");
        // Each case starts from a filled, modified document, so a refused input that changed
        // anything would show up below.
        TDocument doc;
        doc.Table.SetColCount(2);
        doc.Table.SetRowCount(2);
        doc.Table.SetCell(1, 1, "old");
        doc.SetDatabaseName("Old");
        doc.SetModified(true);
        EXPECT_EQ(BuildNewDatabase(doc, c.Name, c.Rows, c.Cols), c.Message);
        if (!c.Message.empty()) {
            EXPECT_EQ(doc.Table.Cells(1, 1), "old");
            EXPECT_EQ(doc.DatabaseName(), "Old");
            EXPECT_TRUE(doc.Modified());
        } else {
            // The flag was set above, so success has to clear it.
            EXPECT_FALSE(doc.Modified());
        }
    }
}

TEST(NewDatabase, BuildsAnEmptyTable) {
    SetClockForTesting(FixedClock);
    TDocument doc;
    // A bigger table before, with text everywhere.
    doc.Table.SetColCount(8);
    doc.Table.SetRowCount(9);
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 8; ++c)
            doc.Table.SetCell(c, r, "x");
    // This selection lies outside the 3 by 4 table built next, so it must be moved back to cell
    // (1, 1).
    doc.Table.SetCol(7);
    doc.Table.SetRow(8);
    doc.SetModified(true);
    ASSERT_EQ(BuildNewDatabase(doc, "Addresses", "3", "2"), "");
    // The date was taken during the build, so the clock can be released before the checks.
    SetClockForTesting(nullptr);

    const TCellTable& t = doc.Table;
    // Two columns and three rows were asked for; column 0 and row 0 come on top.
    EXPECT_EQ(t.ColCount(), 3);
    EXPECT_EQ(t.RowCount(), 4);
    EXPECT_EQ(t.Cells(0, 0), "");
    EXPECT_EQ(t.Cells(1, 0), "Field 1");
    EXPECT_EQ(t.Cells(2, 0), "Field 2");
    for (int r = 1; r < 4; ++r) {
        EXPECT_EQ(t.Cells(0, r), RecordNumberText(r));
        EXPECT_EQ(t.Cells(1, r), "");
        EXPECT_EQ(t.Cells(2, r), "");
    }
    EXPECT_EQ(t.ColWidths(0), 34);
    EXPECT_EQ(t.ColWidths(1), 60);
    EXPECT_EQ(t.ColWidths(2), 60);
    EXPECT_EQ(PixelsToFieldWidth(t.ColWidths(1)), 52);
    EXPECT_EQ(t.Col(), 1);
    EXPECT_EQ(t.Row(), 1);
    EXPECT_EQ(doc.DatabaseName(), "Addresses");
    EXPECT_EQ(doc.FileName(), "Addresses.pdb");
    EXPECT_EQ(doc.DatabaseDate(), FixedClock());
    EXPECT_FALSE(doc.Modified());

    // The largest size allowed, built over the small table to show that it grows as well as
    // shrinks.
    ASSERT_EQ(BuildNewDatabase(doc, "N", "5000", "20"), "");
    EXPECT_EQ(doc.Table.ColCount(), 21);
    EXPECT_EQ(doc.Table.RowCount(), 5001);
    EXPECT_EQ(doc.Table.Cells(20, 0), "Field 20");
    EXPECT_EQ(doc.Table.Cells(0, 5000), "5000");
}

TEST(NewDatabase, FileNameIsTheSafeNameWithPdb) {
    // Characters not allowed in file names become one underscore each, nine of them in the fifth
    // case. Whatever follows the last dot gives way to pdb, so "v1.2.3" turns into "v1.2.pdb".
    const std::pair<std::string, std::string> cases[] = {
        {"Addresses 2.0", "Addresses 2.pdb"},
        {"Data/2000", "Data_2000.pdb"},
        {"???", "___.pdb"},
        {"New", "New.pdb"},
        {"a\"*/:<>?\\|b", "a_________b.pdb"},
        {"v1.2.3", "v1.2.pdb"},
        {"M\xFCller", "M\xC3\xBCller.pdb"}, // code page 1252 name, UTF-8 file name
    };
    for (const auto& [name, file] : cases) {
        TDocument doc;
        ASSERT_EQ(BuildNewDatabase(doc, name, "1", "1"), "") << name;
        EXPECT_EQ(doc.FileName(), file) << name;
        // The database name keeps its own bytes; only the file name is altered and converted.
        EXPECT_EQ(doc.DatabaseName(), name);
    }
    // Called alone, SafeFileName leaves the dot and the single byte E9 as they are, so replacing
    // the ending and converting to UTF-8 happen outside it.
    EXPECT_EQ(SafeFileName("a.b c\xE9~"), "a.b c\xE9~");
}
} // namespace
