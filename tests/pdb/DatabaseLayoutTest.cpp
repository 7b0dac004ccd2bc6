/*
 * Pins the database file format byte for byte, checks that the reader gives back what the writer
 * produced, and bounds how much reading may cost. Demo builds a small table and DemoBytes spells
 * out its file by hand, so saving is compared with bytes the writer had no part in. Several tests
 * instead pass generated tables through RoundTrip, which builds the file in memory, decodes the
 * header, scans the record list and fills a fresh table, in that order because each step takes the
 * result of the one before.
 */
#include <gtest/gtest.h>

#include "DbFileBytes.h"
#include "FakeUserPort.h"
#include "TempDir.h"
#include "pdb/DatabaseFile.h"
#include "pdb/DatabaseLayout.h"

using namespace dbtest;

namespace {

// Turns two hex digits at a time into one byte and skips spaces, which may therefore stand only
// between whole bytes: "0008 0000" gives the four bytes 00 08 00 00.
std::string Hex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return out;
}

// The table of the worked example: Demo, fields Name and Age, (Ann, 31), (Bob, "").
TDocument Demo() {
    TDocument d;
    // The counts include column 0 and row 0, so two fields and two records need 3 by 3.
    d.Table.SetColCount(3);
    d.Table.SetRowCount(3);
    d.Table.SetColWidth(0, 34);
    // 60 pixels are stored as the field width 52, the text 3532 in the lengths record of
    // DemoBytes.
    d.Table.SetColWidth(1, 60);
    d.Table.SetColWidth(2, 60);
    d.Table.SetCell(1, 0, "Name");
    d.Table.SetCell(2, 0, "Age");
    // Column 0 holds the record numbers, which have no place in the bytes of DemoBytes.
    d.Table.SetCell(0, 1, "0001");
    d.Table.SetCell(1, 1, "Ann");
    d.Table.SetCell(2, 1, "31");
    d.Table.SetCell(0, 2, "0002");
    // Cell (2, 2) stays unset, so Bob's record in DemoBytes ends right after its name entry.
    d.Table.SetCell(1, 2, "Bob");
    d.SetDatabaseName("Demo");
    // Set here so that the test can see saving clear it.
    d.SetModified(true);
    return d;
}

std::string DemoBytes() {
    std::string f = "Demo" + std::string(28, '\0');
    // The dddddddd groups hold the place of the two dates at bytes 36 to 43, which the test blanks
    // on both sides before comparing. The 00000080 is the offset of the application-info block,
    // 128, just behind the record list.
    f += Hex("0008 0000 dddddddd dddddddd 00000000 00000000 00000080 00000000");
    f += "Vlm1Vlm1";
    f += Hex("00000000 00000000 0006");
    // Each entry is a four-byte offset from the start of the file, a category byte and three zero
    // bytes. Offsets differ by the record's length: 0x1A9 - 0x196 = 19, made of 6 marker bytes, 6
    // for Name, 5 for Age and 2 for the end. Six entries and two padding bytes lead from 78 to
    // 128.
    f += Hex("00000196 01000000 000001A9 04000000 000001D9 05000000 00000245 06000000"
             "00000299 02000000 000002AA 02000000 0000");
    // Application-info block.
    f += Hex("0000");
    for (const char* name : {"Unfiled", "FieldLabels", "DataRecords", "DataRecordsFout",
                             "Preferences", "DataType", "FieldLengths"}) {
        std::string slot = name;
        // Names fill fixed slots of 16 bytes padded with zeros; the longest here has 15
        // characters, so a zero still ends it.
        slot.resize(16, '\0');
        f += slot;
    }
    // Seven of the 16 slots are named, the other nine stay zero.
    f += std::string(9 * 16, '\0');
    // With these 20 bytes the block takes 2 + 256 + 20 = 278 bytes, from 128 to the first record
    // at 406.
    f += Hex("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 0F 00 00 00");
    EXPECT_EQ(f.size(), 406u);
    // Records share one shape: the marker FFFFFF01FF00, then entries made of a zero byte, an index
    // byte and the text, then 00FF as the end.
    f += Hex("FFFFFF01FF00 0000 4E616D65 0001 416765 00FF");
    f += Hex("FFFFFF01FF00");
    // Entries without text take two bytes each, so this record is 6 + 20 * 2 + 2 = 48 bytes long.
    for (int i = 0; i < 20; ++i)
        f += std::string(1, '\0') + char(i);
    f += Hex("00FF");
    f += Hex("FFFFFF01FF00");
    for (int i = 0; i < 20; ++i)
        f += std::string(1, '\0') + char(i) + "str";
    f += Hex("00FF");
    EXPECT_EQ(f.size(), 581u);
    f += Hex("FFFFFF01FF00 0000 3532 0001 3532");
    // Only indices 0 and 1 belong to real fields; the rest up to 18 are filler.
    for (int i = 2; i <= 18; ++i)
        f += std::string(1, '\0') + char(i) + "80";
    f += Hex("00FF");
    f += Hex("FFFFFF01FF00 0000 416E6E 0001 3331 00FF");
    f += Hex("FFFFFF01FF00 0000 426F62 00FF");
    return f;
}

// The 456 milliseconds show where the fraction is lost: the saved document keeps it, the file does
// not.
TDateTime FixedNow() {
    return MakeDateTime(2024, 5, 6, 7, 8, 9, 456);
}

class ClockTest : public ::testing::Test {
protected:
    // The clock is shared by the whole process, so the destructor must undo this or later tests
    // would run on the fixed time.
    ClockTest() { SetClockForTesting(&FixedNow); }
    ~ClockTest() override { SetClockForTesting(nullptr); }
    TTempDir Dir;
    TFakeUserPort Port;
    TFakeMainHooks Hooks;
};

using WorkedExample = ClockTest;

TEST_F(WorkedExample, IsWrittenByteForByteAndReadBack) {
    TDocument doc = Demo();
    const std::string path = Dir.File("demo.pdb");
    ASSERT_TRUE(SaveDatabase(doc, Port, path));
    std::string got = ReadFileBytes(path);
    const std::string want = DemoBytes();
    // This has to stop the test on failure, because substr and replace at position 36 throw on a
    // string shorter than that.
    ASSERT_EQ(got.size(), 695u);
    // The date: seconds from 1970 to an hour before the time of saving.
    const std::uint32_t count = static_cast<std::uint32_t>(
        (MakeDateTime(2024, 5, 6, 6, 8, 9).Ms - MakeDateTime(1970, 1, 1, 0, 0, 0).Ms) / 1000);
    std::string date;
    Put32(date, count);
    EXPECT_EQ(got.substr(36, 4), date);
    EXPECT_EQ(got.substr(40, 4), date);
    got.replace(36, 8, 8, '\0');
    std::string masked = want;
    masked.replace(36, 8, 8, '\0');
    EXPECT_EQ(got, masked);

    EXPECT_EQ(doc.DatabaseDate(), FixedNow());
    EXPECT_FALSE(doc.Modified());

    TDocument back;
    OpenDatabase(back, Port, Hooks, path);
    EXPECT_TRUE(Port.Boxes.empty()) << Port.LastText();
    TTableShot table = Shot(Demo().Table);
    // Opening leaves the selection on cell (1, 1), wherever it stood in the saved table.
    table.Col = table.Row = 1;
    EXPECT_EQ(Shot(back.Table), table);
    EXPECT_EQ(back.DatabaseName(), "Demo");
    EXPECT_EQ(back.DatabaseDate(), MakeDateTime(2024, 5, 6, 7, 8, 9)) << "without the fraction";
}

// Count 0 means 01:00 on 1 January 1970, and 0xFFFFFFFF is read as -1, one second earlier.
TEST(HeaderDates, CountIsSignedAndOneHourBehind) {
    EXPECT_EQ(DateToHeaderCount(MakeDateTime(1970, 1, 1, 1, 0, 0)), 0u);
    // The fraction is dropped, not rounded up.
    EXPECT_EQ(DateToHeaderCount(MakeDateTime(1970, 1, 1, 1, 0, 1, 999)), 1u);
    EXPECT_EQ(HeaderCountToDate(0), MakeDateTime(1970, 1, 1, 1, 0, 0));
    EXPECT_EQ(HeaderCountToDate(0xFFFFFFFFu), MakeDateTime(1970, 1, 1, 0, 59, 59));
    // Close below the largest signed 32-bit count, which is reached in January 2038.
    const TDateTime t = MakeDateTime(2037, 12, 31, 23, 59, 58);
    EXPECT_EQ(HeaderCountToDate(DateToHeaderCount(t)), t);
}

// Writes doc through the writer and reads the bytes back into a fresh table.
struct TRoundTrip {
    std::string Bytes;
    TCellTable Table;
};
TRoundTrip RoundTrip(const TDocument& doc) {
    TRoundTrip rt;
    rt.Bytes = BuildDatabaseFile(doc.Table, doc.DatabaseName(), 0);
    TMemoryByteSource src(rt.Bytes.data(), rt.Bytes.size());
    const TDatabaseInfo info =
        DecodeHeader(reinterpret_cast<const unsigned char*>(rt.Bytes.data()));
    TRecordScan scan;
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns one.
    EXPECT_EQ(ScanRecordList(src, info, scan), TReadFailure::None);
    EXPECT_EQ(FillTable(src, scan, rt.Table), TReadFailure::None);
    return rt;
}

TEST(RoundTrip, FieldCountsAndFillerLengthEntries) {
    // The counts lie on both sides of the filler's end: 19 fields leave no room for filler, 20 go
    // one past it.
    for (int f : {1, 5, 19, 20}) {
        SCOPED_TRACE(f);
        TDocument doc = MakeDoc(f, 3);
        for (int c = 1; c <= f; ++c)
            doc.Table.SetColWidth(c, 10 + 7 * c);
        const TRoundTrip rt = RoundTrip(doc);
        // Lengths record: f entries, then filler "80" up to index 18.
        std::vector<std::string> texts;
        for (int c = 1; c <= f; ++c)
            texts.push_back(std::to_string(PixelsToFieldWidth(10 + 7 * c)));
        // For f = 5 this adds 14 fillers, indices 5 to 18, to make 19 entries; for f = 20 it adds
        // none.
        for (int i = f; i <= 18; ++i)
            texts.push_back("80");
        EXPECT_EQ(RecordBytes(rt.Bytes, 3), Indexed(texts));
        EXPECT_EQ(texts.size(), f == 20 ? 20u : 19u);
        EXPECT_EQ(Entries(rt.Bytes).size(), 3u + 4u);

        ASSERT_EQ(rt.Table.ColCount(), f + 1);
        // The file holds field widths, not pixels, so the expected value goes through both
        // conversions.
        for (int c = 1; c <= f; ++c)
            EXPECT_EQ(rt.Table.ColWidths(c), FieldWidthToPixels(PixelsToFieldWidth(10 + 7 * c)));
        TTableShot a = Shot(doc.Table), b = Shot(rt.Table);
        EXPECT_EQ(a.Cells, b.Cells);
    }
}

TEST(RoundTrip, LongTextsAreCutAndZeroBytesLeftOut) {
    TDocument doc = MakeDoc(3, 4);
    doc.Table.SetCell(1, 1, std::string(250, 'a'));
    doc.Table.SetCell(2, 0, std::string(300, 'N'));
    doc.SetDatabaseName(std::string(40, 'D'));
    // Zero bytes go before the cut: 213 bytes become 212, then 199, which is "ab" and 197 z.
    // Cutting first would leave only 198.
    doc.Table.SetCell(3, 1, std::string("a\0b", 3) + std::string(210, 'z'));
    doc.Table.SetCell(1, 0, std::string("Na\0me", 5));
    for (int c = 1; c <= 3; ++c)
        doc.Table.SetCell(c, 2, ""); // an empty row
    doc.Table.SetCell(1, 3, "first");
    doc.Table.SetCell(2, 3, "");
    doc.Table.SetCell(3, 3, std::string(2, '\0')); // nothing but zero bytes: empty
    doc.Table.SetCell(1, 4, "");
    doc.Table.SetCell(2, 4, "");
    doc.Table.SetCell(3, 4, "third");

    const TRoundTrip rt = RoundTrip(doc);
    EXPECT_EQ(rt.Bytes.substr(0, 32), std::string(31, 'D') + '\0');
    // Four fixed records come first, so entry 5 is table row 2; with no text at all it is still
    // written, as marker and end.
    EXPECT_EQ(RecordBytes(rt.Bytes, 5), kMarker + std::string("\x00\xFF", 2));
    // Empty cells after the last filled one get no entry.
    EXPECT_EQ(RecordBytes(rt.Bytes, 6), Indexed({"first"}));
    EXPECT_EQ(RecordBytes(rt.Bytes, 7), Indexed({"", "", "third"}));

    const TCellTable& t = rt.Table;
    EXPECT_EQ(t.Cells(1, 1), std::string(199, 'a'));
    EXPECT_EQ(t.Cells(3, 1), "ab" + std::string(197, 'z'));
    EXPECT_EQ(t.Cells(2, 0), std::string(253, 'N'));
    EXPECT_EQ(t.Cells(1, 0), "Name");
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(t.Cells(c, 2), "");
    EXPECT_EQ(t.Cells(1, 3), "first");
    EXPECT_EQ(t.Cells(3, 3), "");
    EXPECT_EQ(t.Cells(3, 4), "third");
    EXPECT_EQ(doc.Table.Cells(1, 1).size(), 250u) << "saving does not change the table";
}

TEST(RoundTrip, FullTableWritesAnEntryPerRecord) {
    TDocument doc = MakeDoc(20, 5000);
    const TRoundTrip rt = RoundTrip(doc);
    const auto entries = Entries(rt.Bytes);
    ASSERT_EQ(entries.size(), 5004u);
    const int want[4] = {1, 4, 5, 6};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(entries[k].second, want[k]);
    // Stops at the first wrong category instead of reporting up to 5000 of them.
    for (std::size_t k = 4; k < entries.size(); ++k)
        ASSERT_EQ(entries[k].second, 2) << k;
    EXPECT_EQ(Shot(rt.Table).Cells, Shot(doc.Table).Cells);
}

// The two files differ in name, field count and row count but share the date count.
TEST(RoundTrip, FixedPartsDoNotDependOnTheTable) {
    TDocument a = MakeDoc(1, 1), b = MakeDoc(20, 2);
    const std::string fa = BuildDatabaseFile(a.Table, "A", 5),
                      fb = BuildDatabaseFile(b.Table, "B", 5);
    // Preferences and data type records.
    EXPECT_EQ(RecordBytes(fa, 1), RecordBytes(fb, 1));
    EXPECT_EQ(RecordBytes(fa, 1).size(), 48u);
    EXPECT_EQ(RecordBytes(fa, 2), RecordBytes(fb, 2));
    EXPECT_EQ(RecordBytes(fa, 2).size(), 108u);
}

} // namespace

namespace {

// Counts the bytes a reader is given.
class TCountingSource : public TByteSource {
public:
    explicit TCountingSource(const std::string& bytes) : Inner_(bytes.data(), bytes.size()) {}
    std::uint64_t Size() const override { return Inner_.Size(); }
    bool Read(std::uint64_t off, std::size_t n, TByteSpan& out) override {
        const bool ok = Inner_.Read(off, n, out);
        // Adds what was handed out rather than the n asked for.
        Given += out.Size;
        return ok;
    }
    std::uint64_t Given = 0;

private:
    TMemoryByteSource Inner_;
};

// A record list may name one labels record with huge names thousands of
// times; reading costs no more than a few times the file's size all the same,
// and the names are those of the record named last (as far as a file keeps
// a name: nothing beyond is held).
TEST(ReadCost, IsLinearInTheFileSizeWhateverTheRecordListSays) {
    const std::string big(4 << 20, 'n');
    const std::string other(1 << 20, 'o');
    const struct {
        const char* What;
        std::vector<int> Named; // the labels records the extra entries name, in turn
        std::string FirstName;  // what the file then gives as field 1
    } cases[] = {
        {"one record named 20000 times", {0}, big},
        {"two records named by turns", {0, 1}, other},
        {"the big one named last", {1, 0}, big},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TFileParts parts;
        parts.Records = {
            {1, Indexed({big, "Age"})}, {1, Indexed({other, "Age"})}, {2, Indexed({"Ann", "31"})}};
        // The last k is 19999, which is odd, so with two labels records the second one in Named is
        // named last and decides the field names.
        for (int k = 0; k < 20000; ++k)
            parts.ExtraEntries.push_back({c.Named[k % c.Named.size()], 1});
        const std::string file = parts.Build();
        TCountingSource src(file);
        const TDatabaseInfo info =
            DecodeHeader(reinterpret_cast<const unsigned char*>(file.data()));
        TRecordScan scan;
        ASSERT_EQ(ScanRecordList(src, info, scan), TReadFailure::None);
        TCellTable table;
        ASSERT_EQ(FillTable(src, scan, table), TReadFailure::None);
        EXPECT_EQ(table.Cells(1, 0), c.FirstName.substr(0, kFieldNameLimit));
        EXPECT_EQ(table.Cells(2, 0), "Age");
        EXPECT_EQ(table.Cells(1, 1), "Ann");
        // The file is a little over 5 MiB, while reading the big record at every mention would
        // take 20000 times 4 MiB.
        EXPECT_LE(src.Given, 3 * file.size()) << "bytes read for a file of " << file.size();
    }
}

} // namespace
