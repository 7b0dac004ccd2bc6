#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The plain INI form of the settings file: "[Section]" lines and "Key=Value"
// lines. Values stand as they are (no quoting, no escapes); section and key
// names match without regard to case. Every other line (comments, blank
// lines, junk) is kept as it was, so a rewrite changes only the values set.
// Hand-written rather than QSettings: that one matches names by its own case
// rules, reads backslashes and quotes as escapes and, on writing, drops the
// comments and the order of the lines.
class TIniText {
public:
    // Splits bytes at LF, CR LF or a lone CR. Never fails.
    static TIniText Parse(std::string_view bytes);

    // The value of the first matching key in the first matching section.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    // Replaces the first matching key, or adds it at the end of the section,
    // or adds the section at the end. False (nothing changed) for names or
    // values that the form cannot hold: line breaks, '=' or ']' in a name, a
    // key that begins with ';' or '[', a value whose text follows blanks.
    bool Set(std::string_view section, std::string_view key, std::string_view value);

    // Lines joined by LF, the last one ended too.
    std::string Serialize() const;

    const std::vector<std::string>& Lines() const { return Lines_; }

private:
    std::vector<std::string> Lines_;
};
