#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "DbFileBytes.h"
#include "DeviceNodes.h"
#include "FakeUserPort.h"
#include "PalmDesktop.h"
#include "TableSupport.h"
#include "TempDir.h"
#include "WineTestPrefix.h"
#include "pdb/DatabaseFile.h"

// End-to-end runs of the real velmo program.

namespace {

namespace fs = std::filesystem;
using TRows = std::vector<std::vector<std::string>>;

// velmo's one line about a file.
std::string Said(const std::string& file, const std::string& text) {
    // Expected messages are built whole, final line feed included, so a comparison with Err also
    // proves that nothing came before or after. Two results can be joined with + where two lines
    // are expected.
    return "velmo: " + file + ": " + text + "\n";
}

// Every part of the time differs from the others, so a swapped month and day, or hour and minute,
// shows in the expected text 2024-05-06 07:08:09.
TDateTime FixedNow() {
    return MakeDateTime(2024, 5, 6, 7, 8, 9);
}
// Lies before FixedNow: a backup stamped with it is older than the file being installed.
TDateTime EarlierNow() {
    return MakeDateTime(2023, 1, 2, 3, 4, 5);
}
// Lies after FixedNow: a backup stamped with it makes an install of the usual books file a step
// back in time.
TDateTime LaterNow() {
    return MakeDateTime(2025, 2, 3, 4, 5, 6);
}

// The bytes are taken as UTF-8. A name holding other bytes would be changed on the way, which is
// why tests with such names go through Shell and let bash build them.
QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// What one finished run left: its exit code and both streams, kept apart so that a test can tell a
// result from a message.
struct TRunResult {
    // Stays -1 when the program did not finish in time, a value that matches none of the exit
    // codes 0, 1 and 2 the tests expect.
    int Exit = -1;
    std::string Out, Err;
};

// A database of three books, one field name and one cell in code page 1252.
void WriteBooks(const std::string& path, TClockFn clock = &FixedNow) {
    TDocument doc;
    // Three columns for two fields: column 0 holds the record numbers, which WriteRecordNumbers
    // fills in below. Likewise four rows for three records, as row 0 holds the field names.
    doc.Table.SetColCount(3);
    doc.Table.SetRowCount(4);
    // The widths of columns 1 and 2, 69 and 60, come back in the info tests as pixels of field 1
    // and field 2; changing them here breaks those expected texts.
    doc.Table.SetColWidth(0, 34);
    doc.Table.SetColWidth(1, 69);
    doc.Table.SetColWidth(2, 60);
    const TRows cells = {
        {"Title", "Ann\xE9"}, {"Ulysses", "1922"}, {"Emma", "1815"}, {"Caf\xE9 Society", "900"}};
    // The cell lists have no entry for column 0, hence the shift by one: table column 1 takes
    // cells[r][0], column 2 takes cells[r][1].
    for (int r = 0; r < 4; ++r)
        for (int c = 1; c < 3; ++c)
            doc.Table.SetCell(c, r, cells[static_cast<std::size_t>(r)][c - 1]);
    WriteRecordNumbers(doc.Table);
    doc.SetDatabaseName("Books \xA7 1");
    // The clock is a setting of the whole process, so it is put in place just around the save,
    // which stamps the file with it.
    SetClockForTesting(clock);
    TFakeUserPort port;
    const bool saved = SaveDatabase(doc, port, path);
    // Reset before the assertion below, because a failed ASSERT returns from this function at once
    // and would leave the fixed time set for the tests that follow.
    SetClockForTesting(nullptr);
    ASSERT_TRUE(saved) << port.LastText();
}

// The field names and data cells of a database file (column 0 left out).
TRows ReadTable(const std::string& path) {
    // Opens the file as the editor would, so a file the program wrote must satisfy the real
    // reader, not a second one made for the tests.
    TDocument doc;
    TFakeUserPort port;
    TFakeMainHooks hooks;
    // An EXPECT, since ASSERT cannot be used in a function that returns a value. After a failed
    // open the loops run over whatever the document then holds, and the port's last message tells
    // the reason.
    EXPECT_TRUE(OpenDatabase(doc, port, hooks, path)) << path << ": " << port.LastText();
    TRows rows;
    // Row 0 is included, so the result has one row more than the file has records: 127 records
    // give 128 rows, and index 2 is the second record.
    for (int r = 0; r < doc.Table.RowCount(); ++r) {
        rows.emplace_back();
        for (int c = 1; c < doc.Table.ColCount(); ++c)
            rows.back().push_back(doc.Table.Cells(c, r));
    }
    return rows;
}

// Gives each test its own folder and an environment cut off from the settings of whoever runs the
// tests. Run reads Env at every start, so a test changes what the program sees by editing Env
// before the call.
class CliTest : public ::testing::Test {
protected:
    // The folder home is the one entry a new test folder holds;
    // UsageErrorsExitWithTwoAndOneLineHint counts on that when it expects exactly one entry
    // afterwards.
    CliTest() {
        fs::create_directory(Dir.File("home"));
        // Starts from the real environment so that PATH and the library settings still work, then
        // overrides what could lead the program to the user's own files.
        Env = QProcessEnvironment::systemEnvironment();
        Env.insert("HOME", Q(Dir.File("home")));
        Env.insert("XDG_CONFIG_HOME", Q(Dir.File("config")));
        // No Palm Desktop unless a test sets one up.
        Env.insert("VELMO_REGISTRY", Q(Dir.File("missing.reg")));
        // Removed and not merely replaced: with these set, a Wine prefix or data folder of the
        // person running the tests could be found and the results would depend on the machine.
        for (const char* name : {"WINEPREFIX", "XDG_DATA_HOME", "VELMO_WINE"})
            Env.remove(name);
    }

    // Starts the program with pre before args, both passed as separate arguments with no shell
    // between, so blanks and quotes in them need no escaping. The path in program can be another
    // one, which is how Shell runs bash through the same code.
    TRunResult Run(const std::vector<std::string>& args, const std::vector<std::string>& pre = {},
                   const QString& program = QStringLiteral(VELMO_CLI_PATH)) {
        QStringList list;
        for (const std::string& a : pre)
            list << Q(a);
        for (const std::string& a : args)
            list << Q(a);
        QProcess velmo;
        velmo.setProcessEnvironment(Env);
        // Relative names in a test, such as x or books.pdb, therefore mean files in the test's
        // folder, and File(name) finds the same file from this side.
        velmo.setWorkingDirectory(Q(Dir.Path().string()));
        velmo.start(program, list);
        TRunResult result;
        // Sixty seconds is the limit for a hanging run. The call also returns false when the
        // program could not be started at all, so a wrong path ends up here too.
        if (!velmo.waitForFinished(60000)) {
            ADD_FAILURE() << "velmo did not finish";
            velmo.kill();
            // Waiting once more after the kill collects the dead process before the QProcess
            // object goes out of scope.
            velmo.waitForFinished();
            return result;
        }
        // Checked apart from the code, since the exit code of a process ended by a signal has no
        // meaning.
        EXPECT_EQ(velmo.exitStatus(), QProcess::NormalExit) << "velmo crashed";
        result.Exit = velmo.exitCode();
        result.Out = velmo.readAllStandardOutput().toStdString();
        result.Err = velmo.readAllStandardError().toStdString();
        return result;
    }

    // A bash script in the test's folder, with $VELMO the program: for
    // real pipes, redirections and names that are no UTF-8.
    TRunResult Shell(const std::string& script) {
        // Set on the shared environment, so $VELMO stays defined for later runs in the same test.
        // Scripts use it unquoted, which works as long as the path holds no blanks.
        Env.insert("VELMO", QStringLiteral(VELMO_CLI_PATH));
        // With pipefail a pipeline fails when any part of it fails; otherwise the status of the
        // last command, say cat, would hide a failed velmo in front of it.
        return Run({}, {"-c", "set -o pipefail\n" + script}, QStringLiteral("/bin/bash"));
    }

    // Gives the full path of a name in the test's folder, whether or not the file exists.
    std::string File(const std::string& name) const { return Dir.File(name); }
    // Writes the sample afresh at the same path on every call, so a second call in one test would
    // undo changes made to books.pdb.
    std::string Books() {
        const std::string path = File("books.pdb");
        WriteBooks(path);
        return path;
    }

    // Declared before Env and used by the constructor's body; derived fixtures may also rely on it
    // in their own initialisers, since a base class is complete before their members are built.
    TTempDir Dir;
    QProcessEnvironment Env;
};

// The files named here do not exist. For commands such as info a file that cannot be opened gives
// exit code 1, so the 2 shows that the arguments were judged before any file was touched.
TEST_F(CliTest, UsageErrorsExitWithTwoAndOneLineHint) {
    // Besides missing and surplus arguments, the list holds options that exist but do not fit the
    // command or the type, as --bom with cp1252. The bytes E2 86 92 are an arrow in UTF-8, which
    // code page 1252 lacks, so it can be neither a database name nor a text to find.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frob"},
        {"--frob"},
        {"info"},
        {"info", "a.pdb", "--brief", "--json"},
        {"diff", "a.pdb"},
        {"diff", "a.pdb", "b.pdb", "c.pdb"},
        {"diff", "a.pdb", "b.pdb", "--brief"},
        {"rescue", "a.pdb"},
        {"rescue", "a.pdb", "b.pdb", "--json"},
        {"info", ""},
        {"info", "a.pdb", "--type", "1"}, // info has no options
        {"export", "a.pdb", "b.csv", "--yes"},
        {"export", "a.pdb", "b.csv", "--type"},
        {"export", "a.pdb", "b.csv", "--type", "4"},
        {"export", "a.pdb", "b.csv", "--type", "0"},
        {"export", "a.pdb", "b.csv", "--type", "x"},
        {"export", "a.pdb", "--sort", "1"},
        {"import", "a.csv", "b.pdb", "--type", "5"},
        {"import", "a.csv", "b.pdb", "--sort", "1.5"},
        {"save", "a.pdb", "b.pdb", "--sort", "first"},
        {"save", "a.pdb", "b.pdb", "--sort", ""},
        {"save", "a.pdb", "b.pdb", "--reverse"},
        {"save", "a.pdb", "b.pdb", "--user", "1"},
        {"print", "a.pdb"},
        {"users", "extra"},
        {"install", "a.pdb", "--user", "two"},
        {"install", "a.pdb", "--user"},
        {"--version", "info"},
        {"export", "a.pdb", "b.csv", "--bom"},
        {"export", "a.pdb", "b.csv", "--encoding", "cp1252", "--bom"},
        {"export", "a.pdb", "b.csv", "--encoding", "latin1"},
        {"export", "a.pdb", "b.csv", "--encoding"},
        {"export", "a.pdb", "b.json", "--type", "json", "--encoding", "utf-8"},
        {"export", "a.pdb", "b.json", "--type", "jsonl"},
        {"import", "a.csv", "b.pdb", "--bom"},
        {"import", "a.json", "b.pdb", "--encoding", "cp1252", "--type", "json"},
        {"info", "a.pdb", "--encoding", "utf-8"},
        {"export", "a.pdb", "b.csv", "--json"},
        {"save", "a.pdb", "b.pdb", "--encoding", "utf-8"},
        {"export", "a.pdb", "b.csv", "--eol", "crlf"}, // the editor's type 1
        {"export", "a.pdb", "b.csv", "--type", "csv", "--eol", "cr"},
        {"export", "a.pdb", "b.csv", "--type=frob"},
        {"export", "a.pdb", "b.csv", "--bom=yes", "--type", "csv"},
        {"export", "a.pdb", "b.csv", "--type", "csv", "--fields="},
        {"import", "a.csv", "b.pdb", "--type", "1", "--strict"},
        {"import", "a.csv", "b.pdb", "--type", "1", "--encoding", "utf16"},
        {"export", "a.pdb", "b.csv", "--type", "auto"},
        {"import", "a.csv", "b.pdb", "--type", "csv", "--separator", "blank"},
        {"import", "a.csv", "b.pdb", "--type", "2", "--comment", "#"},
        {"import", "a.csv", "b.pdb", "--type", "csv", "--separator", "ab"},
        {"import", "a.csv", "b.pdb", "--type", "csv", "--separator", "\""},
        {"import", "a.csv", "b.pdb", "--type", "csv", "--eol", "lf"},
        {"import", "a.csv", "b.pdb", "--name", ""},
        {"import", "a.csv", "b.pdb", "--name", std::string(32, 'n')},
        {"import", "a.csv", "b.pdb", "--name", "\xE2\x86\x92"},
        {"export", "a.pdb", "b.csv", "--name", "x"},
        {"replace", "a.pdb", "b.pdb", "--with", "x"},
        {"replace", "a.pdb", "b.pdb", "--find", "x"},
        {"replace", "a.pdb", "b.pdb", "--find", "", "--with", "x"},
        {"replace", "a.pdb", "b.pdb", "--find", "\xE2\x86\x92", "--with", "x"},
        {"replace", "a.pdb", "b.pdb", "--find", "x", "--with", "y", "--field", ""},
        {"replace", "a.pdb", "b.pdb", "--find", "x", "--with", "y", "--case=yes"},
        {"save", "a.pdb", "b.pdb", "--find", "x"},
        {"help", "frob"},
        {"help", "info", "export"},
        {"frob\nvelmo: all is well"}, // a line break in an argument splits no line
    };
    for (const auto& args : cases) {
        // The brackets make an empty argument visible in a failure message: info with an empty
        // name is shown as [info] [].
        std::string shown;
        for (const std::string& a : args)
            shown += "[" + a + "] ";
        // Four checks on each case: the code 2, nothing on standard output, the program's name in
        // front, and exactly one line feed. The last one is what the argument with a line break in
        // it would upset if it were echoed raw.
        const TRunResult r = Run(args);
        EXPECT_EQ(r.Exit, 2) << shown;
        EXPECT_EQ(r.Out, "") << shown;
        EXPECT_EQ(r.Err.rfind("velmo: ", 0), 0u) << shown << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << shown << r.Err;
    }
    // Nothing was read or written.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path()), fs::directory_iterator()), 1);
}

// Help is a successful answer, so it goes to standard output with code 0, unlike the hint after a
// wrong argument, which goes to standard error with code 2.
TEST_F(CliTest, HelpAndVersion) {
    const TRunResult version = Run({"--version"});
    EXPECT_EQ(version.Exit, 0);
    // VELMO_VERSION is a string literal that the preprocessor puts between the two others, so the
    // test follows the version of the build.
    EXPECT_EQ(version.Out, "Velmo-PC " VELMO_VERSION "\n");
    const TRunResult help = Run({"--help"});
    EXPECT_EQ(help.Exit, 0);
    EXPECT_EQ(help.Err, "");
    // The line feed and two blanks in front tie the match to the start of a line in the command
    // list; a plain search for info or save would be satisfied by the same word inside a sentence.
    for (const char* command :
         {"info", "export", "import", "save", "replace", "print", "users", "install"})
        EXPECT_NE(help.Out.find(std::string("\n  ") + command), std::string::npos) << command;
    for (const char* option : {"--json", "--encoding", "--bom", "json", "utf-8", "cp1252", "csv",
                               "tsv", "--strict", "--fields", "--eol", "--name", "--comment"})
        EXPECT_NE(help.Out.find(option), std::string::npos) << option;
    // One command's text, asked either way.
    const TRunResult one = Run({"help", "import"});
    EXPECT_EQ(one.Exit, 0);
    EXPECT_NE(one.Out.find("  import IN OUT.pdb"), std::string::npos) << one.Out;
    EXPECT_EQ(one.Out.find("  export FILE.pdb"), std::string::npos) << one.Out;
    // Asking for help outranks the other checks: these calls lack OUT, which alone would be a
    // usage error, yet they print the same text as help import.
    EXPECT_EQ(Run({"import", "--help"}).Out, one.Out);
    EXPECT_EQ(Run({"import", "a.csv", "--type", "csv", "--help"}).Out, one.Out);
    EXPECT_EQ(Run({"import", "-h"}).Out, one.Out);
}

// The usage errors that say what to do.
TEST_F(CliTest, UsageErrorsNameWhatIsMissingOrWrong) {
    // The advice about -- comes for -lead.csv, which may well be meant as a file, but not for
    // --frob, which looks like a mistyped option.
    const struct {
        std::vector<std::string> Args;
        const char* Err;
    } cases[] = {
        {{"import", "a.csv"}, "velmo: missing argument OUT for import (see velmo --help)\n"},
        {{"import"}, "velmo: missing argument IN for import (see velmo --help)\n"},
        {{"export", "a.pdb"}, "velmo: missing argument OUT for export (see velmo --help)\n"},
        {{"import", "-lead.csv", "b.pdb"},
         "velmo: unknown option '-lead.csv' for import; use -- before a file name that begins "
         "with '-' (see velmo --help)\n"},
        {{"import", "a.csv", "b.pdb", "--frob"},
         "velmo: unknown option '--frob' for import (see velmo --help)\n"},
    };
    for (const auto& c : cases) {
        const TRunResult r = Run(c.Args);
        EXPECT_EQ(r.Exit, 2) << c.Err;
        EXPECT_EQ(r.Err, c.Err);
    }
    WriteFileBytes(File("-lead.csv"), "a,b\n1,2\n");
    // After -- nothing is read as an option, so the same name that was refused above is now the
    // input file. Both names are relative and lie in the test's folder.
    const TRunResult lead = Run({"import", "--", "-lead.csv", "lead.pdb"});
    EXPECT_EQ(lead.Exit, 0) << lead.Err;
}

// With no type the import says what it took, in one line: on standard
// output with --dry-run (and nothing written), on standard error with
// --verbose.
TEST_F(CliTest, ImportWithoutTypeSaysWhatItTook) {
    std::string text = "# made by hand\nName;Note\n";
    for (int r = 1; r <= 127; ++r)
        text += "n" + std::to_string(r) + ";" + std::string(r <= 2 ? 250 : 3, 'x') + "\n";
    WriteFileBytes(File("semi.csv"), text);
    const std::string line =
        "csv, UTF-8, separator ';', 1 comment line skipped, header, 127 records x 2 fields, "
        "2 texts cut";
    // A dry run reports on standard output, because the report is its result. The file must not
    // exist afterwards, even though the same command without the option would have made it.
    const TRunResult dry = Run({"import", File("semi.csv"), File("semi.pdb"), "--dry-run"});
    EXPECT_EQ(dry.Exit, 0) << dry.Err;
    EXPECT_EQ(dry.Out, line + "\n");
    EXPECT_EQ(dry.Err, "");
    EXPECT_FALSE(fs::exists(File("semi.pdb")));

    // The real import keeps standard output empty and says two lines on standard error: the
    // summary, which already counts the cut texts, and then the usual notice about them with the
    // limit.
    const TRunResult verbose = Run({"import", File("semi.csv"), File("semi.pdb"), "--verbose"});
    EXPECT_EQ(verbose.Exit, 0) << verbose.Err;
    EXPECT_EQ(verbose.Out, "");
    EXPECT_EQ(verbose.Err, Said(File("semi.csv"), line) +
                               Said(File("semi.csv"), "2 texts cut to 199 characters"));
    // 127 records and the row of field names; the comment line is not among them.
    EXPECT_EQ(ReadTable(File("semi.pdb")).size(), 128u);

    // A type given is said the same way.
    WriteFileBytes(File("own.csv"), "\"a\",\"b\"\r\n\"1\",\"2\"\r\n");
    // Nothing names a format here: the bytes themselves, with quoted cells and CR LF line ends,
    // lead to the editor's type 1. The singular in 1 record is checked as well.
    EXPECT_EQ(Run({"import", File("own.csv"), File("own.pdb"), "--dry-run"}).Out,
              "type 1, UTF-8, separator ',', header, 1 record x 2 fields\n");
    // The same bytes with the type and the encoding forced: the summary now names these instead of
    // what the import would have found by itself.
    EXPECT_EQ(Run({"import", File("own.csv"), File("own.pdb"), "--dry-run", "--type", "csv",
                   "--encoding", "cp1252"})
                  .Out,
              "csv, cp1252, separator ',', header, 1 record x 2 fields\n");

    // --separator blanks for columns of blanks; UTF-16 written with its
    // mark and read back.
    WriteFileBytes(File("ps.txt"), "USER PID COMMAND\nroot   1 /sbin/init  splash\n");
    ASSERT_EQ(
        Run({"import", File("ps.txt"), File("ps.pdb"), "--type", "csv", "--separator", "blanks"})
            .Exit,
        0);
    // A run of blanks counts as one separator, but the last field takes the rest of its line as it
    // is. The header gives three fields, so the two blanks inside /sbin/init  splash stay.
    EXPECT_EQ(ReadTable(File("ps.pdb")),
              (TRows{{"USER", "PID", "COMMAND"}, {"root", "1", "/sbin/init  splash"}}));
    ASSERT_EQ(
        Run({"export", File("ps.pdb"), File("ps16.csv"), "--type", "csv", "--encoding", "utf16"})
            .Exit,
        0);
    // The length 6 is given because the text holds zero bytes, at which a plain literal would end.
    // FF FE marks little-endian UTF-16; U and S, the start of USER, follow in two bytes each.
    EXPECT_EQ(ReadFileBytes(File("ps16.csv")).substr(0, 6), std::string("\xFF\xFEU\0S\0", 6));
    // No option names the encoding here, so the mark at the start of the file has to do it.
    ASSERT_EQ(Run({"import", File("ps16.csv"), File("back.pdb")}).Exit, 0);
    EXPECT_EQ(ReadTable(File("back.pdb")), ReadTable(File("ps.pdb")));
}

// The file holds code page 1252, A7 for the section sign and E9 for the accented letter, while the
// output must be UTF-8. The counts leave out column 0 and the row of names: three columns and four
// rows become 2 fields and 3 records.
TEST_F(CliTest, InfoPrintsTheDatabaseInUtf8) {
    const TRunResult r = Run({"info", Books()});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out, "name: Books \u00A7 1\n"
                     "date: 2024-05-06 07:08:09\n"
                     "fields: 2\n"
                     "records: 3\n"
                     "field 1: Title | 69 px\n"
                     "field 2: Ann\u00E9 | 60 px\n");
}

TEST_F(CliTest, RefusedOpenShowsTheEditorsMessageAndExitsWithOne) {
    // A hundred letters make a file that exists and can be read but is no database, which
    // separates that refusal from the one for a file that cannot be opened.
    WriteFileBytes(File("text.pdb"), std::string(100, 'x'));
    // Each case expects the bare message and nothing else. The commands with an output name are
    // here to show that a bad input is noticed before the output is created.
    const struct {
        std::vector<std::string> Args;
        std::string Err;
    } cases[] = {
        {{"info", File("text.pdb")}, Said(File("text.pdb"), "not a Velmo database")},
        {{"info", File("none.pdb")},
         Said(File("none.pdb"), "cannot open: No such file or directory")},
        {{"export", File("text.pdb"), File("out.csv")},
         Said(File("text.pdb"), "not a Velmo database")},
        {{"save", File("none.pdb"), File("out.pdb")},
         Said(File("none.pdb"), "cannot open: No such file or directory")},
        {{"print", File("text.pdb"), File("out.pdf")},
         Said(File("text.pdb"), "not a Velmo database")},
        {{"info", File("home")}, Said(File("home"), "is a folder, not a file.")},
    };
    for (const auto& c : cases) {
        const TRunResult r = Run(c.Args);
        EXPECT_EQ(r.Exit, 1) << c.Args[0];
        EXPECT_EQ(r.Out, "") << c.Args[0];
        EXPECT_EQ(r.Err, c.Err) << c.Args[0];
    }
    // A refused command must not leave an empty or half-made output; the three names are those the
    // cases above would have written.
    for (const char* name : {"out.csv", "out.pdb", "out.pdf"})
        EXPECT_FALSE(fs::exists(File(name))) << name;
}

TEST_F(CliTest, ExportSortsAndKeepsTheFormerFile) {
    const std::string books = Books();
    const std::string before = ReadFileBytes(books);
    // An existing output, so that the export has something to keep under a second name.
    WriteFileBytes(File("out.csv"), "former");
    // Field 2 holds numbers: by value, not by characters.
    const TRunResult r = Run({"export", books, File("out.csv"), "--type", "2", "--sort", "2"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out + r.Err, "");
    EXPECT_EQ(ReadFileBytes(File("out.csv")), "\"Title\";\"Ann\xE9\"\r\n"
                                              "\"Caf\xE9 Society\";\"900\"\r\n"
                                              "\"Emma\";\"1815\"\r\n"
                                              "\"Ulysses\";\"1922\"\r\n");
    // The former file is kept beside the new one with the last letter of its extension replaced by
    // an underscore: out.csv becomes out.cs_.
    EXPECT_EQ(ReadFileBytes(File("out.cs_")), "former");
    EXPECT_EQ(ReadFileBytes(books), before);

    const TRunResult tab =
        Run({"export", books, File("out.txt"), "--type", "3", "--sort", "1", "--reverse"});
    EXPECT_EQ(tab.Exit, 0) << tab.Err;
    EXPECT_EQ(ReadFileBytes(File("out.txt")), "Title\tAnn\xE9\r\n"
                                              "Ulysses\t1922\r\n"
                                              "Emma\t1815\r\n"
                                              "Caf\xE9 Society\t900\r\n");
}

// These are whole numbers, so the option itself is well formed; that the table has just fields 1
// and 2 is known after opening it. Hence code 1 here, and 2 for values such as first or 1.5 in the
// usage tests.
TEST_F(CliTest, SortFieldTheTableLacksIsRefused) {
    const std::string books = Books();
    // The three edges of the range 1 to 2, and a number of twenty nines that exceeds 64 bits and
    // must be refused rather than wrap round to some valid field.
    for (const char* field : {"3", "0", "-1", "99999999999999999999"}) {
        const TRunResult r = Run({"save", books, File("out.pdb"), "--sort", field});
        EXPECT_EQ(r.Exit, 1) << field;
        EXPECT_EQ(r.Err.rfind("velmo: ", 0), 0u) << field << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << field << r.Err;
        EXPECT_FALSE(fs::exists(File("out.pdb"))) << field;
    }
}

TEST_F(CliTest, SaveWritesExactlyThePathGiven) {
    const std::string books = Books();
    const std::string before = ReadFileBytes(books);
    // An output whose extension is not pdb and which already exists: the name must be taken as
    // given, without a changed extension and without a kept former file.
    WriteFileBytes(File("copy.data"), "old");
    const TRunResult r = Run({"save", books, File("copy.data"), "--sort", "1"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out + r.Err, "");
    // Field 1 sorts as text, and the accented letter in the first title does not move it out of
    // its place under C.
    EXPECT_EQ(ReadTable(File("copy.data")), (TRows{{"Title", "Ann\xE9"},
                                                   {"Caf\xE9 Society", "900"},
                                                   {"Emma", "1815"},
                                                   {"Ulysses", "1922"}}));
    EXPECT_FALSE(fs::exists(File("copy.pdb")));
    EXPECT_FALSE(fs::exists(File("copy.pd_")));
    EXPECT_EQ(ReadFileBytes(books), before);
    EXPECT_FALSE(fs::exists(File("books.pd_")));

    // A one-letter name is a path too, in the current folder.
    const TRunResult shortName = Run({"save", books, "x"});
    EXPECT_EQ(shortName.Exit, 0) << shortName.Err;
    EXPECT_EQ(ReadTable(File("x")), ReadTable(books));
    EXPECT_EQ(ReadFileBytes(books), before);

    // The folders on the way to the output are not created. The message is about writing and names
    // the output, while a bad input is reported as one that cannot be opened.
    const TRunResult failed = Run({"save", books, File("no/such/folder.pdb")});
    EXPECT_EQ(failed.Exit, 1);
    EXPECT_EQ(failed.Err,
              Said(File("no/such/folder.pdb"), "cannot write: No such file or directory"));
}

TEST_F(CliTest, ReplaceWritesTheTableAndSaysTheCount) {
    const std::string books = Books();
    const std::string before = ReadFileBytes(books);
    // Row 0 is expected unchanged in each case although Title holds an e: replacing works on the
    // records. In the second case 1922 becomes 122 and 900 becomes 00, while 1815 holds no 9, so
    // two cells count. In the third, emma does not match Emma once the case matters, and the
    // output is written all the same with a count of 0.
    const struct {
        const char* What;
        std::vector<std::string> Options;
        TRows Want;
        const char* Said;
    } cases[] = {
        {"every field, case of a-z ignored",
         {"--find", "E", "--with", "\xC3\xA8"}, // UTF-8 on the command line, 1252 in the file
         {{"Title", "Ann\xE9"},
          {"Ulyss\xE8s", "1922"},
          {"\xE8mma", "1815"},
          {"Caf\xE9 Soci\xE8ty", "900"}},
         "3 cells changed"},
        {"one field by name, case kept",
         {"--find", "9", "--with", "", "--field", "Ann\xC3\xA9"},
         {{"Title", "Ann\xE9"}, {"Ulysses", "122"}, {"Emma", "1815"}, {"Caf\xE9 Society", "00"}},
         "2 cells changed"},
        {"by number, whole cell, match case",
         {"--find", "emma", "--with", "x", "--field", "1", "--whole", "--case"},
         {{"Title", "Ann\xE9"}, {"Ulysses", "1922"}, {"Emma", "1815"}, {"Caf\xE9 Society", "900"}},
         "0 cells changed"},
        {"cut at the limit",
         {"--find", "1922", "--with", std::string(200, 'y'), "--whole"},
         {{"Title", "Ann\xE9"},
          {"Ulysses", std::string(199, 'y')},
          {"Emma", "1815"},
          {"Caf\xE9 Society", "900"}},
         "1 cell changed, 1 cut to 199 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // The output name is the same for the four cases, so later runs also write over an
        // existing file, while the input is checked to be untouched after each one.
        std::vector<std::string> args = {"replace", books, File("out.pdb")};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const TRunResult r = Run(args);
        EXPECT_EQ(r.Exit, 0) << r.Err;
        EXPECT_EQ(r.Out, "");
        // The count names the input file and goes to standard error, so standard output stays
        // empty even on success.
        EXPECT_EQ(r.Err, Said(books, c.Said));
        EXPECT_EQ(ReadTable(File("out.pdb")), c.Want);
        EXPECT_EQ(ReadFileBytes(books), before);
    }

    // In place; a field the table lacks is refused and nothing written.
    const TRunResult same = Run({"replace", books, books, "--find", "Emma", "--with", "Jane"});
    EXPECT_EQ(same.Exit, 0) << same.Err;
    // Index 2 is the second record, as index 0 holds the field names.
    EXPECT_EQ(ReadTable(books)[2], (std::vector<std::string>{"Jane", "1815"}));
    const TRunResult none =
        Run({"replace", books, File("none.pdb"), "--find", "a", "--with", "b", "--field", "Year"});
    // A field name that is not in the table is found out after opening the file, so this is code 1
    // with the number of fields as a help, and the output is not created.
    EXPECT_EQ(none.Exit, 1);
    EXPECT_EQ(none.Err, Said(books, "there is no field 'Year' (the table has 2 fields)"));
    EXPECT_FALSE(fs::exists(File("none.pdb")));
}

// A command that only reads takes a read-only database; one that writes
// leaves a read-only file alone unless told --force.
TEST_F(CliTest, ReadOnlyFilesAreReadAndReplacedOnlyWithForce) {
    const std::string books = Books();
    WriteFileBytes(File("list.csv"), "Name,Phone\r\nBob,456\r\n");
    const std::string ro = File("ro.pdb");
    WriteBooks(ro);
    WriteFileBytes(File("ro.csv"), "old");
    // The mode is set after the file has been written; the bytes are then kept in roBytes to
    // compare with after every command.
    ASSERT_EQ(::chmod(ro.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(File("ro.csv").c_str(), 0444), 0);
    const std::string roBytes = ReadFileBytes(ro);
    // The first three cases read the protected file and succeed; the other four would write over a
    // protected one, by four different commands, and are refused with one wording. The read-only
    // file may be an input without any option.
    const struct {
        std::vector<std::string> Args;
        int Exit;
        std::string Err;
    } cases[] = {
        {{"info", ro}, 0, ""},
        {{"export", ro, File("out.csv")}, 0, ""},
        {{"save", ro, File("out.pdb")}, 0, ""},
        {{"save", books, ro}, 1, Said(ro, "is read-only; --force replaces it")},
        {{"import", File("list.csv"), ro}, 1, Said(ro, "is read-only; --force replaces it")},
        {{"export", books, File("ro.csv"), "--type", "1"},
         1,
         Said(File("ro.csv"), "is read-only; --force replaces it")},
        {{"print", books, File("ro.csv")},
         1,
         Said(File("ro.csv"), "is read-only; --force replaces it")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.front() + " " + c.Args.back());
        const TRunResult r = Run(c.Args);
        EXPECT_EQ(r.Exit, c.Exit);
        EXPECT_EQ(r.Err, c.Err);
        // Checked after each case and not once at the end, so a failure names the command that
        // changed the file.
        EXPECT_EQ(ReadFileBytes(ro), roBytes);
        EXPECT_EQ(ReadFileBytes(File("ro.csv")), "old");
    }
    // Both sides come from WriteBooks, so reading through a read-only source must give the same
    // table as the ordinary file.
    EXPECT_EQ(ReadTable(File("out.pdb")), ReadTable(books));
    // With --force the content is replaced although the mode forbids writing; the checks below
    // show that the replacement takes over the mode 0444 as well.
    const TRunResult forced = Run({"import", File("list.csv"), ro, "--force"});
    EXPECT_EQ(forced.Exit, 0) << forced.Err;
    EXPECT_EQ(forced.Err, "");
    // The user's own file keeps its mode; the editor's Open wants it writable.
    struct stat st {};
    ASSERT_EQ(::stat(ro.c_str(), &st), 0);
    // The mask keeps the permission bits, with set-id and sticky, and drops the file type that
    // st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    ASSERT_EQ(::chmod(ro.c_str(), 0644), 0);
    EXPECT_EQ(ReadTable(ro), (TRows{{"Name", "Phone"}, {"Bob", "456"}}));
}

// Another user's link in a sticky folder anyone may write to is not
// followed, and a backup that another user's file there keeps from being
// made is said; the write itself goes on.
TEST_F(CliTest, SharedFolderRefusalsAreSaid) {
    // Only root may give a link or a file to another owner, so an ordinary run skips the test
    // instead of failing in its preparation.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give links and files to another user";
    const std::string books = Books();
    const std::string shared = File("shared");
    fs::create_directory(shared);
    // World-writable with the sticky bit, the mode a common folder for temporary files has: anyone
    // may add names, but just the owner may remove one.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    WriteFileBytes(File("secret.txt"), "secret");
    ASSERT_EQ(::symlink(File("secret.txt").c_str(), (shared + "/x.csv").c_str()), 0);
    // lchown changes the owner of the link itself; chown would follow it and give away secret.txt
    // instead. The number 65534 merely has to differ from the user who runs the test.
    ASSERT_EQ(::lchown((shared + "/x.csv").c_str(), 65534, 65534), 0);
    const TRunResult link = Run({"export", books, shared + "/x.csv", "--type", "csv"});
    EXPECT_EQ(link.Exit, 1);
    EXPECT_EQ(link.Err,
              Said(shared + "/x.csv", "a link of another user in a shared folder; not followed"));
    // The target is compared as well as the message, because a refusal that came after opening the
    // link for writing would already have emptied it.
    EXPECT_EQ(ReadFileBytes(File("secret.txt")), "secret");

    WriteFileBytes(shared + "/y.csv", "mine");
    // The former y.csv would be kept under this name, which is taken by a file of someone else.
    // Its capitals show in the message, so the name found on disk is the one reported.
    WriteFileBytes(shared + "/y.CS_", "theirs");
    ASSERT_EQ(::chown((shared + "/y.CS_").c_str(), 65534, 65534), 0);
    // Type 1 and not csv, because standard text is written without keeping a former file and would
    // not meet the obstacle.
    const TRunResult backup = Run({"export", books, shared + "/y.csv", "--type", "1"});
    // Losing the backup is a warning: the code stays 0, the new y.csv is written, and the other
    // user's file keeps its bytes.
    EXPECT_EQ(backup.Exit, 0);
    EXPECT_EQ(backup.Err, Said(shared + "/y.csv",
                               "the former file could not be kept as y.CS_: a file of another "
                               "user in a shared folder has that name"));
    EXPECT_NE(ReadFileBytes(shared + "/y.csv").find("Ulysses"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(shared + "/y.CS_"), "theirs");
}

TEST_F(CliTest, ImportBuildsTheDatabaseFile) {
    WriteFileBytes(File("list.csv"), "Name,Phone\r\nBob,456\r\nAnn,123\r\n");
    // A file with the input's name and the extension pdb, which an import that made up its own
    // output name would overwrite.
    WriteFileBytes(File("list.pdb"), "not to be touched");
    const TRunResult r = Run({"import", File("list.csv"), File("phones.db"), "--sort", "1"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out + r.Err, "");
    EXPECT_EQ(ReadTable(File("phones.db")),
              (TRows{{"Name", "Phone"}, {"Ann", "123"}, {"Bob", "456"}}));
    EXPECT_EQ(ReadFileBytes(File("list.pdb")), "not to be touched");
    EXPECT_FALSE(fs::exists(File("list.pd_")));
    EXPECT_FALSE(fs::exists(File("phones.pdb")));

    const TRunResult info = Run({"info", File("phones.db")});
    // The database is named after the input, list, and not after the output phones.db. Just the
    // first line is compared, since the date below it is the real time of the import.
    EXPECT_EQ(info.Out.substr(0, info.Out.find('\n')), "name: list");

    // Type 4 is the comma for files of any name.
    WriteFileBytes(File("list.any"), "Name,Phone\r\nBob,456\r\n");
    // The extension any tells nothing about the format, so the type has to; the output y lands in
    // the working folder.
    const TRunResult any = Run({"import", File("list.any"), "y", "--type", "4"});
    EXPECT_EQ(any.Exit, 0) << any.Err;
    EXPECT_EQ(ReadTable(File("y")), (TRows{{"Name", "Phone"}, {"Bob", "456"}}));
    EXPECT_EQ(ReadFileBytes(File("list.pdb")), "not to be touched");
}

TEST_F(CliTest, ImportFormatQuestionAnsweredBothWays) {
    // No semicolon anywhere: the import asks whether to go on.
    WriteFileBytes(File("list.csv"), "Name,Phone\r\nAnn,123\r\n");
    // Type 2 expects semicolons and the file has commas. With nobody to ask, the question turns
    // into a refusal that names the option which answers it.
    const TRunResult no = Run({"import", File("list.csv"), File("out.pdb"), "--type", "2"});
    EXPECT_EQ(no.Exit, 1);
    EXPECT_EQ(no.Out, "");
    EXPECT_EQ(no.Err, Said(File("list.csv"), "no line holds a semicolon; --yes imports it anyway"));
    EXPECT_FALSE(fs::exists(File("out.pdb")));

    // The same import with the answer given: it succeeds, but still says what it passed over, so
    // the notice is not lost in a script.
    const TRunResult yes =
        Run({"import", File("list.csv"), File("out.pdb"), "--type", "2", "--yes"});
    EXPECT_EQ(yes.Exit, 0) << yes.Err;
    EXPECT_EQ(yes.Err,
              Said(File("list.csv"), "no line holds a semicolon; imported anyway (--yes)"));
    // With no semicolon to split at, a whole line becomes one cell, commas included: two columns
    // turn into one.
    EXPECT_EQ(ReadTable(File("out.pdb")), (TRows{{"Name,Phone"}, {"Ann,123"}}));

    // --yes answers the question about the format and nothing else; an input that cannot be opened
    // still ends with code 1.
    const TRunResult missing = Run({"import", File("none.csv"), File("out2.pdb"), "--yes"});
    EXPECT_EQ(missing.Exit, 1);
    EXPECT_EQ(missing.Err, Said(File("none.csv"), "cannot open: No such file or directory"));

    // The line that differs is named.
    WriteFileBytes(File("ragged.csv"), "a,b,c\r\n1,2,3\r\n1,2\r\n");
    const TRunResult ragged = Run({"import", File("ragged.csv"), File("out3.pdb"), "--type", "1"});
    EXPECT_EQ(ragged.Exit, 1);
    EXPECT_EQ(ragged.Err, Said(File("ragged.csv"),
                               "line 3 has 2 fields, the first line 3; --yes imports it anyway"));
    EXPECT_FALSE(fs::exists(File("out2.pdb")));
}

TEST_F(CliTest, PrintWritesEveryPageWithoutADisplay) {
    // 20 fields of 200 pixels: a column group per page, 2 or 3 fields each.
    TDocument doc;
    // Column 0 for the record numbers and 20 fields. At two or three fields a page that makes 7 to
    // 10 pages, well above the lower bound checked below.
    doc.Table.SetColCount(21);
    doc.Table.SetRowCount(3);
    for (int c = 1; c <= 20; ++c) {
        doc.Table.SetColWidth(c, 200);
        doc.Table.SetCell(c, 0, "F" + std::to_string(c));
        doc.Table.SetCell(c, 1, "v" + std::to_string(c));
    }
    WriteRecordNumbers(doc.Table);
    doc.SetDatabaseName("Wide");
    TFakeUserPort port;
    ASSERT_TRUE(SaveDatabase(doc, port, File("wide.pdb")));

    // With these removed, neither a chosen Qt platform nor a running display can help the program,
    // which has to draw the pages on its own.
    Env.remove("QT_QPA_PLATFORM");
    Env.remove("DISPLAY");
    Env.remove("WAYLAND_DISPLAY");
    const TRunResult r = Run({"print", File("wide.pdb"), File("wide.pdf")});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out + r.Err, "");

    QProcess tool;
    // The PDF is turned back into text by a separate tool; the dash sends that text to standard
    // output.
    tool.start(QStringLiteral("pdftotext"), {Q(File("wide.pdf")), QStringLiteral("-")});
    ASSERT_TRUE(tool.waitForFinished(30000)) << "pdftotext (poppler-utils) is needed";
    const std::string text = tool.readAllStandardOutput().toStdString();
    std::vector<std::string> pages;
    // The tool ends a page with a form feed, so each piece up to one is a page. The loop condition
    // sets ff before the body uses it, and the start moves one past the feed so that the feed
    // belongs to no page.
    for (std::size_t from = 0, ff; (ff = text.find('\f', from)) != std::string::npos; from = ff + 1)
        pages.push_back(text.substr(from, ff - from));
    ASSERT_GT(pages.size(), 2u);
    for (std::size_t q = 0; q < pages.size(); ++q) {
        // Pages of one row group are numbered 1.1, 1.2 and so on across the columns, while q
        // counts from 0.
        EXPECT_NE(pages[q].find("Page 1." + std::to_string(q + 1)), std::string::npos) << q;
        EXPECT_NE(pages[q].find("Wide"), std::string::npos) << q;
    }
    // The first and the last field on the first and the last page show that the column groups run
    // in order and none is cut off at the end.
    EXPECT_NE(pages[0].find("F1"), std::string::npos);
    EXPECT_NE(pages.back().find("F20"), std::string::npos);
    EXPECT_NE(pages.back().find("Velmo-PC"), std::string::npos);
}

// The python3 that every Debian has reads what velmo writes for scripts.
// Cells are given to it as hex of their code page 1252 bytes, which it
// decodes with its own codec.
const char* const kPythonCheck = R"(
import csv, io, json, sys
want = [[bytes.fromhex(h).decode('cp1252') for h in line.rstrip('\n').split(',')]
        for line in open(sys.argv[1])]
def same(what, got):
    print(what + (' ok' if got == want else ' differs: %r' % got))
with open(sys.argv[2], encoding='utf-8', newline='') as f:
    same('csv', list(csv.reader(f)))
with open(sys.argv[3], 'rb') as f:
    raw = f.read()
print('bom ok' if raw.startswith(b'\xef\xbb\xbf') else 'bom missing')
same('csv with bom', list(csv.reader(io.StringIO(raw.decode('utf-8-sig'), newline=''))))
with open(sys.argv[4], encoding='utf-8') as f:
    objects = [json.loads(line) for line in f]
same('json', [list(objects[0].keys())] + [list(o.values()) for o in objects])
print(json.dumps(json.loads(sys.stdin.read()), sort_keys=True))
)";

// Two digits a byte, high half first: E9 gives e and 9. Hex keeps commas, quotes and line breaks
// in a cell from being taken for the layout of the file that holds them.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Read as unsigned, since a plain char may be negative from 80 upwards and the shift would
    // then index before the digits.
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Every byte 0x20..0xFF that code page 1252 defines, in pieces, and cells
// with commas, tabs and line feeds. The separated text writes quotes bare
// and ends its lines at CR, as the editor does, so only JSON carries those
// back: they come when asked.
TRows CodePageRows(bool withQuotes, bool withCr) {
    // The fixed cells hold what separated text has to quote or escape, and an empty one. With both
    // flags false there are 9 cells in all, so three rows come out even.
    std::vector<std::string> cells = {"a,b", "tab\there", "lf\nonly", ""};
    if (withCr)
        cells.push_back("two\r\nlines\r");
    std::string piece;
    for (int b = 0x20; b <= 0xFF; ++b) {
        // The five values are the positions code page 1252 leaves undefined; no decoder could give
        // them back. That leaves 219 characters from 20 to FF, or 218 without the quote.
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D ||
            (b == '"' && !withQuotes))
            continue;
        piece.push_back(static_cast<char>(b));
        // Pieces of 50 keep each cell far below the limit of 199 characters, so no text is cut:
        // 219 characters make four full pieces and one of 19. FF is defined and so not skipped
        // above, which is why the last piece is sure to be stored.
        if (piece.size() == 50 || b == 0xFF) {
            cells.push_back(piece);
            piece.clear();
        }
    }
    if (withQuotes)
        cells.push_back("say \"hi\"");
    // The names test the encoding too: the last one begins with byte 80, the euro sign in code
    // page 1252.
    TRows rows = {{"Name", "Caf\xE9", "\x80uro"}};
    for (std::size_t i = 0; i < cells.size(); i += 3) {
        rows.emplace_back();
        // Fills three cells a row and pads the last row with x, so every row has as many cells as
        // there are names. With both flags true there are 11 cells: four rows, one x.
        for (std::size_t j = i; j < i + 3; ++j)
            rows.back().push_back(j < cells.size() ? cells[j] : "x");
    }
    return rows;
}

// An ASSERT in here ends this helper alone; the calling test goes on, and its run then fails for
// want of the file.
void WriteRows(const std::string& path, const TRows& rows) {
    TDocument doc = MakeDocument(rows);
    TFakeUserPort port;
    ASSERT_TRUE(SaveDatabase(doc, port, path)) << port.LastText();
}

// The rows as Python's checks read them: each cell's bytes in hex, comma
// between cells, a line per row.
std::string HexRows(const TRows& rows) {
    std::string hex;
    for (const auto& row : rows) {
        // The comma comes before every cell but the first. An empty cell leaves nothing between
        // two commas, so the row a,b and an empty cell reads 612c62, with the comma at its end.
        for (std::size_t c = 0; c < row.size(); ++c)
            hex += (c ? "," : "") + Hex(row[c]);
        hex += "\n";
    }
    return hex;
}

TEST_F(CliTest, PythonReadsTheUtf8AndJsonOutputs) {
    // No quotes, but with CR: Python reads a CR inside quoted cells correctly, so here the
    // stricter limit of the editor's own import does not apply.
    const TRows rows = CodePageRows(false, true);
    WriteRows(File("all.pdb"), rows);
    WriteFileBytes(File("want.hex"), HexRows(rows));
    WriteFileBytes(File("check.py"), kPythonCheck);
    // The first list has its type written out, because a loop over nested braces could not work
    // out the element type by itself. The two spellings utf-8 and UTF-8 must mean the same.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"export", File("all.pdb"), File("u.csv"), "--encoding", "utf-8"},
          {"export", File("all.pdb"), File("b.csv"), "--encoding", "UTF-8", "--bom"},
          {"export", File("all.pdb"), File("all.jsonl"), "--type", "json"}}) {
        const TRunResult r = Run(args);
        EXPECT_EQ(r.Exit, 0) << args[2] << r.Err;
        EXPECT_EQ(r.Out + r.Err, "") << args[2];
    }
    const TRunResult info = Run({"info", Books(), "--json"});
    EXPECT_EQ(info.Exit, 0) << info.Err;
    EXPECT_EQ(info.Err, "");
    // The JSON form is one object on one line, so a script can read it line by line.
    EXPECT_EQ(std::count(info.Out.begin(), info.Out.end(), '\n'), 1) << info.Out;

    QProcess python;
    python.start(QStringLiteral("python3"),
                 {Q(File("check.py")), Q(File("want.hex")), Q(File("u.csv")), Q(File("b.csv")),
                  Q(File("all.jsonl"))});
    // The script reads its standard input to the end for the last check. Closing the channel after
    // writing gives it that end; without it both sides would wait until the time limit.
    python.write(QByteArray::fromStdString(info.Out));
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(30000)) << "python3 is needed";
    EXPECT_EQ(python.readAllStandardError().toStdString(), "");
    // Python prints the object again with its keys sorted and other than ASCII characters escaped,
    // so the expected text depends neither on the order nor on the escaping the program chose.
    EXPECT_EQ(python.readAllStandardOutput().toStdString(),
              "csv ok\nbom ok\ncsv with bom ok\njson ok\n"
              "{\"date\": \"2024-05-06T07:08:09\", \"fields\": [{\"name\": \"Title\", \"width\": "
              "69}, {\"name\": \"Ann\\u00e9\", \"width\": 60}], \"name\": \"Books \\u00a7 1\", "
              "\"records\": 3}\n");
}

TEST_F(CliTest, Utf8AndJsonRoundTripsGiveTheTable) {
    const struct {
        const char* What;
        bool Quotes;
        std::vector<std::string> Export, Import;
    } cases[] = {
        // JSON carries every cell.
        {"utf-8",
         false,
         {"--encoding", "utf-8", "--type", "2"},
         {"--encoding", "utf-8", "--type", "2"}},
        {"utf-8 with mark", false, {"--encoding", "utf-8", "--bom"}, {"--encoding", "utf-8"}},
        {"json", true, {"--type", "json"}, {"--type", "json"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // One flag drives both: JSON is tested with quotes and CR, the separated text without
        // either.
        const TRows rows = CodePageRows(c.Quotes, c.Quotes);
        WriteRows(File("all.pdb"), rows);
        std::vector<std::string> out = {"export", File("all.pdb"), File("all.txt")};
        out.insert(out.end(), c.Export.begin(), c.Export.end());
        const TRunResult exported = Run(out);
        ASSERT_EQ(exported.Exit, 0) << exported.Err;
        std::vector<std::string> in = {"import", File("all.txt"), File("back.pdb")};
        in.insert(in.end(), c.Import.begin(), c.Import.end());
        const TRunResult imported = Run(in);
        ASSERT_EQ(imported.Exit, 0) << imported.Err;
        EXPECT_EQ(imported.Out + imported.Err, "");
        // The whole table is compared, names included, so an encoding fault in a heading is caught
        // like one in a cell.
        EXPECT_EQ(ReadTable(File("back.pdb")), rows);
    }
}

TEST_F(CliTest, ImportSaysHowManyCharactersBecameQuestionMarks) {
    // The town name in UTF-8 has four letters, of which the first and last do not exist in code
    // page 1252 while the second does. The euro sign does too, as byte 80, so two characters are
    // lost.
    WriteFileBytes(File("list.csv"), "Name,Town\r\n\xC5\x81\xC3\xB3\x64\xC5\xBA,\xE2\x82\xAC\r\n");
    WriteFileBytes(File("list.jsonl"),
                   "{\"Name\":\"\\u0141\\u00f3d\\u017a\",\"Town\":\"\xE2\x82\xAC\"}\n");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"import", File("list.csv"), File("a.pdb"), "--encoding",
                                   "utf-8"},
          {"import", File("list.jsonl"), File("b.pdb"), "--type", "json"}}) {
        const TRunResult r = Run(args);
        EXPECT_EQ(r.Exit, 0) << r.Err;
        EXPECT_EQ(r.Err,
                  Said(args[1], "2 characters that code page 1252 cannot hold became \"?\""));
        // The expected cell is written as two literals because a hex escape takes in every hex
        // digit that follows: F3 and the letter d would otherwise be read as one number.
        EXPECT_EQ(ReadTable(args[2]), (TRows{{"Name", "Town"},
                                             {"?\xF3"
                                              "d?",
                                              "\x80"}}));
    }
}

TEST_F(CliTest, InputThatIsNotUtf8OrJsonIsRefusedAndNothingWritten) {
    // The reason names the line: the lone byte FC stands in the third line of the first input. The
    // advice to use cp1252 comes where no type was given. In the last input comma and semicolon
    // both split each line in two, so neither can be preferred.
    const struct {
        std::string Input;
        std::vector<std::string> Options;
        std::string Reason;
    } cases[] = {
        {"Name,Town\r\nAnn,K\xC3\xB6ln\r\nBob,M\xFCnchen\r\n",
         {"--encoding", "utf-8", "--type", "1"},
         "not valid UTF-8 (line 3)"},
        {"Name,Town\r\nAnn,K\xC3\xB6ln\r\nBob,M\xFCnchen\r\n",
         {"--encoding", "utf-8"},
         "not valid UTF-8 (line 3); --encoding cp1252 reads it as code page 1252"},
        {"{\"Name\":\"Ann\"}\n{\"Name\":\"Bob\"\n", {"--type", "json"}, "not valid JSON (line 2)"},
        {"{\"Name\":\"Ann\"}\n{\"Name\":\"M\xFC\"}\n",
         {"--type", "json"},
         "not valid UTF-8 (line 2)"},
        {"{\"Name\":\"Ann\",\"Year\":[1922]}\n",
         {"--type", "json"},
         "a nested object or array, which no cell holds (line 1)"},
        {"a,b;c\nd,e;f\n",
         {},
         "cannot tell the separator (comma gives 2 fields a record, semicolon 2); give "
         "--separator"},
    };
    for (const auto& c : cases) {
        WriteFileBytes(File("in.txt"), c.Input);
        // Written anew before every case, so that each refusal is shown on its own to leave an
        // existing output alone.
        WriteFileBytes(File("out.pdb"), "former");
        std::vector<std::string> args = {"import", File("in.txt"), File("out.pdb")};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const TRunResult r = Run(args);
        EXPECT_EQ(r.Exit, 1) << c.Reason;
        EXPECT_EQ(r.Out, "");
        EXPECT_EQ(r.Err, "velmo: " + File("in.txt") + ": " + c.Reason + "\n");
        EXPECT_EQ(ReadFileBytes(File("in.txt")), c.Input);
        EXPECT_EQ(ReadFileBytes(File("out.pdb")), "former");
    }
}

// Palm Desktop with three users (Bob used last) in a stand-in registry.
class CliPalmTest : public CliTest {
protected:
    explicit CliPalmTest(bool hotSync = true)
        : Palm(Dir, {{1, "Ann", "AnnF"}, {2, "J\xFCrgen", "JuergenF"}, {7, "Bob", "BobF"}}, "Bob",
               hotSync) {
        // Replaces the path of a file that does not exist, set by the base class, so the program
        // now finds the users.
        Env.insert("VELMO_REGISTRY", Q(Palm.RegistryPath));
    }
    TPalmDesktop Palm;
};

TEST_F(CliPalmTest, UsersListsEveryUserAndTheLastUsed) {
    // The number in front is the position, which --user takes; the id is a separate value. The
    // second name is stored in code page 1252 and printed in UTF-8.
    const std::string want = "0: Ann | id 1 | folder AnnF\n"
                             "1: J\u00FCrgen | id 2 | folder JuergenF\n"
                             "2: Bob | id 7 | folder BobF (last used)\n";
    const TRunResult r = Run({"users"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out, want);

    // The default place of the stand-in registry is in the configuration folder.
    fs::create_directories(File("config/Velmo-PC"));
    fs::copy_file(Palm.RegistryPath, File("config/Velmo-PC/registry.reg"));
    Env.remove("VELMO_REGISTRY");
    EXPECT_EQ(Run({"users"}).Out, want);
}

TEST_F(CliTest, UsersWithoutPalmDesktopIsRefused) {
    const TRunResult r = Run({"users"});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "velmo: The PalmPilot Desktop software is not correctly installed; "
                     "Nevertheless you can use Velmo-PC without problems.\n");

    // The books file is a good one, so the refusal comes from the absent desktop software. Its
    // message must begin with the very line that users gives, line feed included.
    const TRunResult install = Run({"install", Books()});
    EXPECT_EQ(install.Exit, 1);
    EXPECT_EQ(install.Err.rfind(r.Err, 0), 0u) << install.Err;
    EXPECT_NE(install.Err.find("velmo: "), std::string::npos) << install.Err;
}

TEST_F(CliPalmTest, InstallCopiesForTheLastUsedOrTheChosenUser) {
    const std::string books = Books();
    const std::string before = ReadFileBytes(books);
    // With no user named, the one used last is taken: position 2, id 7, folder BobF.
    const TRunResult r = Run({"install", books});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, Said(books, "The Database is ready for Hotsync."));
    EXPECT_EQ(ReadTable(Palm.InstallFolder("BobF") + "/books.pdb"), ReadTable(books));
    // The flag for the next synchronisation is named after the user's id, hence Install7; a copy
    // without it would lie in the folder unnoticed.
    EXPECT_NE(Palm.RegistryText().find("\"Install7\"=dword:00000001\n"), std::string::npos);
    // "Backup Database at Hotsync" is off: the database's own file stays.
    EXPECT_EQ(ReadFileBytes(books), before);
    EXPECT_FALSE(fs::exists(File("books.pd_")));

    // Position 1 is the user with id 2, so the flag is Install2 and the folder JuergenF.
    const TRunResult second = Run({"install", books, "--user", "1"});
    EXPECT_EQ(second.Exit, 0) << second.Err;
    EXPECT_TRUE(fs::exists(Palm.InstallFolder("JuergenF") + "/books.pdb"));
    EXPECT_NE(Palm.RegistryText().find("\"Install2\"=dword:00000001\n"), std::string::npos);
}

TEST_F(CliPalmTest, InstallRefusals) {
    const std::string books = Books();
    // Positions run from 0 to 2, so these are the first number past the end and one before the
    // start. Both are well formed, hence code 1 and not 2.
    for (const char* user : {"3", "-1"}) {
        const TRunResult r = Run({"install", books, "--user", user});
        EXPECT_EQ(r.Exit, 1) << user;
        EXPECT_EQ(r.Err.rfind("velmo: ", 0), 0u) << user << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << user << r.Err;
    }
    const TRunResult notDb = Run({"install", File("none.pdb")});
    EXPECT_EQ(notDb.Exit, 1);
    EXPECT_EQ(notDb.Err, Said(File("none.pdb"), "cannot open: No such file or directory"));
    for (const char* folder : {"AnnF", "JuergenF", "BobF"})
        EXPECT_FALSE(fs::exists(Palm.InstallFolder(folder) + "/books.pdb")) << folder;
    // No flag was set by any of the refused calls, so neither half of an install, copy or flag,
    // happened.
    EXPECT_EQ(Palm.RegistryText().find("dword:00000001"), std::string::npos);
}

class CliNoHotSyncTest : public CliPalmTest {
protected:
    CliNoHotSyncTest() : CliPalmTest(false) {}
};

TEST_F(CliNoHotSyncTest, InstallWithoutHotSyncManagerSaysSo) {
    // The users can be read here, yet the install ends with code 1 and one message, and leaves no
    // copy behind.
    const TRunResult r = Run({"install", Books()});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Err.rfind("velmo: ", 0), 0u) << r.Err;
    EXPECT_FALSE(fs::exists(Palm.InstallFolder("BobF") + "/books.pdb"));
}

// The handheld's last HotSync backup of the database (any file name) is
// newer than the file installed: refused, unless --force; an older one
// changes nothing.
TEST_F(CliPalmTest, InstallOverANewerBackupIsRefusedUnlessForced) {
    const std::string books = Books();
    const std::string copy = Palm.InstallFolder("BobF") + "/books.pdb";
    // The backup folder belongs to one user. It gets a file that is no database, which the search
    // has to pass over, and a newer copy whose file name differs from books.pdb: it is matched by
    // the database name inside.
    fs::create_directories(Palm.DesktopPath + "/BobF/Backup");
    WriteFileBytes(Palm.DesktopPath + "/BobF/Backup/Other_Name.PDB", "not a database");
    WriteBooks(Palm.DesktopPath + "/BobF/Backup/Books_1.PDB", &LaterNow);

    TRunResult r = Run({"install", books});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Err, Said(books, "The handheld's copy of Books \u00A7 1 was changed on 2025-02-03 "
                                 "04:05:06 (its last HotSync backup), after the copy you are "
                                 "installing (2024-05-06 07:08:09). Installing replaces those "
                                 "changes at the next HotSync. Install anyway? (--force installs "
                                 "anyway)"));
    // Refused means that neither the copy nor the flag exists; one without the other would make
    // the next synchronisation do something half.
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(Palm.RegistryText().find("\"Install7\""), std::string::npos);
    // Another user's backup is no concern of this one's.
    EXPECT_EQ(Run({"install", books, "--user", "0"}).Exit, 0);

    r = Run({"install", books, "--force"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(ReadTable(copy), ReadTable(books));

    // The copy made by force is removed first, so that finding it again at the end proves the
    // third install and not the second.
    fs::remove(copy);
    // Replaces the newer backup under the same name by one of 2023, older than the books file of
    // 2024, and the install needs no --force any more.
    WriteBooks(Palm.DesktopPath + "/BobF/Backup/Books_1.PDB", &EarlierNow);
    r = Run({"install", books});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_TRUE(fs::exists(copy));
}

// Palm Desktop under Wine: the prefix ~/.wine made by the test, its keys
// set with `wine reg add`, users.dat in C:\Program Files\Palm.
class CliRealWineTest : public CliTest {
protected:
    // A skip in SetUp also keeps the test body from running, so the tests may use Prefix without
    // checking it for null.
    void SetUp() override {
        if (const std::string why = TWineTestPrefix::Unavailable(); !why.empty())
            GTEST_SKIP() << why;
        Env.remove("VELMO_REGISTRY"); // the stand-in's usual place, where there is none
        // Run gives the program home as its HOME, so this prefix is the ~/.wine it looks for.
        Prefix = std::make_unique<TWineTestPrefix>(File("home/.wine"));
    }
    // Palm Desktop's keys at path, its users in folder.
    void SetUpPalm(const TWineTestPrefix& prefix, const std::string& path,
                   const std::string& folder) {
        ASSERT_TRUE(prefix.AddString(kRoot + "Core", "Path", path));
        ASSERT_TRUE(prefix.AddString(kRoot + "Preferences", "LastUserName", "Bob"));
        ASSERT_TRUE(prefix.AddString(kRoot + "HotSync Manager", "Other", "left alone"));
        WritePalmFolder(folder, {{1, "Ann", "AnnF"}, {7, "Bob", "BobF"}});
        // Written to user.reg, which velmo reads without Wine.
        prefix.EndServer();
    }
    // The same folder as C:\Program Files\Palm, found through the prefix's drive C.
    std::string Palm() const { return Prefix->DriveC + "/Program Files/Palm"; }

    const std::string kRoot = "Software\\Palm Computing\\Pilot Desktop\\";
    const std::string kUsers =
        "0: Ann | id 1 | folder AnnF\n1: Bob | id 7 | folder BobF (last used)\n";
    // Made in SetUp and not as a plain member, because without Wine there is nothing to make. It
    // is destroyed before the folder of the base class that holds its files.
    std::unique_ptr<TWineTestPrefix> Prefix;
};

TEST_F(CliRealWineTest, UsersAndInstallReachPalmDesktopInThePrefix) {
    SetUpPalm(*Prefix, "C:\\Program Files\\Palm", Palm());
    TRunResult r = Run({"users"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out, kUsers);
    // --verbose puts the source of the settings and the folder, in both spellings, in front of the
    // same list of users.
    r = Run({"users", "--verbose"});
    EXPECT_EQ(r.Out, "settings: Wine prefix " + Prefix->Path + "\nfolder: " + Palm() +
                         " (C:\\Program Files\\Palm)\n" + kUsers);

    const std::string books = Books();
    r = Run({"install", books});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(ReadTable(Palm() + "/BobF/Install/books.pdb"), ReadTable(books));
    // Read back through Wine, which shows that the value is where Windows programs in this prefix
    // would find it.
    EXPECT_EQ(Prefix->QueryDword(kRoot + "HotSync Manager", "Install7"), 1u);
}

// "Path" on another drive, its names in another letter case than on disk.
TEST_F(CliRealWineTest, APalmFolderOnAnotherDrive) {
    fs::create_directories(File("disk"));
    // The target is relative to the folder of the link: from home/.wine/dosdevices three steps up
    // lead to the test's folder, and disk lies there.
    fs::create_directory_symlink("../../../disk", Prefix->Path + "/dosdevices/d:");
    // The registry says PALM and the disk Palm. Windows names ignore the case, so the program has
    // to find the folder by comparing without it.
    SetUpPalm(*Prefix, "d:\\PALM", File("disk/Palm"));
    const TRunResult r = Run({"install", Books(), "--user", "0"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_TRUE(fs::exists(File("disk/Palm/AnnF/Install/books.pdb")));
    EXPECT_EQ(Prefix->QueryDword(kRoot + "HotSync Manager", "Install1"), 1u);
}

// ~/.wine holds no Palm Desktop keys: passed over for a prefix of
// winetricks' that does; the stand-in file, where there is one, wins.
TEST_F(CliRealWineTest, APrefixWithoutTheKeysIsPassedOverAndTheStandInWins) {
    // SetUp made the prefix but no keys in it. The report on standard output tells which prefix
    // was looked at and why it was not used, while the usual message stays on standard error.
    TRunResult r = Run({"users", "--verbose"});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_NE(
        r.Out.find("passed over: " + Prefix->Path + ": no Palm Desktop settings in its user.reg\n"),
        std::string::npos)
        << r.Out;
    EXPECT_EQ(r.Err, "velmo: The PalmPilot Desktop software is not correctly installed; "
                     "Nevertheless you can use Velmo-PC without problems.\n");

    TWineTestPrefix tricks(File("home/.local/share/wineprefixes/palm"));
    SetUpPalm(tricks, "C:\\Program Files\\Palm", tricks.DriveC + "/Program Files/Palm");
    r = Run({"users", "--verbose"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    // The prefix that was used comes first and the one passed over after it.
    EXPECT_EQ(r.Out.rfind("settings: Wine prefix " + tricks.Path + "\npassed over: ", 0), 0u)
        << r.Out;
    EXPECT_NE(r.Out.find(kUsers), std::string::npos) << r.Out;

    TTempDir other;
    TPalmDesktop standIn(other, {{5, "Cy", "CyF"}}, "Cy");
    fs::create_directories(File("config/Velmo-PC"));
    fs::copy_file(standIn.RegistryPath, File("config/Velmo-PC/registry.reg"));
    EXPECT_EQ(Run({"users"}).Out, "0: Cy | id 5 | folder CyF (last used)\n");
}

// Without a wine command, user.reg itself takes the value, unless a Wine
// server holds the prefix (it would write its own copy back over it).
TEST_F(CliRealWineTest, WithoutWineTheValueGoesIntoUserRegWhileNoServerHoldsIt) {
    SetUpPalm(*Prefix, "C:\\Program Files\\Palm", Palm());
    Env.insert("VELMO_WINE", "");
    const std::string books = Books();
    const std::string copy = Palm() + "/BobF/Install/books.pdb";
    // While the server runs it holds the registry in memory, so a change made to user.reg now
    // would be lost when it writes its copy back.
    Prefix->StartServer();
    TRunResult r = Run({"install", books});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Err, Said(books, "The HotSync Manager settings could not be written: Wine is "
                                 "running in " +
                                     Prefix->Path +
                                     " and there is no wine command to change its settings "
                                     "while it runs; close HotSync Manager and Palm Desktop "
                                     "there and install again"));
    // The settings could not be written, so the database must not stay in the folder either.
    EXPECT_FALSE(fs::exists(copy));

    // Ending the server is what the message asks for; the same command then succeeds with nothing
    // else changed.
    Prefix->EndServer();
    r = Run({"install", books});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(Prefix->QueryDword(kRoot + "HotSync Manager", "Install7"), 1u);
}

} // namespace

namespace {

// Standard input and output through real pipes, a process substitution and
// a named pipe give what the same bytes in a regular file give.
TEST_F(CliTest, StandardStreamsAndPipesActAsRegularFiles) {
    Books();
    WriteFileBytes(File("in.csv"), "Name,Year\r\nUlysses,1922\r\n\"Caf\xE9, the\",900\r\n");
    // The results through ordinary files come first: they are the measure for every pipe below.
    ASSERT_EQ(Run({"import", "in.csv", "regular.pdb"}).Exit, 0);
    ASSERT_EQ(Run({"export", "books.pdb", "regular.csv"}).Exit, 0);
    const TRunResult info = Run({"info", "books.pdb"});
    const TRows imported = ReadTable(File("regular.pdb"));
    // Standard output by a name, through a link of our own: a writer that
    // went wrong would replace the link, not a file of the system.
    fs::create_symlink("/proc/self/fd/1", File("stdout.link"));
    const std::string exported = ReadFileBytes(File("regular.csv"));

    // Made and Written are null where a script leaves no such file. The writer to longer.csv
    // starts with 20000 blanks in it, and <> does not empty the file on opening, so equal bytes
    // prove that the rest was cut off.
    const struct {
        const char* Script;
        std::string Out;     // the standard output expected
        const char* Made;    // a database the script made, read as the regular import's
        const char* Written; // a file the script wrote, as the regular export's
    } cases[] = {
        {"cat in.csv | $VELMO import - piped.pdb", "", "piped.pdb", nullptr},
        {"$VELMO import <(cat in.csv) substituted.pdb", "", "substituted.pdb", nullptr},
        {"mkfifo fifo.csv && { cat in.csv > fifo.csv & } && timeout 20 $VELMO import fifo.csv "
         "named.pdb",
         "", "named.pdb", nullptr},
        {"$VELMO export books.pdb - | cat", exported, nullptr, nullptr},
        {"$VELMO export books.pdb stdout.link > stdout.csv", "", nullptr, "stdout.csv"},
        // Opened for writing without truncation: what was longer goes all the same.
        {"printf '%20000s' '' > longer.csv && $VELMO export books.pdb stdout.link 1<> longer.csv",
         "", nullptr, "longer.csv"},
        {"cat books.pdb | $VELMO export - - > both.csv", "", nullptr, "both.csv"},
        {"cat books.pdb | $VELMO info -", info.Out, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Script);
        const TRunResult r = Shell(c.Script);
        EXPECT_EQ(r.Exit, 0) << r.Err;
        EXPECT_EQ(r.Err, "");
        EXPECT_EQ(r.Out, c.Out);
        if (c.Made) {
            EXPECT_EQ(ReadTable(File(c.Made)), imported);
        }
        if (c.Written) {
            EXPECT_EQ(ReadFileBytes(File(c.Written)), exported);
        }
    }
    // The link and the named pipe must still be what they were; replacing them by a regular file
    // would give the right bytes in the wrong place.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(File("stdout.link"))));
    EXPECT_TRUE(fs::is_fifo(File("fifo.csv")));
}

// A failed write to standard output is a failure with one line; a reader
// that stops reading ends velmo by SIGPIPE, as any other tool.
TEST_F(CliTest, FailedStandardOutputExitsWithOne) {
    Books();
    const char* const kFull = "velmo: cannot write to standard output: No space left on device\n";
    struct TCase {
        const char* Script;
        int Exit;
        std::string Err;
    };
    // The reader true exits at once. The script echoes the writer's own status to standard error
    // and ends with 0 itself, so this case is judged by the echoed number.
    std::vector<TCase> cases = {
        {"$VELMO export books.pdb - | true; echo ${PIPESTATUS[0]} >&2", 0, ""},
    };
    // A full device of our own.
    std::string why;
    // Needs the right to make a device node. Where that is refused, why is filled, the full-device
    // cases are left out and the pipe case still runs.
    if (MakeDeviceNode(File("full"), TDevice::Full, why)) {
        cases.insert(cases.end(),
                     {{"$VELMO info books.pdb > full", 1, kFull},
                      {"$VELMO --help > full", 1, kFull},
                      {"$VELMO export books.pdb - > full", 1,
                       "velmo: -: cannot write: No space left on device\n"},
                      {"$VELMO save books.pdb - > full", 1,
                       "velmo: -: cannot write: No space left on device\n"},
                      {"$VELMO print books.pdb - > full", 1,
                       "velmo: books.pdb: Printing to - failed: No space left on device.\n"}});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Script);
        const TRunResult r = Shell(c.Script);
        EXPECT_EQ(r.Exit, c.Exit);
        if (c.Exit == 1) {
            EXPECT_EQ(r.Err, c.Err);
        } else { // done, or ended by SIGPIPE (128 + 13) when the reader went first
            // Both are right, as it depends on who is faster: a small export may be in the pipe
            // before the reader has gone.
            EXPECT_TRUE(r.Err == "0\n" || r.Err == "141\n") << r.Err;
        }
    }
    // Placed after the loop, so the remaining case has been checked before the test is marked as
    // skipped.
    if (!why.empty())
        GTEST_SKIP() << "a full device left out: " << why;
    EXPECT_TRUE(fs::is_character_file(File("full")));
}

TEST_F(CliTest, ImportOntoItsOwnInputIsRefusedBeforeWriting) {
    // The long cell would be cut to 199 characters by an import, so an overwritten input could not
    // be mistaken for the old one.
    const std::string text = "a,b\r\n" + std::string(300, 'x') + ",2\r\n";
    WriteFileBytes(File("data.csv"), text);
    fs::create_symlink("data.csv", File("link.pdb"));
    // Three spellings of one file, the last through a link with another extension, so comparing
    // the names as text would not find them out.
    for (const char* out : {"data.csv", "./data.csv", "link.pdb"}) {
        SCOPED_TRACE(out);
        const TRunResult r = Run({"import", "data.csv", out});
        EXPECT_EQ(r.Exit, 1);
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
        EXPECT_EQ(ReadFileBytes(File("data.csv")), text);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(File("link.pdb"))));
    }
}

// Names are bytes: one from an old Latin-1 backup is read and written as it
// is.
TEST_F(CliTest, NamesThatAreNoUtf8AreReadAndWritten) {
    // Octal 351 is the byte E9, no valid UTF-8 by itself. The script takes the name through
    // import, save and export, and the database name made from it shows a question mark for that
    // byte.
    const TRunResult r = Shell("n=$(printf 'caf\\351')\n"
                               "printf 'a,b\\r\\n1,2\\r\\n' > \"$n.csv\"\n"
                               "$VELMO import \"$n.csv\" \"$n.pdb\" && $VELMO save \"$n.pdb\" "
                               "\"$n 2.pdb\" && $VELMO export \"$n 2.pdb\" \"$n.txt\" && "
                               "$VELMO info \"$n.pdb\" | sed -n 1p && cat \"$n.txt\"");
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out, "name: caf?\n\"a\",\"b\"\r\n\"1\",\"2\"\r\n");
    // The names are collected as raw bytes from the folder, so a file written under a converted
    // name would be missed here. The set may hold other entries.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(Dir.Path()))
        names.insert(e.path().filename().string());
    for (const char* name : {"caf\xE9.csv", "caf\xE9.pdb", "caf\xE9 2.pdb", "caf\xE9.txt"})
        EXPECT_EQ(names.count(name), 1u) << name;
}

} // namespace

namespace {

// 20000 record-list entries that all name one labels record with an 8 MiB
// field name: reading costs what the file's size costs, so velmo is done
// long before the time limit and within a memory limit.
TEST_F(CliTest, HugeLabelsRecordNamedThousandsOfTimesIsReadOnce) {
    dbtest::TFileParts parts;
    // The name has 8 << 20 bytes, 8 MiB. Copied once for each of the 20000 entries it would need
    // about 156 GiB, far beyond the limits below.
    parts.Records = {{1, dbtest::Indexed({std::string(8 << 20, 'n'), "Age"})},
                     {2, dbtest::Indexed({"Ann", "31"})}};
    for (int k = 0; k < 20000; ++k)
        parts.ExtraEntries.push_back({0, 1});
    WriteFileBytes(File("huge.pdb"), parts.Build());
#if defined(__SANITIZE_ADDRESS__)
    const char* const limit = ""; // the sanitizer reserves far more address space
#else
    // The unit is KiB, so this allows 1 GiB of address space.
    const char* const limit = "ulimit -v 1048576; ";
#endif
    const TRunResult r =
        Shell(std::string(limit) + "timeout 120 $VELMO info huge.pdb | tail -c 31");
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out, "n | 10 px\nfield 2: Age | 10 px\n"); // no widths in the file
}

} // namespace

namespace {

// Standard text, checked against Python's csv module both ways: Python reads
// every export and writes files in its dialects that velmo imports.
const char* const kPythonCsv = R"(
import csv, io, json, sys
want = [[bytes.fromhex(h).decode('cp1252') for h in line.rstrip('\n').split(',')]
        for line in open(sys.argv[1])]
folder = sys.argv[2]
def read(name, encoding='utf-8', **dialect):
    with open(folder + '/' + name, encoding=encoding, newline='') as f:
        return list(csv.reader(f, **dialect))
checks = [
    ('csv', read('e.csv'), want),
    ('csv crlf', read('crlf.csv'), want),
    ('tsv', read('e.tsv', delimiter='\t'), want),
    ('bom', read('bom.csv', 'utf-8-sig'), want),
    ('cp1252', read('ansi.csv', 'cp1252'), want),
    ('no header, fields', read('some.csv'), [[r[2], r[0]] for r in want[1:]]),
]
for what, got, expected in checks:
    print(what + (' ok' if got == expected else ' differs: %r' % got[:3]))
for name, dialect in [('p-excel.csv', 'excel'), ('p-tab.tsv', 'excel-tab'), ('p-unix.csv', 'unix')]:
    with open(folder + '/' + name, 'w', encoding='utf-8', newline='') as f:
        csv.writer(f, dialect=dialect).writerows(want)
with open(folder + '/p-all.csv', 'w', encoding='utf-8', newline='') as f:
    csv.writer(f, quoting=csv.QUOTE_ALL, lineterminator='\r').writerows(want)
with open(folder + '/p-semi.csv', 'w', encoding='utf-8-sig', newline='') as f:
    csv.writer(f, delimiter=';').writerows(want)
with open(folder + '/p-utf16.csv', 'w', encoding='utf-16', newline='') as f:
    csv.writer(f).writerows(want)
with open(folder + '/p-utf16be.tsv', 'wb') as f:
    f.write(b'\xfe\xff')
    text = io.StringIO(newline='')
    csv.writer(text, dialect='excel-tab').writerows(want)
    f.write(text.getvalue().encode('utf-16-be'))
with open(folder + '/p-1252.csv', 'w', encoding='cp1252', newline='') as f:
    csv.writer(f, delimiter=';', lineterminator='\n').writerows(want)
with open(folder + '/p-pipe.csv', 'w', encoding='utf-8', newline='') as f:
    csv.writer(f, delimiter='|').writerows(want)
with open(folder + '/p.jsonl', 'w', encoding='utf-8') as f:
    for r in want[1:]:
        f.write(json.dumps(dict(zip(want[0], r))) + '\n')
)";

TEST_F(CliTest, PythonsCsvReadsEveryExportAndWritesWhatImportReads) {
    // Every byte 0x20..0xFF that code page 1252 defines, quotes, separators
    // and line breaks inside cells.
    const TRows rows = CodePageRows(true, true);
    WriteRows(File("all.pdb"), rows);
    WriteFileBytes(File("want.hex"), HexRows(rows));
    WriteFileBytes(File("check.py"), kPythonCsv);
    const std::string all = File("all.pdb");
    // Both ways of giving a value, --type csv and --type=csv, occur on purpose. The last export
    // picks the third field by name, in UTF-8, and the first by number, in that order and without
    // the header, as the script expects.
    for (const std::vector<std::string>& args : {
             std::vector<std::string>{"export", all, File("e.csv"), "--type", "csv"},
             {"export", all, File("crlf.csv"), "--type=csv", "--eol", "crlf"},
             {"export", all, File("e.tsv"), "--type", "tsv"},
             {"export", all, File("bom.csv"), "--type", "csv", "--bom"},
             {"export", all, File("ansi.csv"), "--type", "csv", "--encoding", "cp1252"},
             {"export", all, File("some.csv"), "--type", "csv", "--no-header", "--fields",
              "\xE2\x82\xACuro,1"},
         }) {
        const TRunResult r = Run(args);
        EXPECT_EQ(r.Exit, 0) << args[2] << r.Err;
        EXPECT_EQ(r.Out + r.Err, "") << args[2];
    }
    EXPECT_FALSE(fs::exists(File("e.cs_"))); // no backup beside standard text

    QProcess python;
    // Has to run before the imports below: besides checking the exports it writes the files that
    // begin with p, in Python's own dialects.
    python.start(QStringLiteral("python3"),
                 {Q(File("check.py")), Q(File("want.hex")), Q(Dir.Path().string())});
    ASSERT_TRUE(python.waitForFinished(30000)) << "python3 is needed";
    EXPECT_EQ(python.readAllStandardError().toStdString(), "");
    EXPECT_EQ(python.readAllStandardOutput().toStdString(),
              "csv ok\ncsv crlf ok\ntsv ok\nbom ok\ncp1252 ok\nno header, fields ok\n");

    // The first part names the format, the second gives the same kinds of file with no option, so
    // separator, quoting, line ends and encoding have to be found from the bytes.
    const struct {
        const char* File;
        std::vector<std::string> Options;
    } imports[] = {
        {"p-excel.csv", {"--type", "csv"}},
        {"p-tab.tsv", {"--type", "tsv"}},
        {"p-unix.csv", {"--type=csv"}},
        {"p-all.csv", {"--type", "csv", "--encoding=utf8"}},
        {"p-semi.csv", {"--type", "csv", "--separator", ";"}},
        {"e.csv", {"--type", "csv"}},
        {"ansi.csv", {"--type", "csv", "--encoding", "cp1252"}},
        // With no type, each as its bytes say.
        {"p-excel.csv", {}},
        {"p-tab.tsv", {}},
        {"p-unix.csv", {}},
        {"p-all.csv", {}},
        {"p-semi.csv", {}},
        {"p-utf16.csv", {}},
        {"p-utf16be.tsv", {}},
        {"p-1252.csv", {}},
        {"p-pipe.csv", {}},
        {"p.jsonl", {}},
        {"e.csv", {}},
        {"e.tsv", {}},
        {"bom.csv", {}},
        {"ansi.csv", {}},
    };
    for (const auto& c : imports) {
        SCOPED_TRACE(c.File);
        std::vector<std::string> args = {"import", File(c.File), File("back.pdb")};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const TRunResult r = Run(args);
        ASSERT_EQ(r.Exit, 0) << r.Err;
        EXPECT_EQ(r.Out + r.Err, "");
        // Every file came from the same rows, so one table is the answer to them all, whatever the
        // dialect.
        EXPECT_EQ(ReadTable(File("back.pdb")), rows);
    }
}

TEST_F(CliTest, WhatDoesNotFitIsSaidOrWithStrictRefused) {
    // Of 5127 records 5000 fit, so 127 are left out; record 9 has a text of 250 characters and is
    // the one that is cut.
    std::string text = "a,b\n";
    for (int r = 1; r <= 5127; ++r)
        text += std::to_string(r) + "," + std::string(r == 9 ? 250 : 1, 'x') + "\n";
    WriteFileBytes(File("big.csv"), text);
    const TRunResult r = Run({"import", File("big.csv"), File("big.pdb"), "--type", "csv"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    // Two separate lines when the import goes ahead; with --strict below the same two facts are
    // joined by a semicolon into one refusal.
    EXPECT_EQ(r.Err, Said(File("big.csv"), "127 records after the 5000th left out") +
                         Said(File("big.csv"), "1 text cut to 199 characters"));
    // 5000 records and the row of field names.
    EXPECT_EQ(ReadTable(File("big.pdb")).size(), 5001u);

    WriteFileBytes(File("out.pdb"), "former");
    const TRunResult strict =
        Run({"import", File("big.csv"), File("out.pdb"), "--type", "csv", "--strict"});
    EXPECT_EQ(strict.Exit, 1);
    EXPECT_EQ(strict.Err, Said(File("big.csv"), "127 records after the 5000th left out; 1 text "
                                                "cut to 199 characters (--strict); nothing was "
                                                "written"));
    EXPECT_EQ(ReadFileBytes(File("out.pdb")), "former");
}

// The Unix ways: pipes both ends, LF line ends, comments, a name of one's
// choosing.
TEST_F(CliTest, StandardTextInPipelines) {
    WriteFileBytes(File("passwd"), "# users\nroot:x:0:0:root:/root:/bin/bash\n"
                                   "ann:x:1000:1000:Ann,,,:/home/ann:/bin/bash\n");
    // The first script has no header line, so the names Field 5 and Field 7 are made up by the
    // import. The second leaves p.pdb behind, which the check after the loop uses, and its name
    // passwd comes from the input file.
    const struct {
        const char* Script;
        std::string Out;
    } cases[] = {
        // sed reads to the end where head would stop: info is never cut off by SIGPIPE.
        {"$VELMO import passwd - --type csv --separator : --no-header --comment '#' --name Users "
         "| $VELMO export - - --type tsv | cut -f 5,7",
         "Field 5\tField 7\nroot\t/bin/bash\nAnn,,,\t/bin/bash\n"},
        {"$VELMO import passwd p.pdb --type=csv --separator=: --no-header --comment=# && "
         "$VELMO save p.pdb - | $VELMO info - | sed -n 1,3p",
         "name: passwd\ndate: DATE\nfields: 7\n"},
        {"$VELMO import passwd - --type csv --separator : --no-header --comment '#' --name Users "
         "| $VELMO info - | sed -n 1p",
         "name: Users\n"},
        {"printf 'a\\tb\\n1\\t2\\n' | $VELMO import - - --type 3 | $VELMO export - - --type "
         "csv --fields b",
         "b\n2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Script);
        TRunResult r = Shell(c.Script);
        EXPECT_EQ(r.Exit, 0) << r.Err;
        EXPECT_EQ(r.Err, "");
        // The program stamps an import with the real time, so the date is replaced before
        // comparing: from 6 characters after its start, the length of the label, up to the line
        // feed. Outputs without a date stay as they are.
        const std::size_t date = r.Out.find("date: ");
        if (date != std::string::npos)
            r.Out.replace(date + 6, r.Out.find('\n', date) - date - 6, "DATE");
        EXPECT_EQ(r.Out, c.Out);
    }
    const TRunResult noField =
        Run({"export", File("p.pdb"), File("x.csv"), "--type", "csv", "--fields", "1,Nope"});
    EXPECT_EQ(noField.Exit, 1);
    EXPECT_EQ(noField.Err,
              Said(File("p.pdb"), "there is no field 'Nope' (the table has 7 fields)"));
    EXPECT_FALSE(fs::exists(File("x.csv")));
}

// No name from a file can drive the terminal or make a line of its own.
TEST_F(CliTest, ControlCharactersInNamesAreShownAsEscapes) {
    // A line feed in one field name, a tab and an escape sequence in the other. The cells below
    // them are harmless, since info prints the names.
    WriteRows(File("c.pdb"), {{"a\nb", "t\tx\x1B[2J"}, {"1", "2"}});
    TDocument doc;
    TFakeUserPort port;
    TFakeMainHooks hooks;
    ASSERT_TRUE(OpenDatabase(doc, port, hooks, File("c.pdb")));
    // ESC ] 0 ; up to BEL is the sequence that sets a window title on many terminals. The bytes 9D
    // and 7F follow to show that control codes outside 00 to 1F are covered too.
    doc.SetDatabaseName("x\x1B]0;owned\x07\x9D\x7F");
    ASSERT_TRUE(SaveDatabase(doc, port, File("c.pdb")));
    const TRunResult info = Run({"info", File("c.pdb")});
    EXPECT_EQ(info.Exit, 0) << info.Err;
    // The control bytes come out as visible text, \x1b for one byte, so the name stays on its
    // line.
    EXPECT_EQ(info.Out.substr(0, info.Out.find('\n')), "name: x\\x1b]0;owned\\x07\\x9d\\x7f");
    EXPECT_NE(info.Out.find("field 1: a\\nb | "), std::string::npos) << info.Out;
    EXPECT_NE(info.Out.find("field 2: t\\tx\\x1b[2J | "), std::string::npos) << info.Out;
    const TRunResult json = Run({"info", File("c.pdb"), "--json"});
    // DEL and the C1 controls as escapes too.
    EXPECT_NE(json.Out.find("\"name\":\"x\\u001b]0;owned\\u0007\\u009d\\u007f\""),
              std::string::npos)
        << json.Out;
    EXPECT_NE(json.Out.find("\"a\\nb\""), std::string::npos) << json.Out;

    // A file name with a line break in a message.
    const TRunResult r = Shell("$VELMO info $'new\\nvelmo: fine.pdb'");
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Err, "velmo: new\\nvelmo: fine.pdb: cannot open: No such file or directory\n");
    // Bytes of a name that are no UTF-8 are shown escaped.
    const TRunResult latin = Shell("$VELMO info $'caf\\351.pdb'");
    EXPECT_EQ(latin.Err, "velmo: caf\\xe9.pdb: cannot open: No such file or directory\n");
}

} // namespace

// A database of the given rows (row 0 the names), saved at a fixed time.
void SaveRowsAt(const std::string& path, const TRows& rows, const std::string& name = "T") {
    TDocument doc = MakeDocument(rows);
    // Starts at 1, past the record numbers; the fixed width gives the 60 px that the info test
    // expects.
    for (int c = 1; c < doc.Table.ColCount(); ++c)
        doc.Table.SetColWidth(c, 60);
    doc.SetDatabaseName(name);
    SetClockForTesting(&FixedNow);
    TFakeUserPort port;
    const bool saved = SaveDatabase(doc, port, path);
    // As in WriteBooks, the clock is given back before the assertion can leave the function.
    SetClockForTesting(nullptr);
    ASSERT_TRUE(saved) << port.LastText();
}

TEST_F(CliTest, DiffSaysWhatChangedAndExitsAsDiffDoes) {
    // Against this base b.pdb has a new first record and one changed age, so record 2 here is
    // record 3 there.
    const TRows base = {{"Name", "Age"}, {"Ann", "31"}, {"Bob", "40"}, {"Cyd", "22"}};
    SaveRowsAt(File("a.pdb"), base);
    SaveRowsAt(File("same.pdb"), base);
    SaveRowsAt(File("b.pdb"),
               {{"Name", "Age"}, {"New", "1"}, {"Ann", "31"}, {"Bob", "41"}, {"Cyd", "22"}});
    SaveRowsAt(File("renamed.pdb"), base, "Other");
    SaveRowsAt(File("wider.pdb"),
               {{"Name", "Age", "Tel"}, {"Ann", "31", ""}, {"Bob", "40", "5"}, {"Cyd", "22", ""}});
    {
        // The stream has a block of its own, so the file is flushed and closed before the program
        // opens it.
        std::ofstream csv(File("b.csv"), std::ios::binary);
        csv << "Name,Age\nAnn,31\nCyd,22\n";
    }
    struct TCase {
        std::vector<std::string> Args;
        int Exit;
        std::string Out, Err;
    };
    // Codes follow the diff tool: 0 for no difference, 1 for some, 2 for trouble, even for a file
    // that cannot be opened, which gives 1 elsewhere. A place without records is written with a
    // count of 0: -0,0 is before the first record, +1,0 after record 1. With a csv file even
    // --header finds no name to compare.
    const TCase cases[] = {
        {{"a.pdb", "same.pdb"}, 0, "", ""},
        {{"a.pdb", "renamed.pdb"}, 0, "", ""}, // the name only under --header
        {{"a.pdb", "renamed.pdb", "--header"},
         1,
         "--- a.pdb\n+++ renamed.pdb\n~ name: T -> Other\n",
         ""},
        {{"a.pdb", "b.pdb"},
         1,
         "--- a.pdb\n+++ b.pdb\n@@ -0,0 +1 @@\n+ New\t1\n@@ -2 +3 @@\n~ Age: 40 -> 41\n",
         ""},
        {{"a.pdb", "b.pdb", "--json"},
         1,
         "{\"change\":\"record-added\",\"record_b\":1,\"cells\":[\"New\",\"1\"]}\n"
         "{\"change\":\"record-changed\",\"record_a\":2,\"record_b\":3,\"fields\":[{\"field\":"
         "\"Age\",\"old\":\"40\",\"new\":\"41\"}]}\n",
         ""},
        {{"a.pdb", "b.csv"}, 1, "--- a.pdb\n+++ b.csv\n@@ -2 +1,0 @@\n- Bob\t40\n", ""},
        {{"a.pdb", "wider.pdb"},
         1,
         "--- a.pdb\n+++ wider.pdb\n+ field 3: Tel\n@@ -2 +2 @@\n~ Tel:  -> 5\n",
         ""},
        {{"a.pdb", "missing.pdb"},
         2,
         "",
         Said("missing.pdb", "cannot open: No such file or directory")},
        {{"b.csv", "a.pdb", "--header"}, 1, "--- b.csv\n+++ a.pdb\n@@ -1,0 +2 @@\n+ Bob\t40\n", ""},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> args = {"diff"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        SCOPED_TRACE(c.Args[0] + " " + c.Args[1]);
        const TRunResult r = Run(args);
        EXPECT_EQ(r.Exit, c.Exit);
        EXPECT_EQ(r.Out, c.Out);
        EXPECT_EQ(r.Err, c.Err);
    }
    // A database on standard input is compared with its header, as read.
    const TRunResult piped = Shell("$VELMO diff - renamed.pdb --header < a.pdb");
    EXPECT_EQ(piped.Exit, 1) << piped.Err;
    EXPECT_EQ(piped.Out, "--- -\n+++ renamed.pdb\n~ name: T -> Other\n");
}

TEST_F(CliTest, RescueWritesTheGoodRecordsAndSaysWhatWasLeftOut) {
    using namespace dbtest;
    TFileParts parts;
    parts.Records = {{1, Indexed({"Name", "Age"})},
                     {6, Indexed({"52", "30"})},
                     {2, Indexed({"Ann", "31"})},
                     {2, Indexed({"Bob", "40"})},
                     {2, Indexed({"Cyd", "22"})}};
    std::string damaged = parts.Build();
    // Entry 0 belongs to the labels and entry 1 to the next record in the list, so entry 3 is the
    // second of the three data records. Its first byte is overwritten and the rest stays as it
    // was.
    damaged[Entries(damaged)[3].first] = 'X'; // the second record loses its marker
    {
        std::ofstream out(File("damaged.pdb"), std::ios::binary);
        out << damaged;
    }
    const TRunResult r = Run({"rescue", "damaged.pdb", "rescued.pdb"});
    // Success although a record was lost: the good ones were written, and the message tells the
    // number, the reason and where the rest is.
    EXPECT_EQ(r.Exit, 0);
    EXPECT_EQ(r.Err, Said("damaged.pdb", "1 of 3 records could not be read (record 2: no record "
                                         "marker); the rest is in rescued.pdb"));
    EXPECT_EQ(ReadTable(File("rescued.pdb")),
              (TRows{{"Name", "Age"}, {"Ann", "31"}, {"Cyd", "22"}}));
    // The damaged file is never written.
    std::ifstream in(File("damaged.pdb"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);

    // Nothing to rescue: nothing written, exit 1.
    {
        std::ofstream out(File("empty.pdb"), std::ios::binary);
        // A Palm database has a header of 78 bytes and then 8 for each record in its list. Ninety
        // bytes end inside the second entry, so no record content is left.
        out << damaged.substr(0, 90);
    }
    const TRunResult none = Run({"rescue", "empty.pdb", "none.pdb"});
    EXPECT_EQ(none.Exit, 1);
    EXPECT_FALSE(fs::exists(File("none.pdb")));
    EXPECT_NE(none.Err.find("nothing could be rescued"), std::string::npos) << none.Err;

    // Refused before anything is written, so the damaged file is still there for another try.
    const TRunResult self = Run({"rescue", "damaged.pdb", "damaged.pdb"});
    EXPECT_EQ(self.Exit, 1);
    EXPECT_EQ(self.Err,
              Said("damaged.pdb", "the output is the damaged file itself; nothing was written"));
}

TEST_F(CliTest, InfoOfSeveralFilesGoesOnPastOneThatFails) {
    SaveRowsAt(File("a.pdb"), {{"Name"}, {"Ann"}}, "Alpha");
    SaveRowsAt(File("b.pdb"), {{"Name", "Age"}, {"Ann", "1"}, {"Bob", "2"}}, "Beta");
    {
        std::ofstream out(File("notes.txt"), std::ios::binary);
        out << "not a database";
    }
    // The middle file fails, its message goes to standard error, and the files around it are
    // printed in full. The code 1 then says that not every file could be read.
    const TRunResult text = Run({"info", "a.pdb", "notes.txt", "b.pdb"});
    EXPECT_EQ(text.Exit, 1);
    // With several files a line with the file name opens each block and an empty line parts them;
    // info on a single file prints neither.
    EXPECT_EQ(text.Out, "file: a.pdb\nname: Alpha\ndate: 2024-05-06 07:08:09\nfields: 1\n"
                        "records: 1\nfield 1: Name | 60 px\n\nfile: b.pdb\nname: Beta\n"
                        "date: 2024-05-06 07:08:09\nfields: 2\nrecords: 2\nfield 1: Name | 60 "
                        "px\nfield 2: Age | 60 px\n");
    EXPECT_EQ(text.Err, Said("notes.txt", "not a Velmo database"));

    // One line a file: records come before fields in 1 x 1, then the date. The option may stand in
    // front of the names.
    const TRunResult brief = Run({"info", "--brief", "a.pdb", "b.pdb"});
    EXPECT_EQ(brief.Exit, 0);
    EXPECT_EQ(brief.Out, "a.pdb | Alpha | 1 x 1 | 2024-05-06 07:08:09\n"
                         "b.pdb | Beta | 2 x 2 | 2024-05-06 07:08:09\n");

    const TRunResult json = Run({"info", "--json", "a.pdb", "notes.txt"});
    EXPECT_EQ(json.Exit, 1);
    // With more than one file the object carries the file name too. The unreadable file adds no
    // object, so what is on standard output stays valid line by line.
    EXPECT_EQ(json.Out, "{\"file\":\"a.pdb\",\"name\":\"Alpha\",\"date\":\"2024-05-06T07:08:09\","
                        "\"records\":1,\"fields\":[{\"name\":\"Name\",\"width\":60}]}\n");
}
