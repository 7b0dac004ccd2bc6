#include <gtest/gtest.h>

#include "DbFileBytes.h"
#include "pdb/DatabaseRescue.h"

namespace {
using namespace dbtest;

using TRows = std::vector<std::vector<std::string>>;

// Names (row 0) and records as rescued.
TRows Rows(const TCellTable& t) {
    TRows rows;
    for (int r = 0; r < t.RowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 1; c < t.ColCount(); ++c)
            row.push_back(t.Cells(c, r));
        rows.push_back(row);
    }
    return rows;
}

// Sets the offset of record-list entry k (from 0).
void SetEntry(std::string& file, std::size_t k, std::uint32_t offset) {
    std::string bytes;
    Put32(bytes, offset);
    file.replace(78 + 8 * k, 4, bytes);
}

std::uint32_t EntryOffset(const std::string& file, std::size_t k) {
    return Entries(file)[k].first;
}

// Labels Name and Age, widths 52 and 30, then records (Ann, 31), (Bob, 40),
// (Cyd, 22), (Dan, 50); the data records are entries 2 to 5.
TFileParts FourRecords() {
    TFileParts p;
    p.Records = {{1, Indexed({"Name", "Age"})}, {6, Indexed({"52", "30"})},
                 {2, Indexed({"Ann", "31"})},   {2, Indexed({"Bob", "40"})},
                 {2, Indexed({"Cyd", "22"})},   {2, Indexed({"Dan", "50"})}};
    return p;
}

const std::vector<std::string> kNames = {"Name", "Age"};
const std::vector<std::string> kAnn = {"Ann", "31"}, kBob = {"Bob", "40"}, kCyd = {"Cyd", "22"},
                               kDan = {"Dan", "50"};

struct TRescueCase {
    std::string Name;
    std::string File;
    TRows Expected; // names, then the records known to be good; empty: nothing rescued
    std::string Report;
};

std::vector<TRescueCase> Cases() {
    std::vector<TRescueCase> cases;
    const std::string good = FourRecords().Build();
    const std::uint32_t second = EntryOffset(good, 3);
    const std::uint32_t third = EntryOffset(good, 4);
    const std::uint32_t fourth = EntryOffset(good, 5);

    cases.push_back({"a sound file",
                     good,
                     {kNames, kAnn, kBob, kCyd, kDan},
                     "all 4 records were read; the rest is in OUT"});
    {
        TFileParts p = FourRecords();
        p.Records[0].Bytes = Indexed({"Name", "Age"}) + "x";
        std::string f = Header("Other", 1, 0, "DATA") + std::string(20, '\0');
        cases.push_back(
            {"not a Velmo database", f, {}, "not a Velmo database; nothing could be rescued"});
    }
    {
        // Error: Record Ptr: the list is cut, and so is all that follows it.
        std::string f = good.substr(0, 78 + 8 * 3 + 4);
        cases.push_back({"record list cut",
                         f,
                         {},
                         "1 of 1 record could not be read (record 1: starts beyond the end of the "
                         "file); the field names could not all be read (the record starts beyond "
                         "the end of the file); the field widths could not all be read (the record "
                         "starts beyond the end of the file); the record list ends after entry 3 "
                         "of 6; nothing could be rescued"});
    }
    {
        // Error: Get Field names: indices 0, 1, 3; the names before the break stand.
        TFileParts p = FourRecords();
        p.Records[0].Bytes = Record({{0, "Name"}, {1, "Age"}, {3, "Tel"}});
        cases.push_back({"labels out of order",
                         p.Build(),
                         {kNames, kAnn, kBob, kCyd, kDan},
                         "all 4 records were read; the field names could not all be read (the "
                         "record's entries are out of order); the rest is in OUT"});
    }
    {
        // Error: Get Record: the second data record has lost its marker.
        std::string f = good;
        f[second] = 'X';
        cases.push_back({"a record without marker",
                         f,
                         {kNames, kAnn, kCyd, kDan},
                         "1 of 4 records could not be read (record 2: no record marker); the rest "
                         "is in OUT"});
    }
    {
        // Error: Get Filtered Record: a category-3 record cut within its first bytes.
        TFileParts p = FourRecords();
        p.Records[5].Category = 3;
        std::string f = p.Build();
        f.resize(fourth + 5);
        cases.push_back({"a filtered record cut short",
                         f,
                         {kNames, kAnn, kBob, kCyd},
                         "1 of 4 records could not be read (record 4: data ends inside the "
                         "record); the rest is in OUT"});
    }
    {
        // Error: Get Field width: the second width text is too long.
        TFileParts p = FourRecords();
        p.Records[1].Bytes = Indexed({"52", std::string(21, '7')});
        cases.push_back({"a width text too long",
                         p.Build(),
                         {kNames, kAnn, kBob, kCyd, kDan},
                         "all 4 records were read; the field widths could not all be read (an "
                         "entry is longer than 20 bytes); the rest is in OUT"});
    }
    {
        // Error: Number of Records or Fields: no labels at all.
        TFileParts p = FourRecords();
        p.Records[0].Category = 0;
        cases.push_back({"no field names",
                         p.Build(),
                         {{"Field 1", "Field 2"}, kAnn, kBob, kCyd, kDan},
                         "all 4 records were read; no field names could be read; the fields are "
                         "named Field 1 to Field 2; the rest is in OUT"});
    }
    // The file cut at several places inside the third data record, and just
    // before it: the records before stay, the cut one and the rest go.
    for (const std::uint32_t cut : {third, third + 3, third + 8, third + 10, fourth - 1}) {
        std::string f = good.substr(0, cut);
        cases.push_back({"cut at " + std::to_string(cut),
                         f,
                         {kNames, kAnn, kBob},
                         cut == third ? "2 of 4 records could not be read (records 3 and 4: "
                                        "starts beyond the end of the file); the rest is in OUT"
                                      : "2 of 4 records could not be read (record 3: data ends "
                                        "inside the record; record 4: starts beyond the end of "
                                        "the file); the rest is in OUT"});
    }
    {
        // Two entries name the same bytes: the second is left out.
        std::string f = good;
        SetEntry(f, 4, second);
        cases.push_back({"two entries at one record",
                         f,
                         {kNames, kAnn, kBob, kDan},
                         "1 of 4 records could not be read (record 3: overlaps record 2); the "
                         "rest is in OUT"});
    }
    {
        // An entry pointing inside another record.
        std::string f = good;
        SetEntry(f, 4, second + 8);
        cases.push_back({"an entry inside another record",
                         f,
                         {kNames, kAnn, kBob, kDan},
                         "1 of 4 records could not be read (record 3: no record marker); the rest "
                         "is in OUT"});
    }
    {
        // The list names the records in another order than they lie: the
        // list's order is the table's.
        std::string f = good;
        SetEntry(f, 2, fourth);
        SetEntry(f, 5, EntryOffset(good, 2));
        cases.push_back({"offsets out of order",
                         f,
                         {kNames, kDan, kBob, kCyd, kAnn},
                         "all 4 records were read; the rest is in OUT"});
    }
    {
        // Open stops at an entry beyond the end; the rescue goes on after it.
        std::string f = good;
        SetEntry(f, 3, 0xFFFFFFF0u);
        cases.push_back({"an entry pointing outside the file",
                         f,
                         {kNames, kAnn, kCyd, kDan},
                         "1 of 4 records could not be read (record 2: starts beyond the end of "
                         "the file); the rest is in OUT"});
    }
    return cases;
}

TEST(DatabaseRescue, TakesEveryWholeRecordAndSaysWhatItLeftOut) {
    for (const TRescueCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        TMemoryByteSource src(c.File.data(), c.File.size());
        const TRescue rescue = RescueDatabase(src);
        EXPECT_EQ(rescue.Anything(), !c.Expected.empty());
        if (!c.Expected.empty()) {
            EXPECT_EQ(Rows(rescue.Doc.Table), c.Expected);
        }
        EXPECT_EQ(RescueReport(rescue, "the rest is in OUT"), c.Report);
    }
}

TEST(DatabaseRescue, KeepsTheWidthsItCanReadAndSixtyForTheRest) {
    TFileParts p = FourRecords();
    p.Records[1].Bytes = Record({{0, "52"}, {2, "30"}});
    const std::string f = p.Build();
    TMemoryByteSource src(f.data(), f.size());
    const TRescue rescue = RescueDatabase(src);
    ASSERT_TRUE(rescue.Anything());
    EXPECT_EQ(rescue.Doc.Table.ColWidths(1), StoredWidthToPixels(52));
    EXPECT_EQ(rescue.Doc.Table.ColWidths(2), StoredWidthToPixels(60));
    EXPECT_EQ(rescue.Doc.DatabaseName(), "Bad");
    EXPECT_EQ(rescue.Doc.Table.Cells(0, 4), "0004");
}

} // namespace
