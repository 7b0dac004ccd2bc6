#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "FakeUserPort.h"
#include "PalmDesktop.h"
#include "TempDir.h"
#include "dbfile/DatabaseFile.h"

// End-to-end runs of the real velmo program.

namespace {

namespace fs = std::filesystem;
using TRows = std::vector<std::vector<std::string>>;

const char* const kOpenError =
    "There was an error opening the file. This may caused by an invalid filename or path, or the "
    "file may be in use by another application.\n";
const char* const kSaveError = "There was an error in saving the file. This may be caused by an "
                               "invalid filename or a full or write protected disk.\n";
// The import's format question, its carriage return as a line break.
const char* const kFormatQuestion = "If there is an incorrect import format please try  to change "
                                    "the file type in the import dialog.\nContinue?\n";

TDateTime FixedNow() {
    return MakeDateTime(2024, 5, 6, 7, 8, 9);
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

struct TRunResult {
    int Exit = -1;
    std::string Out, Err;
};

// A database of three books, one field name and one cell in code page 1252.
void WriteBooks(const std::string& path) {
    TDocument doc;
    doc.Table.SetColCount(3);
    doc.Table.SetRowCount(4);
    doc.Table.SetColWidth(0, 34);
    doc.Table.SetColWidth(1, 69);
    doc.Table.SetColWidth(2, 60);
    const TRows cells = {
        {"Title", "Ann\xE9"}, {"Ulysses", "1922"}, {"Emma", "1815"}, {"Caf\xE9 Society", "900"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 1; c < 3; ++c)
            doc.Table.SetCell(c, r, cells[static_cast<std::size_t>(r)][c - 1]);
    WriteRecordNumbers(doc.Table);
    doc.DatabaseName = "Books \xA7 1";
    SetClockForTesting(&FixedNow);
    TFakeUserPort port;
    const bool saved = SaveDatabase(doc, port, path);
    SetClockForTesting(nullptr);
    ASSERT_TRUE(saved) << port.LastText();
}

// The field names and data cells of a database file (column 0 left out).
TRows ReadTable(const std::string& path) {
    TDocument doc;
    TFakeUserPort port;
    TFakeMainHooks hooks;
    EXPECT_TRUE(OpenDatabase(doc, port, hooks, path)) << path << ": " << port.LastText();
    TRows rows;
    for (int r = 0; r < doc.Table.RowCount(); ++r) {
        rows.emplace_back();
        for (int c = 1; c < doc.Table.ColCount(); ++c)
            rows.back().push_back(doc.Table.Cells(c, r));
    }
    return rows;
}

class CliTest : public ::testing::Test {
protected:
    CliTest() {
        fs::create_directory(Dir.File("home"));
        Env = QProcessEnvironment::systemEnvironment();
        Env.insert("HOME", Q(Dir.File("home")));
        Env.insert("XDG_CONFIG_HOME", Q(Dir.File("config")));
        // No Palm Desktop unless a test sets one up.
        Env.insert("VELMO_REGISTRY", Q(Dir.File("missing.reg")));
    }

    TRunResult Run(const std::vector<std::string>& args) {
        QStringList list;
        for (const std::string& a : args)
            list << Q(a);
        QProcess velmo;
        velmo.setProcessEnvironment(Env);
        velmo.setWorkingDirectory(Q(Dir.Path().string()));
        velmo.start(QStringLiteral(VELMO_CLI_PATH), list);
        TRunResult result;
        if (!velmo.waitForFinished(60000)) {
            ADD_FAILURE() << "velmo did not finish";
            velmo.kill();
            velmo.waitForFinished();
            return result;
        }
        EXPECT_EQ(velmo.exitStatus(), QProcess::NormalExit) << "velmo crashed";
        result.Exit = velmo.exitCode();
        result.Out = velmo.readAllStandardOutput().toStdString();
        result.Err = velmo.readAllStandardError().toStdString();
        return result;
    }

    std::string File(const std::string& name) const { return Dir.File(name); }
    std::string Books() {
        const std::string path = File("books.pdb");
        WriteBooks(path);
        return path;
    }

    TTempDir Dir;
    QProcessEnvironment Env;
};

TEST_F(CliTest, UsageErrorsExitWithTwoAndOneLineHint) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frob"},
        {"--frob"},
        {"info"},
        {"info", "a.pdb", "b.pdb"},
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
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const std::string& a : args)
            shown += "[" + a + "] ";
        const TRunResult r = Run(args);
        EXPECT_EQ(r.Exit, 2) << shown;
        EXPECT_EQ(r.Out, "") << shown;
        EXPECT_EQ(r.Err.rfind("velmo: ", 0), 0u) << shown << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << shown << r.Err;
    }
    // Nothing was read or written.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path()), fs::directory_iterator()), 1);
}

TEST_F(CliTest, HelpAndVersion) {
    const TRunResult version = Run({"--version"});
    EXPECT_EQ(version.Exit, 0);
    EXPECT_EQ(version.Out, "Velmo-PC " VELMO_VERSION "\n");
    const TRunResult help = Run({"--help"});
    EXPECT_EQ(help.Exit, 0);
    EXPECT_EQ(help.Err, "");
    for (const char* command : {"info", "export", "import", "save", "print", "users", "install"})
        EXPECT_NE(help.Out.find(std::string("  ") + command + " "), std::string::npos) << command;
}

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
    WriteFileBytes(File("text.pdb"), std::string(100, 'x'));
    const struct {
        std::vector<std::string> Args;
        std::string Err;
    } cases[] = {
        {{"info", File("text.pdb")}, "It's not a Velmo database!\n"},
        {{"info", File("none.pdb")}, kOpenError},
        {{"export", File("text.pdb"), File("out.csv")}, "It's not a Velmo database!\n"},
        {{"save", File("none.pdb"), File("out.pdb")}, kOpenError},
        {{"print", File("text.pdb"), File("out.pdf")}, "It's not a Velmo database!\n"},
    };
    for (const auto& c : cases) {
        const TRunResult r = Run(c.Args);
        EXPECT_EQ(r.Exit, 1) << c.Args[0];
        EXPECT_EQ(r.Out, "") << c.Args[0];
        EXPECT_EQ(r.Err, c.Err) << c.Args[0];
    }
    for (const char* name : {"out.csv", "out.pdb", "out.pdf"})
        EXPECT_FALSE(fs::exists(File(name))) << name;
}

TEST_F(CliTest, ExportSortsAndKeepsTheFormerFile) {
    const std::string books = Books();
    const std::string before = ReadFileBytes(books);
    WriteFileBytes(File("out.csv"), "former");
    // Field 2 holds numbers: by value, not by characters.
    const TRunResult r = Run({"export", books, File("out.csv"), "--type", "2", "--sort", "2"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out + r.Err, "");
    EXPECT_EQ(ReadFileBytes(File("out.csv")), "\"Title\";\"Ann\xE9\"\r\n"
                                              "\"Caf\xE9 Society\";\"900\"\r\n"
                                              "\"Emma\";\"1815\"\r\n"
                                              "\"Ulysses\";\"1922\"\r\n");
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

TEST_F(CliTest, SortFieldTheTableLacksIsRefused) {
    const std::string books = Books();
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
    WriteFileBytes(File("copy.data"), "old");
    const TRunResult r = Run({"save", books, File("copy.data"), "--sort", "1"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out + r.Err, "");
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

    const TRunResult failed = Run({"save", books, File("no/such/folder.pdb")});
    EXPECT_EQ(failed.Exit, 1);
    EXPECT_EQ(failed.Err, kSaveError);
}

TEST_F(CliTest, ImportBuildsTheDatabaseFile) {
    WriteFileBytes(File("list.csv"), "Name,Phone\r\nBob,456\r\nAnn,123\r\n");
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
    EXPECT_EQ(info.Out.substr(0, info.Out.find('\n')), "name: list");

    // Type 4 is the comma for files of any name.
    WriteFileBytes(File("list.any"), "Name,Phone\r\nBob,456\r\n");
    const TRunResult any = Run({"import", File("list.any"), "y", "--type", "4"});
    EXPECT_EQ(any.Exit, 0) << any.Err;
    EXPECT_EQ(ReadTable(File("y")), (TRows{{"Name", "Phone"}, {"Bob", "456"}}));
    EXPECT_EQ(ReadFileBytes(File("list.pdb")), "not to be touched");
}

TEST_F(CliTest, ImportFormatQuestionAnsweredBothWays) {
    // No semicolon anywhere: the import asks whether to go on.
    WriteFileBytes(File("list.csv"), "Name,Phone\r\nAnn,123\r\n");
    const TRunResult no = Run({"import", File("list.csv"), File("out.pdb"), "--type", "2"});
    EXPECT_EQ(no.Exit, 1);
    EXPECT_EQ(no.Out, "");
    EXPECT_EQ(no.Err, kFormatQuestion);
    EXPECT_FALSE(fs::exists(File("out.pdb")));

    const TRunResult yes =
        Run({"import", File("list.csv"), File("out.pdb"), "--type", "2", "--yes"});
    EXPECT_EQ(yes.Exit, 0) << yes.Err;
    EXPECT_EQ(yes.Err, kFormatQuestion);
    EXPECT_EQ(ReadTable(File("out.pdb")), (TRows{{"Name,Phone"}, {"Ann,123"}}));

    const TRunResult missing = Run({"import", File("none.csv"), File("out2.pdb"), "--yes"});
    EXPECT_EQ(missing.Exit, 1);
    EXPECT_EQ(missing.Err, kOpenError);
    EXPECT_FALSE(fs::exists(File("out2.pdb")));
}

TEST_F(CliTest, PrintWritesEveryPageWithoutADisplay) {
    // 20 fields of 200 pixels: a column group per page, 2 or 3 fields each.
    TDocument doc;
    doc.Table.SetColCount(21);
    doc.Table.SetRowCount(3);
    for (int c = 1; c <= 20; ++c) {
        doc.Table.SetColWidth(c, 200);
        doc.Table.SetCell(c, 0, "F" + std::to_string(c));
        doc.Table.SetCell(c, 1, "v" + std::to_string(c));
    }
    WriteRecordNumbers(doc.Table);
    doc.DatabaseName = "Wide";
    TFakeUserPort port;
    ASSERT_TRUE(SaveDatabase(doc, port, File("wide.pdb")));

    Env.remove("QT_QPA_PLATFORM");
    Env.remove("DISPLAY");
    Env.remove("WAYLAND_DISPLAY");
    const TRunResult r = Run({"print", File("wide.pdb"), File("wide.pdf")});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out + r.Err, "");

    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {Q(File("wide.pdf")), QStringLiteral("-")});
    ASSERT_TRUE(tool.waitForFinished(30000)) << "pdftotext (poppler-utils) is needed";
    const std::string text = tool.readAllStandardOutput().toStdString();
    std::vector<std::string> pages;
    for (std::size_t from = 0, ff; (ff = text.find('\f', from)) != std::string::npos; from = ff + 1)
        pages.push_back(text.substr(from, ff - from));
    ASSERT_GT(pages.size(), 2u);
    for (std::size_t q = 0; q < pages.size(); ++q) {
        EXPECT_NE(pages[q].find("Page 1." + std::to_string(q + 1)), std::string::npos) << q;
        EXPECT_NE(pages[q].find("Wide"), std::string::npos) << q;
    }
    EXPECT_NE(pages[0].find("F1"), std::string::npos);
    EXPECT_NE(pages.back().find("F20"), std::string::npos);
    EXPECT_NE(pages.back().find("Velmo-PC"), std::string::npos);
}

// Palm Desktop with three users (Bob used last) in a stand-in registry.
class CliPalmTest : public CliTest {
protected:
    explicit CliPalmTest(bool hotSync = true)
        : Palm(Dir, {{1, "Ann", "AnnF"}, {2, "J\xFCrgen", "JuergenF"}, {7, "Bob", "BobF"}}, "Bob",
               hotSync) {
        Env.insert("VELMO_REGISTRY", Q(Palm.RegistryPath));
    }
    TPalmDesktop Palm;
};

TEST_F(CliPalmTest, UsersListsEveryUserAndTheLastUsed) {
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
    EXPECT_EQ(r.Err, "The PalmPilot Desktop software is not correctly installed.\n"
                     "Nevertheless you can use Velmo-PC without problems.\n");

    const TRunResult install = Run({"install", Books()});
    EXPECT_EQ(install.Exit, 1);
    EXPECT_EQ(install.Err.rfind(r.Err, 0), 0u) << install.Err;
    EXPECT_NE(install.Err.find("velmo: "), std::string::npos) << install.Err;
}

TEST_F(CliPalmTest, InstallCopiesForTheLastUsedOrTheChosenUser) {
    const std::string books = Books();
    const std::string before = ReadFileBytes(books);
    const TRunResult r = Run({"install", books});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "The Database is ready for Hotsync.\n");
    EXPECT_EQ(ReadTable(Palm.InstallFolder("BobF") + "/books.pdb"), ReadTable(books));
    EXPECT_NE(Palm.RegistryText().find("\"Install7\"=dword:00000001\n"), std::string::npos);
    // "Backup Database at Hotsync" is off: the database's own file stays.
    EXPECT_EQ(ReadFileBytes(books), before);
    EXPECT_FALSE(fs::exists(File("books.pd_")));

    const TRunResult second = Run({"install", books, "--user", "1"});
    EXPECT_EQ(second.Exit, 0) << second.Err;
    EXPECT_TRUE(fs::exists(Palm.InstallFolder("JuergenF") + "/books.pdb"));
    EXPECT_NE(Palm.RegistryText().find("\"Install2\"=dword:00000001\n"), std::string::npos);
}

TEST_F(CliPalmTest, InstallRefusals) {
    const std::string books = Books();
    for (const char* user : {"3", "-1"}) {
        const TRunResult r = Run({"install", books, "--user", user});
        EXPECT_EQ(r.Exit, 1) << user;
        EXPECT_EQ(r.Err.rfind("velmo: ", 0), 0u) << user << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << user << r.Err;
    }
    const TRunResult notDb = Run({"install", File("none.pdb")});
    EXPECT_EQ(notDb.Exit, 1);
    EXPECT_EQ(notDb.Err, kOpenError);
    for (const char* folder : {"AnnF", "JuergenF", "BobF"})
        EXPECT_FALSE(fs::exists(Palm.InstallFolder(folder) + "/books.pdb")) << folder;
    EXPECT_EQ(Palm.RegistryText().find("dword:00000001"), std::string::npos);
}

class CliNoHotSyncTest : public CliPalmTest {
protected:
    CliNoHotSyncTest() : CliPalmTest(false) {}
};

TEST_F(CliNoHotSyncTest, InstallWithoutHotSyncManagerSaysSo) {
    const TRunResult r = Run({"install", Books()});
    EXPECT_EQ(r.Exit, 1);
    EXPECT_EQ(r.Err.rfind("velmo: ", 0), 0u) << r.Err;
    EXPECT_FALSE(fs::exists(Palm.InstallFolder("BobF") + "/books.pdb"));
}

} // namespace
