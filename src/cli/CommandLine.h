#pragma once

#include <optional>
#include <string>
#include <vector>

// The command line of velmo, checked for form only: what the files and the
// user list hold is checked when the command runs.
enum class TCliCommand {
    Help,
    Version,
    Info,
    Export,
    Import,
    Save,
    Replace,
    Print,
    Users,
    Install,
    Diff,
    Rescue
};

// What kind of text export and import read and write.
enum class TTextKind { Editor, Csv, Tsv, Json, Auto };

struct TCliOptions {
    TCliCommand Command = TCliCommand::Help;
    std::string HelpTopic;              // help: the command asked about; "" for all
    std::vector<std::string> Files;     // the positional arguments, in order
    TTextKind Kind = TTextKind::Editor; // import: Auto unless --type says
    int Type = 1;                    // the editor's type (Kind Editor), within the command's range
    std::optional<long long> Sort;   // --sort, any whole number
    bool Reverse = false;            // --reverse
    bool Yes = false;                // --yes
    bool Force = false;              // --force
    std::optional<long long> User;   // --user, any whole number
    bool Json = false;               // --type json (export, import), --json (info)
    bool Utf8 = false;               // the text's encoding (UTF-8 unless cp1252 for csv and tsv)
    bool Utf16 = false;              // --encoding utf16
    bool EncodingGiven = false;      // --encoding, for the guess of import
    bool Bom = false;                // --bom
    std::optional<std::string> Name; // import --name, in code page 1252
    char Separator = 0;              // --separator; 0 for the type's own
    char Comment = 0;                // --comment; 0 for none
    bool NoHeader = false;           // --no-header
    bool Strict = false;             // --strict
    bool CrLf = false;               // --eol crlf
    std::string Fields;              // --fields, as given
    std::optional<std::string> Find; // replace --find, in code page 1252
    std::optional<std::string> With; // replace --with, in code page 1252
    std::string Field;               // replace --field, as given; "" for all fields
    bool MatchCase = false;          // --case
    bool WholeCell = false;          // --whole
    bool DryRun = false;             // import --dry-run: say the guess, write nothing
    bool Verbose = false;            // import --verbose: say the guess; users --verbose: where
    bool Header = false;             // diff --header
    bool Brief = false;              // info --brief
};

// Reads args (the arguments after the program name). False with a one-line
// reason in error for a usage error.
bool ParseCommandLine(const std::vector<std::string>& args, TCliOptions& options,
                      std::string& error);

// The text of velmo --help, or of velmo help COMMAND for a command's name.
std::string UsageText(const std::string& command = "");
