/*
 * Runs ImportTextFile and ImportText on real files in a temporary folder, with fakes in place of
 * the message boxes, dialogs and main window hooks. An import reads the file once to measure it,
 * asks the format question if the shape looks wrong, and reads it again to fill the table. The
 * tests check the cells, whether the question came up, and that a cancelled or failed import
 * leaves the document alone. A plain in-memory version of the rules serves as a cross-check on
 * random files, and the last tests feed binary, very long and very wide input.
 */
#include <QDateTime>
#include <QFile>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>

#include "FakeUserPort.h"
#include "TempDir.h"
#include "textio/TextExchange.h"

namespace {
using TRows = std::vector<std::vector<std::string>>;

// The messages, as the user reads them.
const std::string kQuestion = "If there is an incorrect import format please try  to change the "
                              "file type in the import dialog.\rContinue?";
// Compared as a whole with the text of the box, so a change of wording in the importer has to be
// made here too.
const char* const kOpenError = "There was an error opening the file. This may caused by an "
                               "invalid filename or path, or the file may be in use by another "
                               "application.";

// The table's field names and data cells, row by row (column 0 left out).
TRows Contents(const TCellTable& t) {
    // Cells takes the column first and the row second, while the result is indexed by row and then
    // field. Column 1 of the table is therefore index 0 of a row, and row 0 holds the field names.
    TRows rows;
    for (int r = 0; r < t.RowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 1; c < t.ColCount(); ++c)
            row.push_back(t.Cells(c, r));
        rows.push_back(row);
    }
    return rows;
}

// A port that can act while the format question is on screen.
class TQuestionPort : public TFakeUserPort {
public:
    // Runs before the question is answered, which is between the first and the second pass over
    // the file. It may stay empty; the check below is needed because calling an empty
    // std::function throws.
    std::function<void()> OnQuestion;
    TMsgResult MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon,
                          TMsgButtons buttons, TMsgResult defaultButton) override {
        if (text == kQuestion && OnQuestion)
            OnQuestion();
        // The base class records the box and supplies the answer, so tests can go on using Boxes
        // and Answers. With no answer prepared, the import carries on after the question.
        return TFakeUserPort::MessageBox(text, caption, icon, buttons, defaultButton);
    }
};

class ImportTest : public ::testing::Test {
protected:
    TTempDir Dir;
    TDocument Doc;
    TQuestionPort Port;
    TFakeMainHooks Hooks;

    // A document with an open table of its own, to see what a failure keeps.
    void SetUp() override {
        // These values differ from what an import would set, so that a partial change shows up.
        // The width 77, for example, stands against the 60 an import gives, and the modified flag
        // is true where a successful import clears it.
        Doc.Table.SetColCount(3);
        Doc.Table.SetRowCount(3);
        Doc.Table.SetCell(1, 0, "Old");
        Doc.Table.SetCell(2, 2, "kept");
        Doc.Table.SetColWidth(1, 77);
        Doc.SetDatabaseName("Previous");
        Doc.SetFileName("/somewhere/Previous.pdb");
        Doc.SetModified(true);
    }

    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = Dir.File(name);
        WriteFileBytes(path, bytes);
        return path;
    }

    // Writes the bytes and imports them into the fixture's own document. The type counts from 1
    // and picks the separator. The result is false when the user cancels.
    bool Import(const std::string& bytes, int type, const std::string& name = "data.csv") {
        return ImportTextFile(Doc, Port, Hooks, Write(name, bytes), type);
    }

    // Looks through all boxes recorded so far, not just those of the latest import. A test that
    // imports several times must clear Port.Boxes before it can expect that no question was asked.
    bool AskedFormatQuestion() const {
        for (const auto& b : Port.Boxes)
            if (b.Text == kQuestion)
                return true;
        return false;
    }

    // Compares with the values from SetUp, so it only holds while no import of the same test has
    // succeeded. The hook list must be empty too: a successful import reports the opened table
    // there.
    void ExpectUnchanged() {
        EXPECT_EQ(Doc.Table.ColCount(), 3);
        EXPECT_EQ(Doc.Table.RowCount(), 3);
        EXPECT_EQ(Doc.Table.Cells(1, 0), "Old");
        EXPECT_EQ(Doc.Table.Cells(2, 2), "kept");
        EXPECT_EQ(Doc.DatabaseName(), "Previous");
        EXPECT_EQ(Doc.FileName(), "/somewhere/Previous.pdb");
        EXPECT_TRUE(Doc.Modified());
        EXPECT_TRUE(Hooks.TableOpenCalls.empty());
    }

    // A file of lines of the given number of fields, written as it is made.
    std::string WriteGrid(const std::string& name, int lines, int fields) {
        // Each cell names its origin, with line and field counted from 0: "L0F20" is the 21st
        // field of the first line. The stream is closed on return, so the file is complete before
        // the caller imports it.
        const std::string path = Dir.File(name);
        std::ofstream out(path, std::ios::binary);
        for (int l = 0; l < lines; ++l) {
            for (int f = 0; f < fields; ++f)
                out << (f ? "," : "") << "L" << l << "F" << f;
            out << "\r\n";
        }
        return path;
    }
};

struct TImportCase {
    const char* What;
    std::string Bytes;
    int Type;
    // Whether the format question is expected. The import goes ahead either way, so Table is
    // checked in both cases.
    bool Question;
    // Has the form Contents returns: field names first, then the records, with short rows filled
    // with empty strings to the widest one.
    TRows Table;
};

// Some rows need a closer look. With a single CR at the end, "Name,Phone\nAnn,123\nBob,456\r" is
// one line of four fields that keep their line feeds; the table still has two rows, so an empty
// one follows. In 1,"2,3 the comma after the open quote does not split, and the field that never
// closes is dropped, leaving "1" and an empty cell.
TEST_F(ImportTest, SplitsLinesAndFieldsAsTheFileSays) {
    const TImportCase cases[] = {
        {"three lines as comma",
         "Name,Phone\r\nAnn,123\r\nBob,456\r\n",
         1,
         false,
         {{"Name", "Phone"}, {"Ann", "123"}, {"Bob", "456"}}},
        {"three lines as semicolon: no separator",
         "Name,Phone\r\nAnn,123\r\nBob,456\r\n",
         2,
         true,
         {{"Name,Phone"}, {"Ann,123"}, {"Bob,456"}}},
        // A file without any CR is what Linux tools write.
        {"line feeds end lines in a file without CR",
         "Name,Phone\nAnn,123\nBob,456\n",
         1,
         false,
         {{"Name", "Phone"}, {"Ann", "123"}, {"Bob", "456"}}},
        {"one CR anywhere: line feeds end no line",
         "Name,Phone\nAnn,123\nBob,456\r",
         1,
         true,
         {{"Name", "Phone\nAnn", "123\nBob", "456"}, {"", "", "", ""}}},
        {"tab type without CR", "a\tb\n1\t2\n", 3, false, {{"a", "b"}, {"1", "2"}}},
        {"carriage return alone ends a line", "a,b\rc\nd,e", 1, false, {{"a", "b"}, {"c\nd", "e"}}},
        {"quoted separator",
         "a,\"b,c\",d\r\nx,y,z\r\n",
         1,
         false,
         {{"a", "b,c", "d"}, {"x", "y", "z"}}},
        {"only the first two quotes go",
         "\"x\"\"y\",2\r\n1,2\r\n",
         1,
         false,
         {{"x\"y\"", "2"}, {"1", "2"}}},
        {"trailing separator", "a,b,\r\n1,2\r\n", 1, true, {{"a", "b", ""}, {"1", "2", ""}}},
        {"unclosed quote drops the rest of its line",
         "a,b\r\n1,\"2,3\r\n4,5\r\n",
         1,
         true,
         {{"a", "b"}, {"1", ""}, {"4", "5"}}},
        {"empty file: its one field is named as New names it", "", 1, true, {{"Field 1"}, {""}}},
        {"byte 26 ends the file",
         "a,b\r\n1,2\r\n\x1A"
         "3,4\r\n",
         1,
         false,
         {{"a", "b"}, {"1", "2"}}},
        {"quotes switch for the tab type too",
         "\"a\tb\"\tc\r\n1\t2",
         3,
         false,
         {{"a\tb", "c"}, {"1", "2"}}},
        {"semicolon type", "a;b\r\n1;2\r\n", 2, false, {{"a", "b"}, {"1", "2"}}},
        {"all-files type splits at commas", "a,b\r\n1,2\r\n", 4, false, {{"a", "b"}, {"1", "2"}}},
        {"short first line leaves names empty",
         "a\r\n1,2,3\r\n",
         1,
         true,
         {{"a", "", ""}, {"1", "2", "3"}}},
        {"zero bytes are placed as they are",
         std::string("a,b\r\n\0x,y\r\n", 11),
         1,
         false,
         {{"a", "b"}, {std::string("\0x", 2), "y"}}},
        {"high bytes pass unchanged",
         "M\xFCller,\xB4\r\n1,2\r\n",
         1,
         false,
         {{"M\xFCller", "\xB4"}, {"1", "2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // A new document, port and hooks for each row, so that neither cells nor recorded boxes
        // carry over from the row before.
        TDocument doc;
        TFakeUserPort port;
        TFakeMainHooks hooks;
        const std::string path = Write("case.csv", c.Bytes);
        EXPECT_TRUE(ImportTextFile(doc, port, hooks, path, c.Type));
        bool asked = false;
        for (const auto& b : port.Boxes)
            asked |= b.Text == kQuestion;
        EXPECT_EQ(asked, c.Question);
        // Rules out any box besides the question, such as an error message.
        EXPECT_EQ(port.Boxes.size(), asked ? 1u : 0u);
        EXPECT_EQ(Contents(doc.Table), c.Table);
    }
}

TEST_F(ImportTest, SetsTheDocumentOfTheImportedFile) {
    const std::string path = Write("club.members.csv", "Name,Phone\r\nAnn,123\r\nBob,456\r\n");
    const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::LocalTime);
    {
        QFile f(QString::fromStdString(path));
        // setFileTime works only on an open file. ReadWrite keeps the contents, where WriteOnly
        // alone would truncate them, and the block closes the file before the import opens it.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(ImportTextFile(Doc, Port, Hooks, path, 1));
    EXPECT_EQ(Doc.DatabaseName(), "club.members");
    EXPECT_EQ(Doc.FileName(), path);
    // The database date is taken from the modification time of the file, in local time.
    EXPECT_EQ(Doc.DatabaseDate(), MakeDateTime(2021, 3, 4, 5, 6, 7));
    EXPECT_FALSE(Doc.Modified());
    EXPECT_EQ(Hooks.TableOpenCalls, std::vector<bool>{true});
    const TCellTable& t = Doc.Table;
    // The first data cell is selected, not the field name above it or the number column beside it.
    EXPECT_EQ(t.Col(), 1);
    EXPECT_EQ(t.Row(), 1);
    EXPECT_EQ(t.ColWidths(0), 34);
    EXPECT_EQ(t.ColWidths(1), 60);
    EXPECT_EQ(t.ColWidths(2), 60);
    EXPECT_EQ(t.Cells(0, 0), "");
    // Column 0 numbers the records, padded to four digits, while its cell in the name row stays
    // empty.
    EXPECT_EQ(t.Cells(0, 1), "0001");
    EXPECT_EQ(t.Cells(0, 2), "0002");
    EXPECT_EQ(Port.BusyCalls, 1);
    // The busy state must have ended by the time the import returns; the cancel and failure tests
    // check the same.
    EXPECT_EQ(Port.BusyDepth, 0);
}

TEST_F(ImportTest, DatabaseNameIsTheFileNameWithoutItsLastExtension) {
    const std::pair<std::string, std::string> cases[] = {
        {"README", "README"},
        {"a.b.c.txt", "a.b.c"},
        {"An unusually long file name for a database.csv",
         "An unusually long file name for a database"},
        {"M\xC3\xBCller.csv", "M\xFCller"}, // a UTF-8 file name becomes code page 1252
    };
    // The same document is used throughout, so each import also has to replace the name left by
    // the one before.
    for (const auto& [file, name] : cases) {
        ASSERT_TRUE(Import("a,b\r\n1,2\r\n", 1, file)) << file;
        EXPECT_EQ(Doc.DatabaseName(), name) << file;
    }
}

// The table has at most 21 columns, of which 20 hold data, and 5001 rows including the field
// names. Surplus fields overwrite column 20, so the last one wins: with 21 fields, F19 goes there
// first and F20 replaces it. Surplus lines are left out.
TEST_F(ImportTest, TableSizeBounds) {
    // 21 fields on every line: no question, the 21st lands in column 20.
    ASSERT_TRUE(ImportTextFile(Doc, Port, Hooks, WriteGrid("f21.csv", 3, 21), 1));
    EXPECT_FALSE(AskedFormatQuestion());
    EXPECT_EQ(Doc.Table.ColCount(), 21);
    EXPECT_EQ(Doc.Table.Cells(20, 0), "L0F20");
    // The column before the last is not shared: field index 18 lands in column 19.
    EXPECT_EQ(Doc.Table.Cells(19, 2), "L2F18");
    EXPECT_EQ(Doc.Table.Cells(20, 2), "L2F20");

    // 24 fields: the question; the last field lands in column 20.
    ASSERT_TRUE(ImportTextFile(Doc, Port, Hooks, WriteGrid("f24.csv", 3, 24), 1));
    EXPECT_TRUE(AskedFormatQuestion());
    EXPECT_EQ(Doc.Table.ColCount(), 21);
    EXPECT_EQ(Doc.Table.Cells(20, 1), "L1F23");

    // 5002 lines: the question; records from lines 2 to 5001.
    Port.Boxes.clear();
    ASSERT_TRUE(ImportTextFile(Doc, Port, Hooks, WriteGrid("l5002.csv", 5002, 2), 1));
    EXPECT_TRUE(AskedFormatQuestion());
    EXPECT_EQ(Doc.Table.RowCount(), 5001);
    EXPECT_EQ(Doc.Table.Cells(1, 0), "L0F0");
    EXPECT_EQ(Doc.Table.Cells(1, 5000), "L5000F0");
    EXPECT_EQ(Doc.Table.Cells(0, 5000), "5000");

    // 5001 lines are the most that need no question.
    Port.Boxes.clear();
    ASSERT_TRUE(ImportTextFile(Doc, Port, Hooks, WriteGrid("l5001.csv", 5001, 2), 1));
    EXPECT_FALSE(AskedFormatQuestion());
}

TEST_F(ImportTest, LongFieldIsCutTo199Characters) {
    const std::string longText(250, 'x');
    // The second field is 252 bytes long with its two quotes. Cutting it to 199 before removing
    // them would leave only 197 characters.
    ASSERT_TRUE(Import("a,b\r\n" + longText + ",\"\"" + longText + "\r\n", 1));
    EXPECT_EQ(Doc.Table.Cells(1, 1), std::string(199, 'x'));
    // Quotes are removed before the cut.
    EXPECT_EQ(Doc.Table.Cells(2, 1), std::string(199, 'x'));
}

TEST_F(ImportTest, CancelledQuestionChangesNothing) {
    Port.Answers = {TMsgResult::Cancel};
    // Three fields followed by two make the shape irregular, which brings up the question.
    EXPECT_FALSE(Import("a,b,c\r\n1,2\r\n", 1));
    ASSERT_EQ(Port.Boxes.size(), 1u);
    const auto& box = Port.Boxes[0];
    EXPECT_EQ(box.Text, "If there is an incorrect import format please try  to change the file "
                        "type in the import dialog.\rContinue?");
    EXPECT_EQ(box.Caption, "Information");
    EXPECT_EQ(box.Icon, TMsgIcon::Warning);
    EXPECT_EQ(box.Buttons, TMsgButtons::OkCancel);
    EXPECT_EQ(Port.BusyDepth, 0);
    ExpectUnchanged();
}

TEST_F(ImportTest, FailuresShowTheirMessageAndKeepTheDocument) {
    struct TFailure {
        const char* What;
        std::string Path;
        const char* Text;
    };
    // The three paths fail at different stages: the first two cannot be opened as a file, while
    // /proc/self/mem opens but fails on reading at offset 0, where no memory is mapped. That gives
    // a read error without a damaged disk.
    const TFailure failures[] = {
        {"missing file", Dir.File("missing.csv"), kOpenError},
        {"a folder", Dir.Path().string(), kOpenError},
        {"unreadable", "/proc/self/mem", "Read Error."},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.What);
        // Needed for the count below, which expects exactly one box for each failure.
        Port.Boxes.clear();
        EXPECT_FALSE(ImportTextFile(Doc, Port, Hooks, f.Path, 1));
        ASSERT_EQ(Port.Boxes.size(), 1u);
        EXPECT_EQ(Port.Boxes[0].Text, f.Text);
        EXPECT_EQ(Port.Boxes[0].Caption, "Error");
        EXPECT_EQ(Port.Boxes[0].Icon, TMsgIcon::Error);
        EXPECT_EQ(Port.Boxes[0].Buttons, TMsgButtons::Ok);
        EXPECT_EQ(Port.BusyDepth, 0);
        ExpectUnchanged();
    }
}

// The file is opened once: what happens to its name while the question is
// open changes nothing of what the second pass reads.
TEST_F(ImportTest, FileRemovedOrReplacedBeforeTheSecondPassIsReadAsItWas) {
    // An importer that opened the path again for the second pass would find no file in the first
    // case and a failing read in the second. On Linux an open file stays readable after its name
    // is gone.
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> cases = {
        {"removed", [](const std::string& path) { std::filesystem::remove(path); }},
        {"replaced by a link to an unreadable file",
         [](const std::string& path) {
             std::filesystem::remove(path);
             std::filesystem::create_symlink("/proc/self/mem", path);
         }},
    };
    for (const auto& [what, change] : cases) {
        SCOPED_TRACE(what);
        // One field and then four, so that the question is sure to come up and the change takes
        // place.
        const std::string path = Write("changed.csv", "a\r\n1,2,3,4\r\n");
        // The init-capture is there because C++17 does not let a lambda capture a structured
        // binding directly. The lambda refers to variables of this round of the loop, so it has to
        // be set again before each import.
        Port.OnQuestion = [&, &change = change] { change(path); };
        EXPECT_TRUE(ImportTextFile(Doc, Port, Hooks, path, 1));
        EXPECT_EQ(Contents(Doc.Table), (TRows{{"a", "", "", ""}, {"1", "2", "3", "4"}}));
        // Removes the link left by the second case, so that no later write goes through it.
        // Removing a path that is already gone is not an error.
        std::filesystem::remove(path);
    }
}

// Walks through the command in order, with the dialog state shared by all calls. Each step builds
// on the one before: the import from list.txt clears the modified flag, which is why the later
// calls no longer ask about unsaved changes.
TEST_F(ImportTest, CommandAsksShowsTheDialogAndKeepsTheChosenType) {
    TTextDialogState state;
    // Keeping the unsaved table stops before the dialog.
    Hooks.Keep = true;
    ImportText(Doc, Port, Hooks, state);
    EXPECT_EQ(Hooks.KeepCalls, 1);
    // The dialog count starts here: the cancelled dialog is number 0, the one answered with
    // list.txt number 1, and the one after it number 2.
    EXPECT_TRUE(Port.Dialogs.empty());

    // Cancelled dialog: nothing changes.
    Hooks.Keep = false;
    ImportText(Doc, Port, Hooks, state);
    ASSERT_EQ(Port.Dialogs.size(), 1u);
    const auto& request = Port.Dialogs[0].Request;
    EXPECT_FALSE(Port.Dialogs[0].Save);
    EXPECT_EQ(request.Title, "Import");
    EXPECT_EQ(
        request.Filter,
        "Comma Separator (*.CSV)|*.CSV|Semicolon Separator (*.csv)|*.csv|"
        "Tab Separator (*.TXT)|*.TXT|Comma Separator (*.*)|*.*|"
        "CSV, UTF-8 (*.csv)|*.csv|Tab-separated, UTF-8 (*.tsv *.tab *.txt)|*.tsv;*.tab;*.txt");
    EXPECT_EQ(request.FilterIndex, 1);
    EXPECT_EQ(request.DefaultExt, "CSV");
    EXPECT_TRUE(request.FileMustExist);
    ExpectUnchanged();

    // Chosen as tab type: splits at tabs, and the next dialog starts there.
    const std::string path = Write("list.txt", "a\tb\r\n1\t2\r\n");
    Port.DialogAnswers = {TFileDialogAnswer{path, 3}};
    ImportText(Doc, Port, Hooks, state);
    EXPECT_EQ(Contents(Doc.Table), (TRows{{"a", "b"}, {"1", "2"}}));
    EXPECT_EQ(state.FilterIndex, 3);
    ImportText(Doc, Port, Hooks, state);
    ASSERT_EQ(Port.Dialogs.size(), 3u);
    EXPECT_EQ(Port.Dialogs[2].Request.FilterIndex, 3);
    EXPECT_EQ(Port.Dialogs[2].Request.DefaultExt, "TXT");
    // The file name is offered again without its folder.
    EXPECT_EQ(Port.Dialogs[2].Request.FileName, "list.txt");

    // Without unsaved changes nothing is asked.
    EXPECT_FALSE(Doc.Modified());
    const int asked = Hooks.KeepCalls;
    ImportText(Doc, Port, Hooks, state);
    EXPECT_EQ(Hooks.KeepCalls, asked);
}

// The rules spelled out byte by byte on a file held in memory, to check the
// chunked reader where lines, fields and quotes cross chunk boundaries.
struct TReference {
    TRows Table;
    bool Question;
};

// Splits into lines, then into fields while measuring, then places the cells. It is valid only for
// bytes that contain a CR, since line feeds never end a line here, whereas the importer lets them
// do so in a file without any CR.
TReference ReferenceImport(const std::string& bytes, char sep) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < bytes.size() && bytes[i] != 26;) {
        size_t j = i;
        // A line cut off by byte 26 or by the end of the bytes still counts. A CR as the very last
        // byte does not start another, empty line.
        while (j < bytes.size() && bytes[j] != 13 && bytes[j] != 26)
            ++j;
        lines.push_back(bytes.substr(i, j - i));
        if (j >= bytes.size() || bytes[j] == 26)
            break;
        i = j + 1;
        // A line feed directly after a CR belongs to the line end. Elsewhere it stays in the field
        // as text.
        if (i < bytes.size() && bytes[i] == '\n')
            ++i;
    }
    std::vector<std::vector<std::string>> split;
    std::vector<bool> inside;
    // -1 means that no line has been seen. An empty file keeps it, which the clamp below turns
    // into the smallest table of two columns.
    long maxSeps = -1;
    bool irregular = false;
    for (const auto& line : lines) {
        std::vector<std::string> fields(1);
        bool in = false;
        for (char ch : line) {
            // The quote switches the state but stays in the field for now; the first two are taken
            // out when the cell is placed.
            if (ch == '"')
                in = !in;
            if (ch == sep && !in)
                fields.emplace_back();
            else
                fields.back() += ch;
        }
        const long seps = static_cast<long>(fields.size()) - 1;
        // Compared before the maximum is updated: for lines with 1 and then 2 separators, updating
        // first would compare 2 with 2 and miss the difference. A quote left open is irregular by
        // itself.
        irregular |= in || (maxSeps >= 0 && seps != maxSeps);
        maxSeps = std::max(maxSeps, seps);
        split.push_back(fields);
        inside.push_back(in);
    }
    const long count = static_cast<long>(lines.size());
    // One more field than separators, plus the number column: two separators make three fields and
    // four columns.
    const int cols = static_cast<int>(std::clamp(maxSeps + 2, 2L, 21L));
    const int rows = static_cast<int>(std::clamp(count, 2L, 5001L));
    // Each row has one cell less than the table has columns, to match what Contents returns. The
    // limit of 22 separators means that 23 fields raise no question, although only 20 columns can
    // hold them.
    TReference ref{TRows(rows, std::vector<std::string>(cols - 1)),
                   irregular || maxSeps < 1 || count < 2 || maxSeps > 22 || count > 5001};
    for (int r = 0; r < rows && r < count; ++r) {
        // The last field of a line with an open quote is not placed.
        size_t n = split[r].size() - (inside[r] ? 1 : 0);
        for (size_t f = 0; f < n; ++f) {
            std::string text = split[r][f];
            for (int q = 0; q < 2; ++q)
                if (size_t at = text.find('"'); at != std::string::npos)
                    text.erase(at, 1);
            // Fields beyond the last column overwrite it one after another. With 21 columns the
            // highest index is 19, which is column 20 of the table.
            ref.Table[r][std::min<size_t>(f, cols - 2)] = text.substr(0, 199);
        }
    }
    // Field names that are all empty are numbered.
    if (std::all_of(ref.Table[0].begin(), ref.Table[0].end(),
                    [](const std::string& name) { return name.empty(); }))
        for (size_t f = 0; f < ref.Table[0].size(); ++f)
            ref.Table[0][f] = "Field " + std::to_string(f + 1);
    return ref;
}

TEST_F(ImportTest, AgreesWithTheRulesAcrossChunkBoundaries) {
    // The fixed seed makes every run produce the same files, so a failing round can be repeated.
    std::mt19937 rng(3);
    // Mostly text with separators of every type and quotes; lines of some
    // 80 bytes, long stretches now and then, so that fields and lines cross
    // chunk boundaries in every way.
    const std::string alphabet = "aaaaaaaabbbbcc,,,;;\t\"\"";
    for (int round = 0; round < 24; ++round) {
        std::string bytes;
        const size_t size = 150000 + rng() % 100000;
        while (bytes.size() < size) {
            const unsigned pick = rng() % 100;
            if (pick == 0)
                bytes.append(rng() % 3000, "xy\"z"[rng() % 4]);
            else if (pick == 1)
                bytes += '\r';
            else if (pick == 2)
                bytes += "\r\n";
            else if (pick == 3)
                bytes += '\n';
            else
                bytes += alphabet[rng() % alphabet.size()];
        }
        // Happens in rounds 5, 11, 17 and 23. The last eighth of the bytes must then have no
        // effect on the table or the question.
        if (round % 6 == 5) // byte 26 ends the file early
            bytes[size - size / 8] = 26;
        const int type = round % 4 + 1;
        SCOPED_TRACE("round " + std::to_string(round));
        // Types count from 1, the array from 0. Taking the separator from the importer's own table
        // keeps both sides on the same one.
        const TReference ref = ReferenceImport(bytes, ImportFileTypes[type - 1].Separator);
        TDocument doc;
        TFakeUserPort port;
        TFakeMainHooks hooks;
        ASSERT_TRUE(ImportTextFile(doc, port, hooks, Write("random.txt", bytes), type));
        EXPECT_EQ(port.Boxes.size(), ref.Question ? 1u : 0u);
        // Stops at the first round that differs, to avoid printing more large tables.
        ASSERT_EQ(Contents(doc.Table), ref.Table);
    }
}

// Bad input: each gives its question or result and holds no more than a
// little of the file.
TEST_F(ImportTest, BinaryFileGivesTheQuestionAndABoundedTable) {
    std::mt19937 rng(7);
    std::string bytes(1 << 20, '\0');
    // Keeps the low 8 bits of each number, so quotes, separators, line ends and byte 26 can all
    // turn up at random places.
    for (char& b : bytes)
        b = static_cast<char>(rng());
    ASSERT_TRUE(Import(bytes, 1, "binary.dat"));
    EXPECT_TRUE(AskedFormatQuestion());
    const TCellTable& t = Doc.Table;
    // The contents are not predicted, only the limits that hold for every table: 2 to 21 columns,
    // 2 to 5001 rows and cells of at most 199 bytes.
    EXPECT_GE(t.ColCount(), 2);
    EXPECT_LE(t.ColCount(), 21);
    EXPECT_GE(t.RowCount(), 2);
    EXPECT_LE(t.RowCount(), 5001);
    for (int r = 0; r < t.RowCount(); ++r)
        for (int c = 1; c < t.ColCount(); ++c)
            ASSERT_LE(t.Cells(c, r).size(), 199u);
}

TEST_F(ImportTest, HundredThousandLinesPlaceTheFirst5001) {
    ASSERT_TRUE(ImportTextFile(Doc, Port, Hooks, WriteGrid("many.csv", 100000, 3), 1));
    EXPECT_TRUE(AskedFormatQuestion());
    EXPECT_EQ(Doc.Table.RowCount(), 5001);
    // Row 5000 is the last one, filled from the 5001st line; the remaining 94999 lines leave no
    // trace.
    EXPECT_EQ(Doc.Table.Cells(3, 5000), "L5000F2");
}

// Linux reports ru_maxrss in KiB. It is the highest value the process has reached and never falls,
// so a difference of two readings shows only growth beyond the earlier peak.
long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST_F(ImportTest, EnormousLineIsStreamed) {
    // 64 MiB in one line, written piecewise so the test holds little of it.
    const std::string path = Dir.File("huge.csv");
    {
        std::ofstream out(path, std::ios::binary);
        const std::string piece = std::string(1023, 'x') + ",";
        // 65536 pieces of 1024 bytes make 64 MiB, with 65536 separators and "end" as the field
        // after the last of them.
        for (int i = 0; i < 64 * 1024; ++i)
            out << piece;
        out << "end";
    }
    const long before = PeakResidentKiB();
    ASSERT_TRUE(ImportTextFile(Doc, Port, Hooks, path, 1));
    const long grown = PeakResidentKiB() - before;
    EXPECT_TRUE(AskedFormatQuestion()); // one line only
    EXPECT_EQ(Doc.Table.ColCount(), 21);
    // One line fills only the name row, but the table never has fewer than two.
    EXPECT_EQ(Doc.Table.RowCount(), 2);
    EXPECT_EQ(Doc.Table.Cells(1, 0), std::string(199, 'x'));
    EXPECT_EQ(Doc.Table.Cells(20, 0), "end");
    // The limit of 16 MiB is a quarter of the file, so holding the whole line in memory would
    // normally exceed it.
    EXPECT_LT(grown, 16 * 1024) << "KiB of peak memory growth";
}
} // namespace
