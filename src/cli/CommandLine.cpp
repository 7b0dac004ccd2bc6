/*
 * Turns the arguments after the program name into a TCliOptions, or into a one-line reason why
 * they are refused. Two tables drive it: one row per command says which files and options it
 * takes, one row per option name says which bit it stands for and whether a value follows.
 * ParseCommandLine finds the command, walks the arguments once, storing values as they come, and
 * then checks what depends on several options together, because options may come in any order. It
 * stops at the first error and opens no file. UsageText builds the help from the same command
 * rows.
 */
#include "cli/CommandLine.h"

#include <cctype>
#include <cstring>
#include <limits>

#include "textio/TextGuess.h"
#include "textio/Utf8Text.h"

namespace {

// One bit per option, so that a set of options fits in an unsigned: the set a command takes, the
// set seen on the command line, and kStandardOnly. A new option needs a free bit, a row in
// kOptions, a place in the rows of its commands and a case in ParseCommandLine.
enum TOption : unsigned {
    kType = 1 << 0,
    kSort = 1 << 1,
    kReverse = 1 << 2,
    kYes = 1 << 3,
    kUser = 1 << 4,
    kEncoding = 1 << 5,
    kBom = 1 << 6,
    kJson = 1 << 7,
    kName = 1 << 8,
    kSeparator = 1 << 9,
    kComment = 1 << 10,
    kNoHeader = 1 << 11,
    kStrict = 1 << 12,
    kEol = 1 << 13,
    kFields = 1 << 14,
    kHelp = 1 << 15,
    kForce = 1 << 16,
    kDryRun = 1 << 17,
    kVerbose = 1 << 18,
    kFind = 1 << 19,
    kWith = 1 << 20,
    kField = 1 << 21,
    kCase = 1 << 22,
    kWhole = 1 << 23,
    kHeader = 1 << 24,
    kBrief = 1 << 25,
};
// The options that only the standard text types take.
constexpr unsigned kStandardOnly = kSeparator | kComment | kNoHeader | kStrict | kEol | kFields;

// A row serves both the parser and the help, so a change to Options or FileCount needs the
// matching change in Usage.
struct TCommandEntry {
    const char* Name;
    TCliCommand Command;
    // The files the command cannot do without; with fewer, ParseCommandLine reports the first one
    // missing.
    std::size_t FileCount;
    // The TOption bits the command accepts. kHelp is not listed in the rows, since the parser adds
    // it for every command.
    unsigned Options;
    std::size_t MoreFiles; // how many more files it takes
    int MaxType;           // the largest number for --type; 0 when the command has none
    const char* Usage;
};

// The full help prints the rows in this order. SIZE_MAX as MoreFiles, in the row of info, means
// that the number of files has no practical limit.
const TCommandEntry kCommands[] = {
    {"info", TCliCommand::Info, 1, kJson | kBrief, SIZE_MAX, 0,
     "  info FILE.pdb... [--json] [--brief]\n"
     "      show the name, date, fields and records of each file (--json: one JSON\n"
     "      object per file; --brief: one line per file: name, database name,\n"
     "      records x fields, date; control characters in names are shown as\n"
     "      escapes such as \\n)\n"},
    {"export", TCliCommand::Export, 2,
     kType | kEncoding | kBom | kSort | kReverse | kSeparator | kNoHeader | kEol | kFields | kForce,
     0, 3,
     "  export FILE.pdb OUT [--type T] [--encoding E] [--bom] [--sort F] [--reverse]\n"
     "         [--separator C] [--no-header] [--eol lf|crlf] [--fields LIST]\n"
     "      write the table as text; OUT - is standard output\n"
     "      T: csv (standard, quoted where needed), tsv (the same with tabs),\n"
     "      json (JSON Lines), or the editor's own types 1 comma, 2 semicolon,\n"
     "      3 tab (also comma, semicolon, tab; default 1)\n"
     "      csv and tsv: LF line ends unless --eol crlf; --no-header leaves out\n"
     "      the field names; --fields writes only the fields named or numbered\n"
     "      (comma-separated, in that order); --separator C another separator\n"},
    {"import", TCliCommand::Import, 2,
     kType | kEncoding | kYes | kSort | kReverse | kName | kSeparator | kComment | kNoHeader |
         kStrict | kForce | kDryRun | kVerbose,
     0, 4,
     "  import IN OUT.pdb [--type T] [--encoding E] [--yes] [--sort F] [--reverse]\n"
     "         [--name NAME] [--separator C] [--comment C] [--no-header] [--strict]\n"
     "         [--dry-run] [--verbose]\n"
     "      build a database from text; IN - is standard input, OUT - standard output\n"
     "      T: auto (the default), csv, tsv, json, or the editor's own types 1 to 4\n"
     "      (comma, semicolon, tab; 4 comma); the editor's types end lines at CR, or\n"
     "      at LF in a file without CR, and --yes goes on where the format looks wrong\n"
     "      auto tells from the first 64 KiB the encoding (a byte-order mark, UTF-8,\n"
     "      else cp1252), JSON Lines, the separator (comma, semicolon, tab, pipe,\n"
     "      colon or blanks), the editor's own types, and leading # comment lines;\n"
     "      where it cannot tell it says so: give --separator or --type\n"
     "      --dry-run says what it took in one line and writes nothing; --verbose\n"
     "      says the same line on standard error\n"
     "      auto, csv and tsv: ragged lines are filled, empty lines skipped;\n"
     "      --comment C skips lines that start with C; --no-header: the first line\n"
     "      is data; --separator blanks: runs of blanks and tabs, the last field\n"
     "      taking the rest of a longer line; what does not fit (records after the\n"
     "      5000th, fields after the 20th, texts over 199 characters) is left out\n"
     "      and said, or with --strict refused; --name NAME names the database\n"
     "      (1 to 31 characters)\n"},
    {"save", TCliCommand::Save, 2, kSort | kReverse | kForce, 0, 0,
     "  save FILE.pdb OUT.pdb [--sort F] [--reverse]\n"
     "      write the table to another database file; OUT - is standard output\n"},
    {"replace", TCliCommand::Replace, 2, kFind | kWith | kField | kCase | kWhole | kForce, 0, 0,
     "  replace FILE.pdb OUT.pdb --find TEXT --with TEXT [--field NAME] [--case] [--whole]\n"
     "      replace TEXT in the cells as the editor's Replace All does and write the\n"
     "      table to OUT (which may be FILE itself); the count goes to standard error\n"
     "      --field: only that field (a name, or a number from 1); --case: the case\n"
     "      of letters must match; --whole: only cells that are TEXT and nothing else;\n"
     "      a cell that would grow past 199 characters is cut and counted\n"},
    {"print", TCliCommand::Print, 2, kForce, 0, 0,
     "  print FILE.pdb OUT.pdf\n"
     "      print the table into a PDF file\n"},
    {"users", TCliCommand::Users, 0, kVerbose, 0, 0,
     "  users [--verbose]\n"
     "      list the Palm Desktop users (--verbose: also where Palm Desktop was found,\n"
     "      or where it was looked for)\n"},
    {"diff", TCliCommand::Diff, 2, kJson | kHeader, 0, 0,
     "  diff A B [--json] [--header]\n"
     "      show what differs between two tables (databases, or csv, tsv, txt or\n"
     "      jsonl text read as import reads it): fields first, then records as\n"
     "      -/+ lines of tab-separated cells and ~ Field: old -> new; --json: one\n"
     "      JSON object per change; --header: the database name, dates and flags\n"
     "      too; exit status 0 equal, 1 different, 2 trouble\n"},
    {"rescue", TCliCommand::Rescue, 2, kForce, 0, 0,
     "  rescue IN.pdb OUT.pdb [--force]\n"
     "      write what can still be read of a damaged database to OUT.pdb and say\n"
     "      what was left out; exit status 0 when anything was rescued\n"},
    {"install", TCliCommand::Install, 1, kUser | kForce, 0, 0,
     "  install FILE.pdb [--user INDEX] [--force]\n"
     "      install for the next HotSync of a Palm user (default: the user used last);\n"
     "      refused when the handheld's last HotSync backup of the database is newer\n"
     "      than FILE.pdb, unless --force\n"},
};

// Follows the command's own text in both forms of UsageText, so it must hold for one command as
// well as for all of them.
const char* const kCommonText =
    "--sort F sorts the records by field F (1 is the first field) before writing;\n"
    "--reverse sorts from large to small.\n"
    "--encoding E is utf-8, utf16 or cp1252 (the editor's bytes): csv and tsv are\n"
    "UTF-8 unless told, the editor's types cp1252; --bom starts a UTF-8 export\n"
    "with a byte-order mark, and one is skipped on import; utf16 is written\n"
    "little-endian with a byte-order mark, and read in the order its mark says.\n"
    "JSON Lines are always UTF-8: one object per record, keyed by field name\n"
    "(Field N for an empty or repeated name), every value a string; on import\n"
    "numbers, true and false are their text and null an empty cell.\n"
    "--force lets a command that writes replace a read-only file.\n"
    "Options take their value as --type csv or --type=csv; -h is --help, and\n"
    "-- ends the options (for a file name that begins with -).\n"
    "Messages go to standard error as 'velmo: FILE: what happened'.\n"
    "Exit status: 0 done, 1 refused or failed, 2 wrong command line.\n";

// Two names may share a flag, as --help and -h do; the parser goes by the flag once the name is
// found.
struct TOptionEntry {
    const char* Name;
    TOption Flag;
    bool HasValue;
};

// Names are matched exactly, case included. The order matters in one place: when several options
// need a standard text type, the error names the one that comes first here, not the one typed
// first.
const TOptionEntry kOptions[] = {
    {"--type", kType, true},        {"--sort", kSort, true},
    {"--reverse", kReverse, false}, {"--yes", kYes, false},
    {"--user", kUser, true},        {"--encoding", kEncoding, true},
    {"--bom", kBom, false},         {"--json", kJson, false},
    {"--name", kName, true},        {"--separator", kSeparator, true},
    {"--comment", kComment, true},  {"--no-header", kNoHeader, false},
    {"--strict", kStrict, false},   {"--eol", kEol, true},
    {"--fields", kFields, true},    {"--help", kHelp, false},
    {"--find", kFind, true},        {"--with", kWith, true},
    {"--field", kField, true},      {"--case", kCase, false},
    {"--whole", kWhole, false},     {"--force", kForce, false},
    {"-h", kHelp, false},           {"--dry-run", kDryRun, false},
    {"--verbose", kVerbose, false}, {"--header", kHeader, false},
    {"--brief", kBrief, false},
};

// The names the usage gives a command's files, in order.
const char* ArgumentName(TCliCommand command, std::size_t index) {
    // ParseCommandLine passes the number of files it already has as index, which is the index of
    // the first missing one. Info and Install need a single file, so for them the index makes no
    // difference.
    switch (command) {
    case TCliCommand::Import:
        return index == 0 ? "IN" : "OUT";
    case TCliCommand::Info:
    case TCliCommand::Install:
        return "FILE.pdb";
    case TCliCommand::Diff:
        return index == 0 ? "A" : "B";
    case TCliCommand::Rescue:
        return index == 0 ? "IN.pdb" : "OUT.pdb";
    default:
        return index == 0 ? "FILE.pdb" : "OUT";
    }
}

// "UTF-8" as well as "utf-8".
bool SameLetters(const std::string& a, const char* b) {
    // Only a is lowered, so b must be given in lower case or it can never match. Equal lengths
    // also keep b[i] within b in the loop below.
    if (a.size() != std::strlen(b))
        return false;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 are where char is signed.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i])
            return false;
    return true;
}

// An optional sign and at least one digit, nothing else. Values too large
// for a field or user number are kept as a value that no list has.
bool ParseWholeNumber(const std::string& text, long long& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Nothing after the sign, or nothing at all: "", "+" and "-" are no numbers.
    if (i == text.size())
        return false;
    long long magnitude = 0;
    // One more than the largest int, 2147483648. A magnitude that has reached it is already too
    // large for a field or user number.
    constexpr long long kCap = std::numeric_limits<int>::max() + 1LL;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        // Further digits are still checked but no longer added, so the sum cannot overflow however
        // long the text is. "99999999999" stops growing at 9999999999; the largest result possible
        // is 21474836479, from 2147483647 followed by a 9.
        if (magnitude < kCap)
            magnitude = magnitude * 10 + (text[i] - '0');
    }
    // Set only on success; a refused text leaves the caller's value as it was.
    value = negative ? -magnitude : magnitude;
    return true;
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

// The match is exact, so "Info" is not found. The result points into the static table and stays
// valid; it is nullptr for an unknown name, the empty one included.
const TCommandEntry* FindCommand(const std::string& name) {
    for (const TCommandEntry& entry : kCommands)
        if (name == entry.Name)
            return &entry;
    return nullptr;
}

// --type: a number of the editor's, or a name.
bool ParseType(const std::string& value, const TCommandEntry& command, TCliOptions& options,
               std::string& error) {
    // Type 0 marks the kinds that are not the editor's own and so have no number.
    static const struct {
        const char* Name;
        TTextKind Kind;
        int Type;
    } kNames[] = {{"comma", TTextKind::Editor, 1}, {"semicolon", TTextKind::Editor, 2},
                  {"tab", TTextKind::Editor, 3},   {"csv", TTextKind::Csv, 0},
                  {"tsv", TTextKind::Tsv, 0},      {"json", TTextKind::Json, 0},
                  {"auto", TTextKind::Auto, 0}};
    // "auto" counts only for import. For export it matches nothing here, fails as a number below
    // and ends in the error, whose list leaves out auto for that command.
    for (const auto& n : kNames)
        if (SameLetters(value, n.Name) &&
            (n.Kind != TTextKind::Auto || command.Command == TCliCommand::Import)) {
            options.Kind = n.Kind;
            // Kinds without an editor type get 1, so that Type is at least 1 whatever was chosen.
            options.Type = n.Type ? n.Type : 1;
            return true;
        }
    long long number = 0;
    // The range is checked while the number is still a long long, which makes the cast to int
    // below exact. MaxType differs by command: 4 is taken by import and refused by export, whose
    // largest type is 3.
    if (!ParseWholeNumber(value, number) || number < 1 || number > command.MaxType) {
        error = "--type of " + std::string(command.Name) + " must be " +
                (command.Command == TCliCommand::Import ? "auto, " : "") +
                "csv, tsv, json, comma, semicolon, tab or 1 to " + std::to_string(command.MaxType) +
                ", not " + Quoted(value);
        return false;
    }
    // A number means the same as the editor's name for it: --type 2 and --type semicolon both give
    // Kind Editor and Type 2.
    options.Kind = TTextKind::Editor;
    options.Type = static_cast<int>(number);
    return true;
}

// A separator or comment character: one byte ("tab" or \t for a tab).
bool ParseCharacter(const std::string& option, const std::string& value, char& c,
                    std::string& error) {
    // The first comparison is with two characters, a backslash and a t, as a shell passes them on.
    // "blanks" is a separator only; for --comment it is refused as too long. kBlanks is a marker
    // for runs of blanks and tabs, not a character to look for in the text.
    if (value == "\\t" || SameLetters(value, "tab"))
        c = '\t';
    else if (option == "--separator" && SameLetters(value, "blanks"))
        c = kBlanks;
    else if (value.size() == 1 && value[0] != '"' && value[0] != '\r' && value[0] != '\n')
        c = value[0];
    else {
        // The length is counted in bytes, so a character such as é, two bytes in UTF-8, is
        // refused, as is an empty value. c keeps its former value then.
        error = option + " must be one character other than a quote or a line break, not " +
                Quoted(value);
        return false;
    }
    return true;
}

} // namespace

bool ParseCommandLine(const std::vector<std::string>& args, TCliOptions& options,
                      std::string& error) {
    // Starts from the defaults, so that nothing of an earlier call remains in options.
    options = TCliOptions();
    if (args.empty()) {
        error = "no command given";
        return false;
    }
    const std::string& first = args[0];
    if (first == "--help" || first == "-h" || first == "--version" || first == "help") {
        const bool topicAllowed = first == "help";
        // Only the word help takes a topic. "help info" passes, "help info x" is refused for x,
        // and "--help info" is refused for info.
        if (args.size() > (topicAllowed ? 2 : 1)) {
            error = "extra argument " + Quoted(args[topicAllowed ? 2 : 1]);
            return false;
        }
        if (topicAllowed && args.size() == 2) {
            // Checked here because UsageText gives the full text for a name it does not know
            // instead of reporting it.
            if (!FindCommand(args[1])) {
                error = "unknown command " + Quoted(args[1]);
                return false;
            }
            options.HelpTopic = args[1];
        }
        options.Command = first == "--version" ? TCliCommand::Version : TCliCommand::Help;
        return true;
    }
    const TCommandEntry* command = FindCommand(first);
    if (!command) {
        // A lone "-" is called a command, since it has no option name after the dash.
        error = (first.size() > 1 && first[0] == '-' ? "unknown option " : "unknown command ") +
                Quoted(first);
        return false;
    }
    options.Command = command->Command;
    // Must come before the loop, where --type may replace it. For the other commands Kind stays
    // Editor unless --type says otherwise.
    if (command->Command == TCliCommand::Import)
        options.Kind = TTextKind::Auto;

    bool onlyFiles = false; // after "--" every argument is a file
    bool encodingGiven = false;
    // The flags of the options seen so far, for the check against kStandardOnly after the loop.
    unsigned given = 0;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Only the first "--" is dropped; a second one is taken as a file name.
        if (!onlyFiles && arg == "--") {
            onlyFiles = true;
            continue;
        }
        // A lone "-" is shorter than two characters and so counts as a file: it stands for
        // standard input or output.
        if (onlyFiles || arg.size() < 2 || arg[0] != '-') {
            if (arg.empty()) {
                error = "empty file name";
                return false;
            }
            // Compared by subtraction because FileCount + MoreFiles would wrap to 0 for info (1 +
            // SIZE_MAX). The first test keeps the subtraction itself from going below zero. For
            // save, with 2 and 0, the third file gives 2 - 2 == 0 and is refused.
            if (options.Files.size() >= command->FileCount &&
                options.Files.size() - command->FileCount == command->MoreFiles) {
                error = "extra argument " + Quoted(arg);
                return false;
            }
            options.Files.push_back(arg);
            continue;
        }
        // --option=value as well as --option value.
        const std::size_t equals = arg.find('=');
        // Without an equals sign the position is npos, and substr gives the whole argument.
        const std::string name = arg.substr(0, equals);
        // An option that exists but is not in the command's set stays nullptr here, so it is
        // reported as unknown for this command.
        const TOptionEntry* option = nullptr;
        for (const TOptionEntry& entry : kOptions)
            if (name == entry.Name && ((command->Options | kHelp) & entry.Flag))
                option = &entry;
        if (!option) {
            error = "unknown option " + Quoted(name) + " for " + command->Name;
            // A single dash may well be the start of a file name, so the message says how to give
            // one.
            if (arg[1] != '-')
                error += "; use -- before a file name that begins with '-'";
            return false;
        }
        // Help ends the parsing at once: what was read before is dropped and what follows is not
        // checked. An error further left has already been returned.
        if (option->Flag == kHelp) {
            options = TCliOptions();
            options.Command = TCliCommand::Help;
            options.HelpTopic = command->Name;
            return true;
        }
        std::string value;
        // The value begins after the first equals sign, so --find=a=b looks for "a=b". "--with="
        // gives an empty value, which is not the same as a missing one.
        if (equals != std::string::npos) {
            if (!option->HasValue) {
                error = "option " + name + " takes no value";
                return false;
            }
            value = arg.substr(equals + 1);
        } else if (option->HasValue) {
            if (i + 1 == args.size()) {
                error = "option " + name + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like, so --sort -1 reads -1 as the
            // number. The step of i keeps it from being read again as a file or an option.
            value = args[++i];
        }
        given |= option->Flag;
        long long number = 0;
        switch (option->Flag) {
        case kType:
            if (!ParseType(value, *command, options, error))
                return false;
            break;
        case kEncoding:
            if (SameLetters(value, "utf-8") || SameLetters(value, "utf8")) {
                options.Utf8 = true;
            } else if (SameLetters(value, "utf16") || SameLetters(value, "utf-16")) {
                // Utf8 is set along with Utf16 and then only means "not code page 1252". Code that
                // tells the encodings apart must therefore ask for Utf16 before it takes Utf8 at
                // its word.
                options.Utf8 = true;
                options.Utf16 = true;
            } else if (SameLetters(value, "cp1252")) {
                options.Utf8 = false;
            } else {
                error = "--encoding must be utf-8, utf16 or cp1252, not " + Quoted(value);
                return false;
            }
            encodingGiven = true;
            break;
        case kBom:
            options.Bom = true;
            break;
        case kJson:
            options.Json = true;
            break;
        case kSort:
        case kUser:
            // Only the form is checked. Whether such a field or user exists is known once the
            // command has the table or the user list.
            if (!ParseWholeNumber(value, number)) {
                error = name + " needs a whole number, not " + Quoted(value);
                return false;
            }
            (option->Flag == kSort ? options.Sort : options.User) = number;
            break;
        case kReverse:
            options.Reverse = true;
            break;
        case kYes:
            options.Yes = true;
            break;
        case kForce:
            options.Force = true;
            break;
        case kName: {
            std::string ansi;
            const TUtf8Decoding decoding = Utf8ToAnsi(value, ansi);
            // The length is that of the converted text, one byte per character: "Café" is five
            // bytes in UTF-8 but counts as four. Characters the code page lacks are refused
            // instead of being replaced, and so is a value that begins with a byte-order mark,
            // whatever its conversion gives.
            if (!decoding.Valid || decoding.Replaced > 0 || ansi.empty() || ansi.size() > 31 ||
                value.substr(0, 3) == kUtf8Bom) {
                error = "--name must be 1 to 31 characters of code page 1252, not " + Quoted(value);
                return false;
            }
            options.Name = ansi;
            break;
        }
        case kSeparator:
            if (!ParseCharacter(name, value, options.Separator, error))
                return false;
            break;
        case kComment:
            if (!ParseCharacter(name, value, options.Comment, error))
                return false;
            break;
        case kNoHeader:
            options.NoHeader = true;
            break;
        case kStrict:
            options.Strict = true;
            break;
        case kEol:
            if (SameLetters(value, "lf") || SameLetters(value, "crlf")) {
                // Only the two spellings get this far, so what is not crlf is lf.
                options.CrLf = SameLetters(value, "crlf");
            } else {
                error = "--eol must be lf or crlf, not " + Quoted(value);
                return false;
            }
            break;
        case kFields:
            // An empty Fields means that the option was not given, so an empty list has to be
            // refused here. The names are looked up only when the table is open.
            if (value.empty()) {
                error = "--fields needs a list of fields";
                return false;
            }
            options.Fields = value;
            break;
        case kFind:
        // The text is converted because the cells are compared in code page 1252; a character
        // without a place there is refused, as a replaced one would search for or write something
        // else.
        case kWith: {
            std::string ansi;
            const TUtf8Decoding decoding = Utf8ToAnsi(value, ansi);
            if (!decoding.Valid || decoding.Replaced > 0) {
                error = name + " must be text of code page 1252, not " + Quoted(value);
                return false;
            }
            // Only --find must not be empty. An empty --with is accepted, and the optional keeps
            // it apart from one not given.
            if (option->Flag == kFind && ansi.empty()) {
                error = "--find needs a text";
                return false;
            }
            (option->Flag == kFind ? options.Find : options.With) = ansi;
            break;
        }
        case kField:
            // An empty Field stands for all fields, so an empty value would widen the replacing
            // instead of limiting it.
            if (value.empty()) {
                error = "--field needs a field";
                return false;
            }
            options.Field = value;
            break;
        case kCase:
            options.MatchCase = true;
            break;
        case kWhole:
            options.WholeCell = true;
            break;
        case kDryRun:
            options.DryRun = true;
            break;
        case kVerbose:
            options.Verbose = true;
            break;
        case kHeader:
            options.Header = true;
            break;
        case kBrief:
            options.Brief = true;
            break;
        // Dealt with before the switch; the case is here so that the switch names each flag.
        case kHelp:
            break;
        }
    }
    // The number of files given is also the index of the first one missing: import with one file
    // lacks index 1, OUT.
    if (options.Files.size() < command->FileCount) {
        error = "missing argument " +
                std::string(ArgumentName(command->Command, options.Files.size())) + " for " +
                command->Name;
        return false;
    }
    // Asks whether the options were given, not whether they hold text. When both are missing,
    // --find is the one named.
    if (options.Command == TCliCommand::Replace && (!options.Find || !options.With)) {
        error = std::string(options.Find ? "--with" : "--find") + " is needed for replace";
        return false;
    }
    options.EncodingGiven = encodingGiven;
    // Worked out only now because --type may stand after the options that depend on it. Export
    // without --type has Kind Editor and is not standard, while import without it is Auto and is.
    const bool standard = options.Kind == TTextKind::Csv || options.Kind == TTextKind::Tsv ||
                          options.Kind == TTextKind::Auto;
    // --type json and the --json of info and diff end in the same flag, so the commands need to
    // look only at Json.
    options.Json = options.Json || options.Kind == TTextKind::Json;
    // Standard text is UTF-8 unless told; the editor's types are its bytes.
    if (standard && !encodingGiven)
        options.Utf8 = true;
    // Refused rather than ignored: export with --separator and no --type stops here. With --strict
    // and --separator both given to an editor's type, --separator is named, as it comes first in
    // kOptions.
    if ((given & kStandardOnly) && !standard) {
        for (const TOptionEntry& entry : kOptions)
            if (given & kStandardOnly & entry.Flag) {
                error = std::string(entry.Name) + " needs --type auto, csv or tsv";
                return false;
            }
    }
    if (options.Brief && options.Json) {
        error = "--brief and --json do not go together";
        return false;
    }
    // Reverse only says which way --sort goes; alone it would do nothing.
    if (options.Reverse && !options.Sort) {
        error = "--reverse needs --sort";
        return false;
    }
    // Has to follow the default for Utf8 above: --type csv --bom passes without --encoding, while
    // --type 1 --bom does not. With utf16 the mark is written anyway, so --bom is refused there.
    if (options.Bom && (!options.Utf8 || options.Utf16)) {
        error = "--bom needs --encoding utf-8";
        return false;
    }
    // Only import is limited: export can write the editor's types as UTF-16.
    if (options.Utf16 && options.Kind == TTextKind::Editor &&
        command->Command == TCliCommand::Import) {
        error = "--encoding utf16 needs --type auto, csv or tsv";
        return false;
    }
    // Even --encoding utf-8 is refused, since the option has nothing to choose here.
    if (options.Kind == TTextKind::Json && encodingGiven) {
        error = "--type json is always UTF-8: leave out --encoding";
        return false;
    }
    return true;
}

// An empty or unknown name finds no row and gets the full text.
std::string UsageText(const std::string& command) {
    if (const TCommandEntry* entry = FindCommand(command))
        return std::string("Usage:\n") + entry->Usage + "\n" + kCommonText;
    std::string text = "Usage: velmo COMMAND [ARGUMENTS] [OPTIONS]\n"
                       "\n"
                       "Commands:\n";
    for (const TCommandEntry& entry : kCommands)
        text += entry.Usage;
    text += "  help [COMMAND], COMMAND --help\n"
            "      show this text, or that of one command\n"
            "  --version\n"
            "      show the version\n"
            "\n";
    return text + kCommonText;
}
