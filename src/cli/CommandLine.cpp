#include "cli/CommandLine.h"

#include <cctype>
#include <cstring>
#include <limits>

namespace {

enum TOption : unsigned {
    kType = 1,
    kSort = 2,
    kReverse = 4,
    kYes = 8,
    kUser = 16,
    kEncoding = 32,
    kBom = 64,
    kJson = 128
};

struct TCommandEntry {
    const char* Name;
    TCliCommand Command;
    std::size_t FileCount;
    unsigned Options;
    int MaxType; // the largest --type; 0 when the command has none
};

const TCommandEntry kCommands[] = {
    {"info", TCliCommand::Info, 1, kJson, 0},
    {"export", TCliCommand::Export, 2, kType | kEncoding | kBom | kSort | kReverse, 3},
    {"import", TCliCommand::Import, 2, kType | kEncoding | kYes | kSort | kReverse, 4},
    {"save", TCliCommand::Save, 2, kSort | kReverse, 0},
    {"print", TCliCommand::Print, 2, 0, 0},
    {"users", TCliCommand::Users, 0, 0, 0},
    {"install", TCliCommand::Install, 1, kUser, 0},
};

struct TOptionEntry {
    const char* Name;
    TOption Flag;
    bool HasValue;
};

const TOptionEntry kOptions[] = {
    {"--type", kType, true}, {"--sort", kSort, true},  {"--reverse", kReverse, false},
    {"--yes", kYes, false},  {"--user", kUser, true},  {"--encoding", kEncoding, true},
    {"--bom", kBom, false},  {"--json", kJson, false},
};

// "UTF-8" as well as "utf-8".
bool SameLetters(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b))
        return false;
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
    if (i == text.size())
        return false;
    long long magnitude = 0;
    constexpr long long kCap = std::numeric_limits<int>::max() + 1LL;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        if (magnitude < kCap)
            magnitude = magnitude * 10 + (text[i] - '0');
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

} // namespace

bool ParseCommandLine(const std::vector<std::string>& args, TCliOptions& options,
                      std::string& error) {
    options = TCliOptions();
    if (args.empty()) {
        error = "no command given";
        return false;
    }
    const std::string& first = args[0];
    if (first == "--help" || first == "-h" || first == "--version") {
        if (args.size() > 1) {
            error = "extra argument " + Quoted(args[1]);
            return false;
        }
        options.Command = first == "--version" ? TCliCommand::Version : TCliCommand::Help;
        return true;
    }
    const TCommandEntry* command = nullptr;
    for (const TCommandEntry& entry : kCommands)
        if (first == entry.Name)
            command = &entry;
    if (!command) {
        error = (first.size() > 1 && first[0] == '-' ? "unknown option " : "unknown command ") +
                Quoted(first);
        return false;
    }
    options.Command = command->Command;

    bool onlyFiles = false; // after "--" every argument is a file
    bool encodingGiven = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!onlyFiles && arg == "--") {
            onlyFiles = true;
            continue;
        }
        if (onlyFiles || arg.size() < 2 || arg[0] != '-') {
            if (arg.empty()) {
                error = "empty file name";
                return false;
            }
            if (options.Files.size() == command->FileCount) {
                error = "extra argument " + Quoted(arg);
                return false;
            }
            options.Files.push_back(arg);
            continue;
        }
        const TOptionEntry* option = nullptr;
        for (const TOptionEntry& entry : kOptions)
            if (arg == entry.Name && (command->Options & entry.Flag))
                option = &entry;
        if (!option) {
            error = "unknown option " + Quoted(arg) + " for " + command->Name;
            return false;
        }
        std::string value;
        if (option->HasValue) {
            if (i + 1 == args.size()) {
                error = "option " + arg + " needs a value";
                return false;
            }
            value = args[++i];
        }
        long long number = 0;
        switch (option->Flag) {
        case kType:
            if (SameLetters(value, "json")) {
                options.Json = true;
                options.Type = 1;
                break;
            }
            if (!ParseWholeNumber(value, number) || number < 1 || number > command->MaxType) {
                error = "--type of " + std::string(command->Name) + " must be 1 to " +
                        std::to_string(command->MaxType) + " or json, not " + Quoted(value);
                return false;
            }
            options.Json = false;
            options.Type = static_cast<int>(number);
            break;
        case kEncoding:
            if (SameLetters(value, "utf-8")) {
                options.Utf8 = true;
            } else if (SameLetters(value, "cp1252")) {
                options.Utf8 = false;
            } else {
                error = "--encoding must be cp1252 or utf-8, not " + Quoted(value);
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
            if (!ParseWholeNumber(value, number)) {
                error = arg + " needs a whole number, not " + Quoted(value);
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
        }
    }
    if (options.Files.size() < command->FileCount) {
        error = "missing argument for " + std::string(command->Name);
        return false;
    }
    // Reverse only says which way --sort goes; alone it would do nothing.
    if (options.Reverse && !options.Sort) {
        error = "--reverse needs --sort";
        return false;
    }
    if (options.Bom && !options.Utf8) {
        error = "--bom needs --encoding utf-8";
        return false;
    }
    if (options.Json && encodingGiven) {
        error = "--type json is always UTF-8: leave out --encoding";
        return false;
    }
    return true;
}

const char* UsageText() {
    return "Usage: velmo COMMAND [ARGUMENTS] [OPTIONS]\n"
           "\n"
           "Commands:\n"
           "  info FILE.pdb [--json]            show the name, date, fields and records\n"
           "                                    (--json: as one JSON object)\n"
           "  export FILE.pdb OUT [--type T] [--encoding E] [--bom] [--sort F] [--reverse]\n"
           "                                    write the table as separated text\n"
           "                                    (T: 1 comma, 2 semicolon, 3 tab; default 1)\n"
           "                                    or, with T json, as JSON Lines\n"
           "  import IN OUT.pdb [--type T] [--encoding E] [--yes] [--sort F] [--reverse]\n"
           "                                    build a database from separated text\n"
           "                                    (T: 1 comma, 2 semicolon, 3 tab, 4 comma;\n"
           "                                    --yes goes on where the format looks wrong)\n"
           "                                    or, with T json, from JSON Lines\n"
           "  save FILE.pdb OUT.pdb [--sort F] [--reverse]\n"
           "                                    write the table to another database file\n"
           "  print FILE.pdb OUT.pdf            print the table into a PDF file\n"
           "  users                             list the Palm Desktop users\n"
           "  install FILE.pdb [--user INDEX]   install for the next HotSync of a Palm user\n"
           "                                    (default: the user used last)\n"
           "  --help                            show this text\n"
           "  --version                         show the version\n"
           "\n"
           "--sort F sorts the records by field F (1 is the first field) before writing;\n"
           "--reverse sorts from large to small. Messages go to standard error.\n"
           "--encoding E is cp1252 (the default, the editor's bytes) or utf-8; --bom\n"
           "starts a UTF-8 export with a byte-order mark. JSON Lines are always UTF-8:\n"
           "one object per record, keyed by field name (Field N for an empty or\n"
           "repeated name), every value a string.\n"
           "Exit status: 0 done, 1 refused or failed, 2 wrong command line.\n";
}
