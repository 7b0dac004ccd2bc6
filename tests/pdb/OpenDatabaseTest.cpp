/*
 * Checks OpenDatabase from file bytes to document: the table, names, date, column widths and
 * message boxes that well-formed, damaged, special and unwritable files lead to. A test builds
 * bytes with the record helpers, writes them to a temporary folder, opens them through the fixture
 * and compares the document and the calls its fakes recorded. The fixture starts with a modified
 * table, so a refused file can be shown to leave it alone. What an open remembers passes to the
 * next in Hooks.Memory, which tests rely on or clear. Later tests cover files read ahead of the
 * open and stored width texts turned into pixels.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ChildTest.h"
#include "DbFileBytes.h"
#include "DeviceNodes.h"
#include "FakeUserPort.h"
#include "TempDir.h"
#include "pdb/DatabaseFile.h"
#include "pdb/DatabaseLayout.h"
#include "pdb/FileStamp.h"

using namespace dbtest;

namespace {

// Compared as a whole with the box text, so it has to match character for character. A missing
// file and one without write permission both give it; a folder gets a text of its own instead.
const char* const kOpenError =
    "There was an error opening the file. This may caused by an invalid filename or path, or the "
    "file may be in use by another application.";

// Holds one document and the fakes the open talks to. Dir is not touched by Reset, so files
// written earlier in a test stay while the document, boxes and hook calls start afresh.
class OpenTest : public ::testing::Test {
protected:
    OpenTest() { Reset(); }

    // An open table with unsaved values, to see what a failed Open keeps.
    void Reset() {
        // Within the same run: what Open remembers stays.
        const TOpenMemory memory = Hooks.Memory;
        // Replacing both fakes drops queued answers as well as recorded boxes, dialogs and calls,
        // so a test queues its dialog answers after Reset, not before.
        Port = TFakeUserPort();
        Hooks = TFakeMainHooks();
        Hooks.Memory = memory;
        Doc = MakeDoc(2, 3);
        Doc.Table.SetCol(2);
        Doc.Table.SetRow(3);
        Doc.SetDatabaseName("Old");
        Doc.SetFileName("/somewhere/old.pdb");
        Doc.SetDatabaseDate(MakeDateTime(2001, 2, 3, 4, 5, 6));
        Doc.SetModified(true);
        // Taken after the last change to the table, as it has to equal the table the next open
        // finds.
        Before = Shot(Doc.Table);
    }

    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = Dir.File(name);
        WriteFileBytes(path, bytes);
        return path;
    }
    // The result says whether the table was replaced, in every case.
    void Open(const std::string& path) {
        // Compares counts instead of testing for an empty list, because a test may open twice
        // without a Reset: a cancelled open after a good one returns false and adds no call.
        const std::size_t opened = Hooks.TableOpenCalls.size();
        const bool ok = OpenDatabase(Doc, Port, Hooks, path);
        EXPECT_EQ(ok, Hooks.TableOpenCalls.size() > opened) << path;
    }
    // Opens bytes written to a file and expects success.
    void OpenOk(const std::string& bytes) {
        Open(Write("ok.pdb", bytes));
        ASSERT_TRUE(Port.Boxes.empty()) << Port.LastText();
        // Demands exactly one table open since the last Reset, so a second OpenOk in a test needs
        // a Reset before it. A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(Hooks.TableOpenCalls, std::vector<bool>{true});
    }
    // Column first, then row. Row 0 holds the field names and column 0 the record numbers, so the
    // first field of the first record is Cell(1, 1).
    const std::string& Cell(int c, int r) const { return Doc.Table.Cells(c, r); }

    TTempDir Dir;
    TDocument Doc;
    TTableShot Before;
    TFakeUserPort Port;
    TFakeMainHooks Hooks;
};

TEST_F(OpenTest, ReadsTableAndSetsDocumentValues) {
    auto parts = SmallFile();
    parts.Name = "Demo";
    parts.ModDate = 1000;
    Open(Write("small.dat", parts.Build()));

    EXPECT_TRUE(Port.Boxes.empty()) << Port.LastText();
    EXPECT_EQ(Hooks.TableOpenCalls, std::vector<bool>{true});
    EXPECT_TRUE(Hooks.Recent.empty()) << "a given path is not added to the recent files";
    EXPECT_EQ(Hooks.KeepCalls, 1);
    EXPECT_EQ(Port.BusyCalls, 1);
    // Back at 0: the one busy period that was begun has also been ended.
    EXPECT_EQ(Port.BusyDepth, 0);
    // The file opened is small.dat, yet the document is named small.pdb, as the extension is
    // replaced.
    EXPECT_EQ(Doc.FileName(), Dir.File("small.pdb"));
    EXPECT_EQ(Doc.DatabaseName(), "Demo");
    // 1000 seconds are 16 minutes 40 seconds; the expected time lies one hour further on, at
    // 01:16:40.
    EXPECT_EQ(Doc.DatabaseDate(), MakeDateTime(1970, 1, 1, 1, 16, 40));
    EXPECT_FALSE(Doc.Modified());

    const TCellTable& t = Doc.Table;
    ASSERT_EQ(t.ColCount(), 3);
    ASSERT_EQ(t.RowCount(), 3);
    // The cursor moves to the first data cell, although Reset had left it at column 2, row 3.
    EXPECT_EQ(t.Col(), 1);
    EXPECT_EQ(t.Row(), 1);
    EXPECT_EQ(t.ColWidths(0), 34);
    EXPECT_EQ(t.ColWidths(1), 60);
    EXPECT_EQ(t.ColWidths(2), 34);
    const std::vector<std::vector<std::string>> want = {
        {"", "Name", "Age"}, {"0001", "Ann", "31"}, {"0002", "Bob", ""}};
    EXPECT_EQ(Shot(t).Cells, want);
}

TEST_F(OpenTest, DialogChoosesPathAndAddsItToRecentFilesFirst) {
    const std::string path = Write("chosen.pdb", SmallFile().Build());
    Port.DialogAnswers.push_back(TFileDialogAnswer{path, 2});
    Open("");
    ASSERT_EQ(Port.Dialogs.size(), 1u);
    const auto& req = Port.Dialogs[0].Request;
    EXPECT_FALSE(Port.Dialogs[0].Save);
    EXPECT_EQ(req.Title, "Open Velmo database");
    EXPECT_EQ(req.Filter, "Velmo database (*.pdb)|*.pdb|All Files (*.*)|*.*");
    EXPECT_EQ(req.DefaultExt, "pdb");
    EXPECT_EQ(req.FileName, "");
    EXPECT_TRUE(req.FileMustExist);
    EXPECT_EQ(Hooks.Recent, std::vector<std::string>{path});
    EXPECT_EQ(Hooks.TableOpenCalls, std::vector<bool>{true});

    // The next dialog starts on the file type chosen last.
    Port.DialogAnswers.push_back(std::nullopt);
    // The queued nullopt cancels this dialog, but its request is still recorded, and the check
    // below needs no more than that.
    Open("");
    ASSERT_EQ(Port.Dialogs.size(), 2u);
    EXPECT_EQ(Port.Dialogs[1].Request.FilterIndex, 2);
}

TEST_F(OpenTest, KeepingChangesOrCancellingChangesNothing) {
    Hooks.Keep = true;
    // With Keep set the open gives up before it shows a dialog or reads, even though the path is
    // given and the file is good.
    Open(Write("a.pdb", SmallFile().Build()));
    EXPECT_TRUE(Port.Dialogs.empty());
    Hooks.Keep = false;
    Open(""); // the fake cancels the dialog
    EXPECT_EQ(Port.Dialogs.size(), 1u);
    EXPECT_TRUE(Port.Boxes.empty());
    EXPECT_TRUE(Hooks.Recent.empty());
    EXPECT_TRUE(Hooks.TableOpenCalls.empty());
    EXPECT_EQ(Port.BusyCalls, 0);
    EXPECT_EQ(Doc.FileName(), "/somewhere/old.pdb");
    EXPECT_TRUE(Doc.Modified());
    EXPECT_EQ(Shot(Doc.Table), Before);
}

// What is no regular file is named for what it is, without waiting on it
// (a named pipe with no writer would block an open for ever); the table
// stays.
TEST_F(OpenTest, SpecialFilesAreRefusedWithWhatTheyAre) {
    const std::string fifo = Dir.File("pipe.pdb");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::pair<std::string, std::string>> cases = {
        {fifo, fifo + " is a named pipe (FIFO), not a file."},
        {Dir.Path().string(), Dir.Path().string() + " is a folder, not a file."},
    };
    // Devices of our own: a test names no system folder.
    std::string why;
    // A node that cannot be made is left out of the cases, and why then tells the reason in the
    // skip at the end.
    for (const auto& [name, device] :
         {std::pair{"null.pdb", TDevice::Null}, {"zero.pdb", TDevice::Zero}})
        if (MakeDeviceNode(Dir.File(name), device, why))
            cases.push_back({Dir.File(name), Dir.File(name) + " is a device, not a file."});
    for (const auto& [path, text] : cases) {
        SCOPED_TRACE(path);
        Reset();
        Open(path);
        ASSERT_EQ(Port.Boxes.size(), 1u);
        EXPECT_EQ(Port.Boxes[0].Text, text);
        EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::Error);
        EXPECT_EQ(Shot(Doc.Table), Before);
        EXPECT_EQ(Doc.FileName(), "/somewhere/old.pdb");
        EXPECT_TRUE(Doc.Modified());
    }
    // Skips only after the loop, so the pipe and the folder are checked even where no device can
    // be made. A failure recorded before this still fails the test.
    if (!why.empty())
        GTEST_SKIP() << "devices left out: " << why;
}

TEST_F(OpenTest, FileThatCannotBeOpenedForWritingGivesOpenError) {
    const std::string readOnly = Write("ro.pdb", SmallFile().Build());
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const std::string folder = Dir.File("folder.pdb");
    std::filesystem::create_directory(folder);
    const std::string missing = Dir.File("gone.pdb");

    const std::pair<std::string, std::string> cases[] = {
        {readOnly, kOpenError},
        {folder, folder + " is a folder, not a file."},
        {missing, kOpenError},
    };
    // No Reset between the rounds: boxes and recent files are cleared by hand, while table open
    // calls would add up, so one check after the loop covers the three files.
    for (const auto& [path, text] : cases) {
        SCOPED_TRACE(path);
        Port.Boxes.clear();
        Hooks.Recent.clear();
        Port.DialogAnswers.push_back(TFileDialogAnswer{path, 1});
        Open("");
        ASSERT_EQ(Port.Boxes.size(), 1u);
        EXPECT_EQ(Port.Boxes[0].Text, text);
        // Files refused before reading carry the caption Error and start no busy period; files
        // with malformed contents carry the caption Information.
        EXPECT_EQ(Port.Boxes[0].Caption, "Error");
        EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::Error);
        EXPECT_EQ(Port.Boxes[0].Buttons, TMsgButtons::Ok);
        EXPECT_EQ(Hooks.Recent, std::vector<std::string>{path}) << "the entry stays in the list";
        EXPECT_EQ(Doc.FileName(), "/somewhere/old.pdb");
        EXPECT_EQ(Doc.DatabaseName(), "Old");
        EXPECT_TRUE(Doc.Modified());
        EXPECT_EQ(Port.BusyCalls, 0);
    }
    EXPECT_TRUE(Hooks.TableOpenCalls.empty());
    EXPECT_EQ(Shot(Doc.Table), Before);
}

// What names the case in a failure trace, Bytes is the whole file and Message the exact text of
// the box it must lead to.
struct TBadFile {
    const char* What;
    std::string Bytes;
    const char* Message;
};

// Keeps the records in the order given, which matters because the last one ends where the file
// ends. A TRec pairs an attribute byte, whose low four bits give the record's category, with the
// record's bytes.
TFileParts With(std::vector<TRec> records) {
    TFileParts p;
    p.ModDate = 7200;
    p.Records = std::move(records);
    return p;
}

// Categories as used here: 1 labels, 2 data, 3 filtered data, 6 widths. The message tells which
// step gave up, so a case has to be valid up to that step. The read-ahead test takes the first
// entry as its damaged file, so a refused file has to stay in front.
std::vector<TBadFile> BadFiles() {
    const TRec labels{1, Indexed({"Name", "Age"})};
    const TRec row{2, Indexed({"Ann", "31"})};
    std::vector<TBadFile> cases;
    auto add = [&](const char* what, std::string bytes, const char* message) {
        cases.push_back({what, std::move(bytes), message});
    };
    const char* notVelmo = "It's not a Velmo database!";
    const char* count = "Error: Number of Records or Fields";

    add("77 bytes", Header("Bad", 0).substr(0, 77), notVelmo);
    add("another type", Header("Bad", 0, 0, "DATA"), notVelmo);
    add("header only, one record announced", Header("Bad", 1, 7200), "Error: Record Ptr");
    {
        // Entry 1 is skipped (category 0); entry 2 lacks its attribute byte.
        std::string bytes = Header("Bad", 2, 7200);
        // An entry takes 8 bytes, the offset in the first 4 and the attribute byte next, so entry
        // 2 stops right after its offset. The zeros are built by count, as a string literal would
        // end at its first zero byte.
        bytes += std::string(8, '\0') + std::string(4, '\0');
        add("entry cut before its attribute byte", bytes, "Error: Record Ptr");
    }
    add("no records", With({}).Build(), count);
    add("no labels record", With({row}).Build(), count);
    add("no data record", With({labels}).Build(), count);
    // Trailing empty labels are dropped, so two empty ones leave no field, and the count check
    // refuses the file instead of the label step.
    add("all labels empty", With({{1, Indexed({"", ""})}, row}).Build(), count);
    // Label indices have to run from 0 without a gap. Data records are not held to this: their
    // texts fill the fields in stored order.
    add("labels indices 0, 1, 3", With({{1, Record({{0, "A"}, {1, "B"}, {3, "C"}})}, row}).Build(),
        "Error: Get Field names");
    add("labels starting at 1", With({{1, Record({{1, "A"}})}, row}).Build(),
        "Error: Get Field names");
    // One more than the 20 labels that still open.
    add("21 labels", With({{1, Indexed(std::vector<std::string>(21, "L"))}, row}).Build(),
        "Error: Get Field names");
    add("labels without entries", With({{1, Record({})}, row}).Build(), "Error: Get Field names");
    {
        std::string bad = Indexed({"Name"});
        // Changes one byte inside the marker a record begins with; the entries after it stay
        // valid.
        bad[3] = 0x02;
        add("labels marker broken", With({{1, bad}, row}).Build(), "Error: Get Field names");
    }
    {
        // The last name runs into the end of the file.
        std::string f = With({row, {1, Indexed({"Name"})}}).Build();
        // The labels come last in this file, so the cut of 3 bytes hits the name. A data text cut
        // short is accepted, a label is not.
        add("labels cut by the end of the file", f.substr(0, f.size() - 3),
            "Error: Get Field names");
    }
    {
        std::string bad = Indexed({"Ann"});
        // Two cases share these bytes; the category alone decides which message comes.
        bad[0] = 0x00;
        add("data record without marker", With({labels, {2, bad}}).Build(), "Error: Get Record");
        add("filtered record without marker", With({labels, {3, bad}}).Build(),
            "Error: Get Filtered Record");
    }
    {
        // Marker and one byte of the first word: the record ends at 7 bytes.
        std::string f = With({labels, {2, kMarker + std::string(1, '\0')}}).Build();
        add("data record of 7 bytes at the end", f, "Error: Get Record");
        // Without the extra byte the record is the bare marker of 6 bytes.
        std::string g = With({labels, {3, kMarker}}).Build();
        add("filtered record of 6 bytes at the end", g, "Error: Get Filtered Record");
    }
    // The first width is good, yet one overlong text refuses the whole file. A short text that is
    // no number only falls back to a default width.
    add("width text of 21 bytes",
        With({labels, {6, Indexed({"52", std::string(21, '1')})}, row}).Build(),
        "Error: Get Field width");
    // One more than the 21 entries that still open, which is already one more than the 20 fields
    // can use.
    add("22 width entries",
        With({labels, {6, Indexed(std::vector<std::string>(22, "52"))}, row}).Build(),
        "Error: Get Field width");
    add("width indices 0, 2", With({labels, {6, Record({{0, "5"}, {2, "5"}})}, row}).Build(),
        "Error: Get Field width");
    {
        // The records are valid one by one; their number alone refuses the file.
        std::vector<TRec> recs = {labels};
        for (int i = 0; i < 5001; ++i)
            recs.push_back({2, Indexed({"x"})});
        add("5001 data records", With(recs).Build(), count);
    }
    return cases;
}

TEST_F(OpenTest, MalformedFilesAreRefusedAndLeaveTheStateTheirStepLeaves) {
    for (const TBadFile& bad : BadFiles()) {
        SCOPED_TRACE(bad.What);
        // Without a fresh fixture the boxes of earlier cases would add up and the check for
        // exactly one would fail.
        Reset();
        Open(Write("bad.dat", bad.Bytes));
        ASSERT_EQ(Port.Boxes.size(), 1u);
        EXPECT_EQ(Port.Boxes[0].Text, bad.Message);
        EXPECT_EQ(Port.Boxes[0].Caption, "Information");
        EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::Error);
        EXPECT_EQ(Port.Boxes[0].Buttons, TMsgButtons::Ok);
        // A refusal has to end the busy period too, or the program would stay marked as busy.
        EXPECT_EQ(Port.BusyDepth, 0);
        // The table still open keeps its own values: a later Save must not
        // write it over the file that was refused.
        EXPECT_EQ(Doc.FileName(), "/somewhere/old.pdb");
        EXPECT_EQ(Doc.DatabaseName(), "Old");
        EXPECT_EQ(Doc.DatabaseDate(), MakeDateTime(2001, 2, 3, 4, 5, 6));
        EXPECT_TRUE(Doc.Modified());
        EXPECT_TRUE(Hooks.TableOpenCalls.empty());
        EXPECT_EQ(Shot(Doc.Table), Before);
    }
}

TEST_F(OpenTest, TwentyLabelsAndTwentyOneWidthsAreAllowed) {
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i)
        names.push_back("N" + std::to_string(i));
    auto p = With({{1, Indexed(names)},
                   {6, Indexed(std::vector<std::string>(21, "70"))},
                   {2, Indexed({"a"})}});
    OpenOk(p.Build());
    // The 20 fields and the number column in front of them.
    EXPECT_EQ(Doc.Table.ColCount(), 21);
    EXPECT_EQ(Cell(20, 0), "N19");
    // Width entry n sets column n + 1: entry 19 sets this last column, and the 21st entry has no
    // column left to set. A stored 70 becomes 80 pixels.
    EXPECT_EQ(Doc.Table.ColWidths(20), 80);
}

TEST_F(OpenTest, EntryAtOrBeyondTheEndOfTheFileEndsTheList) {
    for (int end : {TFileParts::kEndOfFile, TFileParts::kFarBeyond}) {
        SCOPED_TRACE(end);
        Reset();
        // After the entry past the end, a labels record that would rename the
        // field and a data record are never looked at.
        auto p = With({{1, Indexed({"Name"})},
                       {2, Indexed({"a"})},
                       {2, Indexed({"b"})},
                       {0, Indexed({"Other"})}});
        // Each pair is a place and an attribute byte. The first points at or past the end; {3, 1}
        // would read the record "Other" as labels, and {1, 2} would add the text "a" as another
        // row. The record's own entry has category 0 and is skipped.
        p.ExtraEntries = {{end, 2}, {3, 1}, {1, 2}};
        OpenOk(p.Build());
        // The names row plus "a" and "b". A list read on past the bad entry would give a fourth
        // row.
        ASSERT_EQ(Doc.Table.RowCount(), 3);
        EXPECT_EQ(Cell(1, 0), "Name");
        EXPECT_EQ(Cell(1, 2), "b");
    }
}

TEST_F(OpenTest, FileCutInsideItsDataRecordsKeepsWhatIsThere) {
    auto p = With({{1, Indexed({"A", "B"})},
                   {2, Indexed({"one", "two"})},
                   {2, Indexed({"three", "four"})},
                   {2, Indexed({"five", "six"})}});
    std::string f = p.Build();
    // Cut inside "four": record 3 now starts beyond the end.
    const std::size_t cut = f.find("four") + 2;
    OpenOk(f.substr(0, cut));
    ASSERT_EQ(Doc.Table.RowCount(), 3);
    EXPECT_EQ(Cell(1, 1), "one");
    EXPECT_EQ(Cell(1, 2), "three");
    EXPECT_EQ(Cell(2, 2), "fo") << "the text ends where the file ends";

    // Cut right after an index byte: the field gets an empty text.
    Reset();
    // Reset comes before this second OpenOk because the helper expects a single table open.
    OpenOk(f.substr(0, f.find("four")));
    EXPECT_EQ(Cell(1, 2), "three");
    EXPECT_EQ(Cell(2, 2), "");
}

TEST_F(OpenTest, DataRecordsFillFieldsInOrderWhateverTheirIndices) {
    auto p = With({{1, Indexed({"A", "B", "C", "", ""})},
                   {2, Record({{5, "x"}, {9, "y"}, {2, "z"}, {7, "dropped"}})},
                   {0xF3, Indexed({"filtered"})}, // record flags are ignored
                   {2, Record({{0, "p"}, {1, ""}, {2, "r"}})},
                   {0, "garbage of category 0"},
                   {4, "garbage"},
                   {5, ""},
                   {15, "x"},
                   {2, Indexed({})}});
    OpenOk(p.Build());
    ASSERT_EQ(Doc.Table.ColCount(), 4) << "trailing empty labels are dropped";
    // The names row and four records, as categories 2 and 3 both give rows. Categories 0, 4, 5 and
    // 15 are passed over without a check of their bytes, so neither garbage nor an empty record
    // there refuses the file.
    ASSERT_EQ(Doc.Table.RowCount(), 5);
    // Texts fill the fields in stored order: those with indices 5, 9 and 2 go to A, B and C, and
    // the fourth finds no field. 0xF3 has the low bits 3, a filtered record. A data record without
    // entries still gives a numbered, empty row.
    const std::vector<std::vector<std::string>> want = {{"", "A", "B", "C"},
                                                        {"0001", "x", "y", "z"},
                                                        {"0002", "filtered", "", ""},
                                                        {"0003", "p", "", "r"},
                                                        {"0004", "", "", ""}};
    EXPECT_EQ(Shot(Doc.Table).Cells, want);
}

TEST_F(OpenTest, LaterLabelsAndLengthsRecordsReplaceEarlierOnes) {
    const std::string longName(300, 'n');
    auto p = With({{1, Indexed({"A", "B", "C"})},
                   {6, Indexed({"10", "20", "30"})},
                   {2, Indexed({"1", "2", "3"})},
                   {1, Indexed({longName, "Y"})},
                   {6, Indexed({"70"})}});
    OpenOk(p.Build());
    // The second labels record replaces the first as a whole: C is gone, which leaves the number
    // column and two fields.
    ASSERT_EQ(Doc.Table.ColCount(), 3);
    EXPECT_EQ(Cell(1, 0), longName.substr(0, 253)) << "a long name keeps what a file keeps";
    EXPECT_EQ(Cell(2, 0), "Y");
    EXPECT_EQ(Doc.Table.ColWidths(1), 80);
    // Widths are replaced entry by entry, unlike labels. The later record has one entry, so the
    // second field keeps the 20 of the earlier one, which is 23 pixels.
    EXPECT_EQ(Doc.Table.ColWidths(2), 23);
}

TEST_F(OpenTest, WidthsTheFileDoesNotGiveAreThoseThePreviousOpenLeft) {
    OpenOk(
        With(
            {{1, Indexed({"A", "B", "C"})}, {6, Indexed({"70", "30", "160"})}, {2, Indexed({"1"})}})
            .Build());
    // Rebuilds the table but keeps Hooks.Memory, so the widths the second file lacks can only come
    // from what the first open remembered.
    Reset();
    OpenOk(
        With({{1, Indexed({"A", "B", "C"})}, {6, Indexed({"52"})}, {2, Indexed({"1"})}}).Build());
    EXPECT_EQ(Doc.Table.ColWidths(1), 60);
    // The second file gives the first width alone; 30 and 160 remain from the first file, as 34
    // and 184 pixels.
    EXPECT_EQ(Doc.Table.ColWidths(2), 34);
    EXPECT_EQ(Doc.Table.ColWidths(3), 184);
}

TEST_F(OpenTest, FileTooBigToReadInOneGoIsReadInPieces) {
    // A sparse file beyond the size read at once: the table lies at its start.
    const std::string path = Write("big.pdb", SmallFile().Build());
    // Growing the file adds zero bytes, so its last record, Bob without an age, now runs on for
    // megabytes. The zeros must not become text, and the age has to stay empty.
    std::filesystem::resize_file(path, 80u * 1024 * 1024);
    Open(path);
    EXPECT_TRUE(Port.Boxes.empty()) << Port.LastText();
    ASSERT_EQ(Doc.Table.RowCount(), 3);
    EXPECT_EQ(Cell(1, 1), "Ann");
    EXPECT_EQ(Cell(2, 1), "31");
    EXPECT_EQ(Cell(1, 2), "Bob");
    EXPECT_EQ(Cell(2, 2), "");
}

// A file read ahead (as the one named at start-up is) opens as any other
// file opens, unless what the read found no longer holds: then the open reads
// it again, and the table, stamp, memory and boxes are those of that read.
TEST_F(OpenTest, FileReadAheadOpensAsWhenReadByTheOpen) {
    const std::string small = SmallFile().Build();
    auto widthless = SmallFile();
    // Drops the widths record, so an open has to take the widths from Hooks.Memory.
    widthless.Records.erase(widthless.Records.begin() + 1);
    auto other = SmallFile();
    other.Records.back() = {2, Indexed({"Eve"})}; // the same size
    const std::string bad = BadFiles().front().Bytes;
    // Records well beyond the window the read ahead reads through.
    std::vector<TRec> many = {{1, Indexed({"Name", "Note"})}};
    // The two texts of a record come to 395 to 398 bytes, so 4000 records make about 1.6 MB. They
    // differ from one record to the next, so pieces joined in the wrong place would show in the
    // table.
    for (int r = 0; r < 4000; ++r)
        many.push_back({2, Indexed({std::to_string(r) + std::string(195, 'n'),
                                    std::string(199, char('a' + r % 26))})});
    const std::string large = With(many).Build();
    // Flags left out of an initialiser keep their default false, so a case lists them only up to
    // the last one it sets.
    struct TCase {
        const char* What;
        std::string AheadBytes; // the file as it is read ahead
        std::string OpenBytes;  // as it is when opened (empty: unchanged)
        bool OtherPath = false; // the read ahead was of another file
        bool WidthsRemembered = false;
        bool Taken = false;      // what was read ahead is what opens
        bool Unwritable = false; // no one may write to the file
        bool OffersView = false; // and a read-only view is offered
    };
    const std::vector<TCase> cases = {
        {"unchanged", small, "", false, false, true},
        {"rewritten since, longer", small,
         With({{1, Indexed({"X"})}, {2, Indexed({"y"})}}).Build()},
        {"rewritten since, the same size", small, other.Build()},
        {"another file read ahead", small, other.Build(), true},
        {"widths remembered since", widthless.Build(), "", false, true},
        {"damaged", bad, ""},
        {"larger than the window it is read through", large, "", false, false, true},
        {"refused, as no one may write to it", small, "", false, false, false, true},
        {"opened as a read-only view", small, "", false, false, true, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string opened = c.OpenBytes.empty() ? c.AheadBytes : c.OpenBytes;
        // What an open without a read ahead gives.
        // Written anew, for this case.
        auto write = [&](const char* name, const std::string& bytes) {
            // Removed first, because an earlier case may have left a file without write permission
            // under this name.
            std::filesystem::remove(Dir.File(name));
            const std::string written = Write(name, bytes);
            if (c.Unwritable)
                ::chmod(written.c_str(), 0444);
            return written;
        };
        Reset();
        // Reset keeps the memory, so it is cleared here; otherwise widths from one case would
        // reach the next.
        Hooks.Memory = TOpenMemory();
        Hooks.Offers = c.OffersView;
        // ReadDatabaseAhead is given a path and no memory. For a file without widths its table
        // would therefore miss this 70, and the open has to read the file again.
        if (c.WidthsRemembered)
            Hooks.Memory.StoredWidths[1] = 70;
        const TOpenMemory memory = Hooks.Memory;
        // The reference open. Its results are copied into locals, as the Reset below replaces the
        // fakes and the document's values.
        Open(write("plain.pdb", opened));
        const int wantBusy = Port.BusyCalls;
        const bool wantReadOnly = Doc.ReadOnly();
        const TTableShot wantTable = Shot(Doc.Table);
        const std::vector<TFakeUserPort::Box> wantBoxes = Port.Boxes;
        const std::string wantName = Doc.DatabaseName();
        const auto wantWidths = Hooks.Memory.StoredWidths;

        Reset();
        // Puts the memory back as it was before the reference open, so both opens start from the
        // same widths.
        Hooks.Memory = memory;
        Hooks.Offers = c.OffersView;
        // For the case of another file, ahead.pdb gets its final bytes at once and elsewhere.pdb
        // is read ahead. Otherwise the bytes to read ahead are written here and, where the case
        // says so, replaced below.
        const std::string path = write("ahead.pdb", c.OtherPath ? opened : c.AheadBytes);
        ReadDatabaseAhead(c.OtherPath ? write("elsewhere.pdb", c.AheadBytes) : path);
        if (!c.OpenBytes.empty() && !c.OtherPath) {
            // Past the coarsest clock a file system stamps changes by.
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            write("ahead.pdb", c.OpenBytes);
        }
        // A running total for the process, so the case checks by how much it grows.
        const int taken = ReadAheadsTaken();
        Open(path);
        EXPECT_EQ(ReadAheadsTaken() - taken, c.Taken ? 1 : 0);
        // Only a table read by the open itself is waited for.
        EXPECT_EQ(Port.BusyCalls, c.Taken ? 0 : wantBusy);
        EXPECT_EQ(Port.BusyDepth, 0);
        EXPECT_EQ(Doc.ReadOnly(), wantReadOnly);
        EXPECT_EQ(Shot(Doc.Table), wantTable);
        ASSERT_EQ(Port.Boxes.size(), wantBoxes.size());
        for (std::size_t i = 0; i < wantBoxes.size(); ++i) {
            std::string text = wantBoxes[i].Text; // naming the file opened here
            // The two opens use different file names, so a text that contains the name is adapted
            // before it is compared; 9 is the length of "plain.pdb".
            if (const auto at = text.find("plain.pdb"); at != std::string::npos)
                text.replace(at, 9, "ahead.pdb");
            EXPECT_EQ(Port.Boxes[i].Text, text);
        }
        EXPECT_EQ(Doc.DatabaseName(), wantName);
        EXPECT_EQ(Hooks.Memory.StoredWidths, wantWidths);
        if (wantBoxes.empty()) {
            EXPECT_EQ(Doc.FileName(), path);
            // The stamp has to describe the bytes on disk even when the table came from the read
            // ahead, or the file would count as changed right after it was opened.
            EXPECT_EQ(Doc.OnDisk.Size, static_cast<std::int64_t>(opened.size()));
            EXPECT_EQ(Doc.OnDisk.Hash, ContentHash(opened.data(), opened.size()));
            EXPECT_FALSE(ChangedSinceStamp(Doc.OnDisk));
        }
    }
}

// Run by the next test, in a process of its own: no thread stack of an
// earlier test kept for reuse, and none can be mapped while the limit holds.
TEST_F(OpenTest, DISABLED_ReadAheadWithoutAThread) {
    // Set by the parent test. The DISABLED_ prefix keeps this test out of ordinary runs, where the
    // variable would be missing.
    const char* path = std::getenv("VELMO_READ_AHEAD_FILE");
    ASSERT_TRUE(path);
    TAddressSpaceHeld held;
    ASSERT_TRUE(held.Held());
    ReadDatabaseAhead(path);
    // The limit is there for the read ahead alone and is lifted so that the open can allocate as
    // usual.
    held.Lift();
    Open(path);
    EXPECT_EQ(ReadAheadsTaken(), 0);
    EXPECT_TRUE(Port.Boxes.empty()) << Port.LastText();
    EXPECT_EQ(Hooks.TableOpenCalls, std::vector<bool>{true});
    EXPECT_EQ(Doc.FileName(), path);
}

// A read ahead is only a head start: where no thread can be made for it,
// the file opens as it would without one.
TEST_F(OpenTest, FileOpensWhenNoThreadCanReadItAhead) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers map far more than the limit lets through";
#endif
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VELMO_READ_AHEAD_FILE",
                       QString::fromStdString(Write("ahead.pdb", SmallFile().Build())));
    // The name has to match the disabled test above exactly, prefix included, for the child to
    // find it.
    ExpectChildTestPasses("OpenTest.DISABLED_ReadAheadWithoutAThread", environment);
}

TEST(StoredWidth, TextsAsNumbers) {
    // Leading blanks, one sign and $ for hexadecimal are accepted; trailing blanks, fractions and
    // a second sign are not. What gives no int becomes 60, as do 2147483648 and $80000000, both
    // one above the largest int. The lowest int is written as a subtraction because 2147483648
    // itself does not fit an int.
    const std::pair<const char*, int> cases[] = {{"52", 52},
                                                 {"0", 0},
                                                 {"  7", 7},
                                                 {"+40", 40},
                                                 {"-5", -5},
                                                 {"$1F", 31},
                                                 {"$ff", 255},
                                                 {"-$10", -16},
                                                 {"2147483647", 2147483647},
                                                 {"-2147483648", -2147483647 - 1},
                                                 {"2147483648", 60},
                                                 {"$80000000", 60},
                                                 {"99999999999999999999", 60},
                                                 {"", 60},
                                                 {"abc", 60},
                                                 {"12a", 60},
                                                 {"12 ", 60},
                                                 {"$", 60},
                                                 {"-", 60},
                                                 {"$G", 60},
                                                 {"1.5", 60},
                                                 {"--1", 60}};
    for (auto [text, want] : cases)
        EXPECT_EQ(ParseStoredWidth(text), want) << '"' << text << '"';
}

TEST(StoredWidth, ColumnWidthIsAtLeastTenPixels) {
    // The expected values fit a factor of 1.15, rounded, with 10 as the least: 8 gives 9.2 and so
    // 10, 52 gives 59.8 and so 60. Ties go to the even number: 10 gives 11.5 and so 12, while 70
    // gives 80.5 and is expected as 80 in the tests above. The largest int stays as it is instead
    // of overflowing.
    const std::pair<int, int> cases[] = {{0, 10},
                                         {5, 10},
                                         {8, 10},
                                         {9, 10},
                                         {10, 12},
                                         {52, 60},
                                         {60, 69},
                                         {-7, 10},
                                         {-2147483647 - 1, 10},
                                         {2147483647, 2147483647}};
    for (auto [w, px] : cases)
        EXPECT_EQ(StoredWidthToPixels(w), px) << w;
}

TEST_F(OpenTest, WidthTextsGiveColumnWidths) {
    auto p = With({{1, Indexed({"A", "B", "C", "D", "E", "F"})},
                   {6, Indexed({"0", "8", "52", "letters", "", " $40"})},
                   {2, Indexed({"1"})}});
    OpenOk(p.Build());
    // Column 0 has no entry in the widths record. "letters" and the empty text count as 60 and
    // give 69; $40 is 64, times 1.15 is 73.6, so 74.
    const std::vector<int> want = {34, 10, 10, 60, 69, 69, 74};
    EXPECT_EQ(Shot(Doc.Table).Widths, want);
}

} // namespace
