/*
 * Carries out one parsed command line and turns its outcome into an exit status. RunCommand hands
 * diff and rescue to functions of their own; for the rest it makes a TRun, which holds the
 * options, the port that messages go through, and the one document worked on. The commands on
 * tables read a file into that document, change it if asked, and write it out, stopping at the
 * first step that returns false. The port's subject is the file that messages are about, so it is
 * set before each step that may report something.
 */
#include "cli/Commands.h"

#include <cstdio>
#include <memory>

#include "cli/ConsolePort.h"
#include "cli/TableCommands.h"
#include "document/Cp1252.h"
#include "document/Replace.h"
#include "document/Sort.h"
#include "files/AnsiText.h"
#include "files/AtomicFile.h"
#include "files/InputFile.h"
#include "files/PathNames.h"
#include "palm/Install.h"
#include "palm/PalmSettings.h"
#include "palm/Registry.h"
#include "palm/UserData.h"
#include "pdb/DatabaseFile.h"
#include "settings/RegionalSettings.h"
#include "textio/GuessedImport.h"
#include "textio/JsonLines.h"
#include "textio/TextExchange.h"

namespace {

// Made for one command and used once. Options is a reference, so the TCliOptions passed in must
// outlive the run.
struct TRun {
    explicit TRun(const TCliOptions& options) : Options(options), Port(options.Yes) {
        Port.SetForce(options.Force);
    }

    // A refusal of velmo's own, on one line.
    bool Refuse(const std::string& utf8) {
        // The result is false in every case, so that a caller can refuse and leave with one return
        // statement.
        Port.Say(utf8);
        return false;
    }

    bool Open(const std::string& path) {
        // Set before the reading starts, so that whatever OpenDatabase reports is said of this
        // file.
        Port.SetSubject(path);
        return OpenDatabase(Doc, Port, Hooks, path);
    }

    // --sort F: the editor sorts by the current column, so F becomes it.
    bool SortIfAsked() {
        // No --sort is a success, which lets the callers chain this step with && whether sorting
        // was asked for or not.
        if (!Options.Sort)
            return true;
        const long long field = *Options.Sort;
        // ColCount includes column 0, which is no field: a table of 4 columns has the fields 1 to
        // 3.
        const int fields = Doc.Table.ColCount() - 1;
        if (field < 1 || field > fields)
            return Refuse("there is no field " + std::to_string(field) +
                          " to sort by (the table has " + std::to_string(fields) +
                          (fields == 1 ? " field)" : " fields)"));
        // The range check above makes the cast exact, however large the number on the command line
        // was.
        Doc.Table.SetCol(static_cast<int>(field));
        SortByColumn(Doc, Port, Options.Reverse ? -1 : +1, SystemDecimalSeparator());
        return true;
    }

    // The path form of SaveDatabase needs two characters or more; a shorter
    // name would mean Save or Save As there.
    bool SaveExactly(const std::string& path) {
        // The subject is the path as typed. The path handed on may differ: "t" becomes "./t",
        // which is the same file but long enough, while the name of the standard stream must stay
        // as it is.
        Port.SetSubject(path);
        return SaveDatabase(Doc, Port,
                            path.size() >= 2 || path == kStandardStream ? path : "./" + path);
    }

    bool Info();
    // One file's block; after: a block was shown before it.
    bool InfoOf(const std::string& path, bool several, bool after);
    bool Export() {
        // Sorting comes before --fields is looked at, so the table can be sorted by a field that
        // is not written.
        if (!Open(Options.Files[0]) || !SortIfAsked())
            return false;
        Port.SetSubject(Options.Files[1]);
        if (Options.Kind == TTextKind::Csv || Options.Kind == TTextKind::Tsv) {
            TStandardTextOptions text = StandardOptions();
            // An unknown field stops the export before the output is written. FieldNamed then sets
            // the subject back to the input, as that is the file lacking the field.
            if (!FieldList(text.Fields))
                return false;
            return ExportStandardText(Doc, Port, Options.Files[1], text);
        }
        if (Options.Json)
            return ExportJsonLines(Doc, Port, Options.Files[1]);
        // The order of the tests matters: Utf8 is also set for UTF-16, so Utf16 must be asked
        // before Bom and plain UTF-8. Bom together with Utf16 does not pass ParseCommandLine.
        const TTextEncoding encoding = !Options.Utf8   ? TTextEncoding::Ansi
                                       : Options.Utf16 ? TTextEncoding::Utf16
                                       : Options.Bom   ? TTextEncoding::Utf8WithBom
                                                       : TTextEncoding::Utf8;
        return ExportTextFile(Doc, Port, Options.Files[1], Options.Type, encoding);
    }
    bool Import();
    // What a --type other than auto takes, for --dry-run and --verbose.
    TTextGuess GivenKind() const {
        TTextGuess guess;
        guess.Charset = Options.Utf16  ? TTextCharset::Utf16Le
                        : Options.Utf8 ? TTextCharset::Utf8
                                       : TTextCharset::Cp1252;
        guess.Layout = Options.Json ? TTextLayout::JsonLines : TTextLayout::Separated;
        guess.Header = !Options.NoHeader;
        if (Options.Kind == TTextKind::Editor) {
            // Type 4 is a comma type like 1, so the summary gives it as 1; the separator still
            // comes from the entry of the type itself.
            guess.EditorType = Options.Type == 4 ? 1 : Options.Type;
            // Types count from 1 and the array from 0, so type 3 is at index 2. ParseCommandLine
            // keeps Type from 1 to 4 for import.
            guess.Separator = ImportFileTypes[Options.Type - 1].Separator;
        } else {
            guess.Separator = StandardOptions().Separator;
        }
        return guess;
    }
    TGuessedImportOptions GuessOptions() const {
        // Only what the command line says is filled in; a choice left unset is for the guess to
        // make.
        TGuessedImportOptions guessed;
        TTextChoices& given = guessed.Given;
        // Utf8 alone would not do as the test, because ParseCommandLine sets it for auto even when
        // no --encoding was given.
        if (Options.EncodingGiven)
            given.Charset = Options.Utf16  ? TTextCharset::Utf16Le
                            : Options.Utf8 ? TTextCharset::Utf8
                                           : TTextCharset::Cp1252;
        if (Options.Separator)
            given.Separator = Options.Separator;
        // There is no option that says the first line is a header, so the choice is either false
        // or left open.
        if (Options.NoHeader)
            given.Header = false;
        guessed.Comment = Options.Comment;
        guessed.Strict = Options.Strict;
        return guessed;
    }
    bool FieldList(std::vector<int>& fields);
    int FieldNamed(const std::string& item);
    bool Replace();
    TStandardTextOptions StandardOptions() const {
        // The defaults follow the type, and --separator replaces them. Every type other than tsv
        // starts from the comma.
        TStandardTextOptions text =
            StandardTextDefaults(Options.Kind == TTextKind::Tsv ? '\t' : ',');
        if (Options.Separator)
            text.Separator = Options.Separator;
        text.Utf8 = Options.Utf8;
        text.Utf16 = Options.Utf16;
        text.Bom = Options.Bom;
        text.Header = !Options.NoHeader;
        text.Comment = Options.Comment;
        text.Strict = Options.Strict;
        text.CrLf = Options.CrLf;
        return text;
    }
    // Each step runs only if the one before it succeeded, so a --sort that is refused leaves the
    // output unwritten.
    bool Save() { return Open(Options.Files[0]) && SortIfAsked() && SaveExactly(Options.Files[1]); }
    bool Print(const TPdfPrinter& printPdf) {
        // Without a printer the command fails before the file is opened.
        return printPdf && Open(Options.Files[0]) && printPdf(Doc, Options.Files[1], Port);
    }
    bool Users();
    bool Install();

    const TCliOptions& Options;
    TConsolePort Port;
    TConsoleHooks Hooks;
    TDocument Doc;
};

// Reads the text into Doc by the importer that fits the options, then says what was left out,
// names the database, sorts and saves. Whatever is refused on the way returns before SaveExactly,
// the only step here that writes the output.
bool TRun::Import() {
    const std::string& in = Options.Files[0];
    const std::string& out = Options.Files[1];
    Port.SetSubject(in);
    // The output would replace the very text it is made from, and what does
    // not fit a database (rows, fields, long texts) would be lost.
    if (in != kStandardStream && out != kStandardStream && SameFile(in, out)) {
        // The refusal is about the output, so the subject changes to it first.
        Port.SetSubject(out);
        return Refuse("the output is the input file; nothing was written");
    }
    TImportReport report;
    // The port may ask for the cause while an importer is still at work, so the function reads
    // report at that moment instead of a copy. It refers to a local variable and must not be
    // called once Import has returned.
    Port.FormatCause = [&report] { return report.FormatCause; };
    // Describes the given type for the summary; for auto, the importer is handed it together with
    // the choices that were told.
    TTextGuess guess = GivenKind();
    bool imported;
    if (Options.Kind == TTextKind::Auto) {
        imported = ImportGuessedText(Doc, Port, Hooks, in, GuessOptions(), guess, report);
        // A format that could not be told apart gets its own refusal, with the option that settles
        // it.
        if (!imported && !guess.Unsure.empty())
            return Refuse(guess.Unsure + "; give --separator");
    } else if (Options.Json)
        imported = ImportJsonLines(Doc, Port, Hooks, in, report);
    else if (Options.Kind == TTextKind::Csv || Options.Kind == TTextKind::Tsv)
        imported = ImportStandardText(Doc, Port, Hooks, in, StandardOptions(), report);
    else if (Options.Utf8)
        imported = ImportUtf8TextFile(Doc, Port, Hooks, in, Options.Type, report);
    else
        imported = ImportTextFile(Doc, Port, Hooks, in, Options.Type, &report);
    if (!imported) {
        // Refusal may be empty, and then nothing is added here to what the port was told.
        if (!report.Refusal.empty())
            Refuse(report.Refusal);
        return false;
    }
    // Ends before the losses, the name, the sorting and the saving, so a --sort beyond the last
    // field is not noticed in a dry run.
    if (Options.DryRun) {
        PrintLine(GuessSummary(guess, Doc.Table, report));
        return true;
    }
    // Goes through the port and not to standard output, which may be carrying the database when
    // OUT is "-".
    if (Options.Verbose)
        Port.Say(GuessSummary(guess, Doc.Table, report));
    for (const std::string& loss : ImportLosses(report))
        Port.Say(loss);
    // --name comes first. Without it, text from standard input gets the output's file name less
    // its extension, or "Table" when the output has no name either; for a named input the name in
    // Doc is left alone.
    if (Options.Name)
        Doc.SetDatabaseName(*Options.Name);
    else if (in == kStandardStream) // standard input has no name: that of the output
        Doc.SetDatabaseName(out == kStandardStream
                                ? std::string("Table")
                                : ToAnsi(PathToQString(ReplaceExtension(FileNameOf(out), ""))));
    return SortIfAsked() && SaveExactly(out);
}

// A field by its name, or by its number from 1 when no field has that name;
// 0, refused, when there is none.
int TRun::FieldNamed(const std::string& item) {
    const TCellTable& table = Doc.Table;
    const std::string ansi = Utf8ToCp1252(item);
    int found = 0;
    // Row 0 holds the field names and column 0 is no field. The search stops at the first match,
    // so of two fields with the same name the left one is taken.
    for (int c = 1; c < table.ColCount() && !found; ++c)
        if (table.Cells(c, 0) == ansi)
            found = c;
    // Reached only when no name matched, so in a table whose third field is named "2" the item 2
    // means the third. Five digits at most keep stoi from throwing on a number too large; "007" is
    // field 7, and "0" is refused.
    if (!found && !item.empty() && item.find_first_not_of("0123456789") == std::string::npos &&
        item.size() < 6) {
        const int number = std::stoi(item);
        if (number >= 1 && number < table.ColCount())
            found = number;
    }
    if (!found) {
        // Export has already set the subject to its output when it gets here.
        Port.SetSubject(Options.Files[0]);
        Refuse("there is no field '" + EscapeControls(item) + "' (the table has " +
               std::to_string(table.ColCount() - 1) + " fields)");
    }
    return found;
}

// As the editor's Replace All: the count is said once the output is written.
bool TRun::Replace() {
    if (!Open(Options.Files[0]))
        return false;
    // Both optionals hold a value, since ParseCommandLine refuses replace without --find and
    // --with. Without --field the column stays 0, which is the number of no field.
    TReplaceRule rule{*Options.Find, *Options.With, 0, Options.MatchCase, Options.WholeCell};
    // The assignment in the condition is meant: FieldNamed gives 0 for a field it has already
    // refused.
    if (!Options.Field.empty() && !(rule.Column = FieldNamed(Options.Field)))
        return false;
    const TReplaceCount count = ReplaceAll(Doc.Table, rule);
    // With nothing replaced the document keeps its state, but it is still saved, so the output is
    // written either way.
    if (count.Changed > 0)
        Doc.SetModified(true);
    if (!SaveExactly(Options.Files[1]))
        return false;
    // The count is about the table that was read, so the subject goes back from the output to the
    // input.
    Port.SetSubject(Options.Files[0]);
    Port.Say(ReplaceCountText(count));
    return true;
}

// --fields: names or numbers from 1, in the order given.
bool TRun::FieldList(std::vector<int>& fields) {
    // Leaves the list as the caller made it.
    if (Options.Fields.empty())
        return true;
    std::size_t from = 0;
    for (;;) {
        // "b,2" gives "b" from position 0, then "2" from position 2, where no further comma is
        // found and substr takes the rest. Each comma splits, so a field with a comma in its name
        // can only be given by number. After a last comma an empty item remains, which matches
        // only a field without a name.
        const std::size_t comma = Options.Fields.find(',', from);
        const std::string item = Options.Fields.substr(from, comma - from);
        const int found = FieldNamed(item);
        if (!found)
            return false;
        // A field listed twice is added twice.
        fields.push_back(found);
        if (comma == std::string::npos)
            return true;
        from = comma + 1;
    }
}

bool TRun::Info() {
    // Each file in turn; one that cannot be read is said and the rest go on.
    bool all = true, shown = false;
    const bool several = Options.Files.size() > 1;
    for (const std::string& path : Options.Files) {
        // The file is read before its result is combined with the others, so that one failure does
        // not skip those that follow.
        const bool done = InfoOf(path, several, shown);
        // Tells the next call whether a block stands above it; a file that failed printed none and
        // calls for no blank line.
        shown = shown || done;
        all = all && done;
    }
    return all;
}

bool TRun::InfoOf(const std::string& path, bool several, bool after) {
    // Shown without the cells, so they are checked but not kept.
    Port.SetSubject(path);
    TDatabaseSummary file;
    if (!ReadDatabaseSummary(Port, Hooks, path, file))
        return false;
    const TBrokenDownTime t = BreakDown(file.DatabaseDate);
    char date[64];
    // JSON gets the T between date and time, as in 2001-02-03T04:05:06; the other forms have a
    // blank there.
    std::snprintf(date, sizeof date, "%04d-%02d-%02d%c%02d:%02d:%02d", t.Year, t.Month, t.Day,
                  Options.Json ? 'T' : ' ', t.Hour, t.Minute, t.Second);
    const std::size_t fields = file.FieldNames.size();
    if (Options.Brief) {
        PrintLine(EscapeControls(path) + " | " + ConsoleText(file.DatabaseName) + " | " +
                  std::to_string(file.RecordCount) + " x " + std::to_string(fields) + " | " + date);
        return true;
    }
    if (Options.Json) {
        std::string json = "{";
        // The file is named only when there are several, so the object for a single file has no
        // such key.
        if (several) {
            json += "\"file\":";
            // The path is brought to the code page of the database's own names, because
            // AppendJsonString is given both.
            AppendJsonString(json, ToAnsi(PathToQString(path)));
            json += ',';
        }
        json += "\"name\":";
        AppendJsonString(json, file.DatabaseName);
        json += ",\"date\":\"" + std::string(date) +
                "\",\"records\":" + std::to_string(file.RecordCount) + ",\"fields\":[";
        // Names and widths are parallel lists, and the width is read by the index of the name.
        for (std::size_t j = 0; j < fields; ++j) {
            json += j > 0 ? ",{\"name\":" : "{\"name\":";
            AppendJsonString(json, file.FieldNames[j]);
            json += ",\"width\":" + std::to_string(file.ColumnWidths[j]) + "}";
        }
        PrintLine(json + "]}");
        return true;
    }
    if (after)
        PrintLine(std::string());
    if (several)
        PrintLine("file: " + EscapeControls(path));
    PrintLine("name: " + ConsoleText(file.DatabaseName));
    PrintLine(std::string("date: ") + date);
    PrintLine("fields: " + std::to_string(fields));
    PrintLine("records: " + std::to_string(file.RecordCount));
    for (std::size_t j = 0; j < fields; ++j)
        PrintLine("field " + std::to_string(j + 1) + ": " + ConsoleText(file.FieldNames[j]) +
                  " | " + std::to_string(file.ColumnWidths[j]) + " px");
    return true;
}

bool TRun::Users() {
    // The place is kept for the whole method because it owns what the user list is read through
    // below, and it also says where the search went.
    const TPalmSettingsPlace place = FindPalmSettings();
    if (Options.Verbose) {
        switch (place.Kind) {
        case TPalmSettingsPlace::Registry:
            PrintLine("settings: the registry");
            break;
        case TPalmSettingsPlace::StandIn:
            PrintLine("settings: stand-in file " + place.Where);
            break;
        case TPalmSettingsPlace::WinePrefix:
            PrintLine("settings: Wine prefix " + place.Where);
            break;
        case TPalmSettingsPlace::Nowhere:
            PrintLine("settings: none found (no stand-in file " + place.Where +
                      (place.PassedOver.empty() ? std::string(")")
                                                : ", no Wine prefix holds Palm Desktop's keys)"));
            break;
        }
        for (const std::string& passed : place.PassedOver)
            PrintLine("passed over: " + passed);
    }
    // Made after the lines about the settings, so these appear even when reading the users reports
    // an error.
    const TUserData users(*place.Store, Port);
    // The full path follows in brackets only where it differs from the folder as it was stored.
    if (Options.Verbose && !users.GetDesktopFolder().empty())
        PrintLine("folder: " + users.GetDesktopFolder() +
                  (users.GetDesktopFolder() == users.GetDesktopPath()
                       ? std::string()
                       : " (" + users.GetDesktopPath() + ")"));
    // The number in front is the one --user takes, counted from 0.
    for (int i = 0; i < users.GetUserCount(); ++i)
        PrintLine(std::to_string(i) + ": " + ConsoleText(users.GetUserName(i)) + " | id " +
                  std::to_string(users.GetUserId(i)) + " | folder " +
                  ConsoleText(users.GetUserFolder(i)) +
                  (i == users.GetCurrentUser() ? " (last used)" : ""));
    // An empty list is no failure. An error shown while the list was read still makes the exit
    // status 1, through the count in RunCommand.
    return true;
}

bool TRun::Install() {
    // The users are known before any database is opened, as in the editor,
    // whose Install is offered only while there are users.
    const std::unique_ptr<TRegistry> registry = MakePlatformRegistry();
    // Refers to the registry object above, which is declared first and so is destroyed last.
    TUserData users(*registry, Port);
    const int count = users.GetUserCount();
    // Kept as a long long so that a --user beyond the range of int is compared at its true size;
    // it is cast only after the check.
    const long long index = Options.User ? *Options.User : users.GetCurrentUser();
    // Asked before the range, whose message would otherwise speak of users 0 to -1.
    if (count == 0)
        return Refuse("no Palm users are known, so nothing can be installed");
    // Also catches a last used user that is not in the list, not only a wrong --user.
    if (index < 0 || index >= count)
        return Refuse("there is no Palm user " + std::to_string(index) + " (the users are 0 to " +
                      std::to_string(count - 1) + ")");
    if (!Open(Options.Files[0]))
        return false;
    // Asked in the editor; here refused, as nobody may be there to answer.
    if (!Options.Force)
        if (const auto question = NewerBackupQuestion(Doc, users, static_cast<int>(index)))
            return Refuse(ConsoleText(*question) + " (--force installs anyway)");
    // The count before the install is compared with the count after it, to tell a failure already
    // explained from a silent one.
    const int shown = Port.MessagesShown();
    if (InstallForHotSync(Doc, Port, users, static_cast<int>(index), false, true))
        return true;
    // A missing HotSync Manager key stops the install without a message.
    if (Port.MessagesShown() == shown)
        Refuse(
            "the HotSync Manager settings of Palm Desktop were not found; nothing was installed");
    return false;
}

} // namespace

// Gives the exit status of the program. Help and version are not carried out here.
int RunCommand(const TCliOptions& options, const TPdfPrinter& printPdf) {
    // These two return a status of their own, since diff has three outcomes and the rule at the
    // end knows only 0 and 1. They leave before a TRun is made.
    if (options.Command == TCliCommand::Diff)
        return DiffCommand(options);
    if (options.Command == TCliCommand::Rescue)
        return RescueCommand(options);
    TRun run(options);
    // Stays false for a command the switch does nothing for, which then ends with status 1.
    bool done = false;
    switch (options.Command) {
    case TCliCommand::Info:
        done = run.Info();
        break;
    case TCliCommand::Export:
        done = run.Export();
        break;
    case TCliCommand::Import:
        done = run.Import();
        break;
    case TCliCommand::Save:
        done = run.Save();
        break;
    case TCliCommand::Replace:
        done = run.Replace();
        break;
    case TCliCommand::Print:
        done = run.Print(printPdf);
        break;
    case TCliCommand::Users:
        done = run.Users();
        break;
    case TCliCommand::Install:
        done = run.Install();
        break;
    // Diff and Rescue have returned above; the labels are here so that the switch names each
    // command.
    case TCliCommand::Help:
    case TCliCommand::Version:
    case TCliCommand::Diff:
    case TCliCommand::Rescue:
        break;
    }
    // An error box counts even where the step goes on, as the user list
    // does after a users.dat it cannot read.
    return done && run.Port.ErrorsShown() == 0 ? 0 : 1;
}
