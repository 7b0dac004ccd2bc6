#pragma once

#include <optional>
#include <string>
#include <vector>

// The command line of velmo, checked for form only: what the files and the
// user list hold is checked when the command runs.
enum class TCliCommand { Help, Version, Info, Export, Import, Save, Print, Users, Install };

struct TCliOptions {
    TCliCommand Command = TCliCommand::Help;
    std::vector<std::string> Files; // the positional arguments, in order
    int Type = 1;                   // --type, within the command's range
    std::optional<long long> Sort;  // --sort, any whole number
    bool Reverse = false;           // --reverse
    bool Yes = false;               // --yes
    std::optional<long long> User;  // --user, any whole number
    bool Json = false;              // --type json (export, import), --json (info)
    bool Utf8 = false;              // --encoding utf-8
    bool Bom = false;               // --bom
};

// Reads args (the arguments after the program name). False with a one-line
// reason in error for a usage error.
bool ParseCommandLine(const std::vector<std::string>& args, TCliOptions& options,
                      std::string& error);

// The text of velmo --help.
const char* UsageText();
