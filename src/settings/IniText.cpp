/*
 * Holds an INI text as a list of raw lines and works out what they mean afresh on each call, so a
 * line that Set does not touch keeps its text. Parse fills Lines_, Get and Set walk it with
 * SectionName and KeyLine, and Serialize joins it again. Those helpers return views into the line
 * they are given, so a result must be used before that line is changed or moved.
 */
#include "settings/IniText.h"

namespace {

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Folds ASCII letters only and ignores the locale, so bytes above 127 in a name must match
// exactly.
char Lower(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// The name of a "[Section]" line, or nullopt for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    line.remove_prefix(1);
    // A missing ']' is forgiven: "[Files" gives Files. Text after the first ']' is dropped, which
    // is why Set refuses a section name that holds one.
    const size_t close = line.find(']');
    if (close != std::string_view::npos)
        line = line.substr(0, close);
    return Trim(line);
}

struct TKeyLine {
    std::string_view Key, Value;
};

// A "Key=Value" line; comments and lines without '=' are none.
std::optional<TKeyLine> KeyLine(std::string_view line) {
    std::string_view t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[')
        return std::nullopt;
    const size_t eq = t.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    std::string_view value = t.substr(eq + 1);
    // Blanks after '=' are layout; what follows is the value, trailing blanks
    // included, since a path may end in one.
    while (!value.empty() && IsBlank(value.front()))
        value.remove_prefix(1);
    // t has lost the line's trailing blanks, so the value is cut from line again, at the offset
    // where its text begins. In "Dir = /a  " that offset is 6 and the value is "/a  " with both
    // blanks. This works only because value still points into line.
    const size_t valueStart = static_cast<size_t>(value.data() - line.data());
    return TKeyLine{Trim(t.substr(0, eq)), line.substr(valueStart)};
}

bool HasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

TIniText TIniText::Parse(std::string_view bytes) {
    TIniText ini;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            ini.Lines_.emplace_back(bytes.substr(start));
            break;
        }
        ini.Lines_.emplace_back(bytes.substr(start, end - start));
        // CR LF counts as one break; without this step each such line would be followed by an
        // empty one. "a\r\n\nb" gives "a", "" and "b". A break at the very end adds no empty line.
        if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return ini;
}

std::optional<std::string> TIniText::Get(std::string_view section, std::string_view key) const {
    bool inSection = false;
    bool seenSection = false;
    for (const std::string& line : Lines_) {
        if (auto name = SectionName(line)) {
            if (inSection)
                return std::nullopt; // only the first section of that name counts
            inSection = !seenSection && SameName(*name, section);
            seenSection = seenSection || inSection;
            continue;
        }
        if (!inSection)
            continue;
        if (auto kv = KeyLine(line); kv && SameName(kv->Key, key))
            return std::string(kv->Value);
    }
    return std::nullopt;
}

bool TIniText::Set(std::string_view section, std::string_view key, std::string_view value) {
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
        section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos ||
        Trim(key).empty() || Trim(key) != key || Trim(section) != section ||
        // Read back, such a line would be a comment or a section, and the
        // blanks before a value's text are taken as layout (a value of
        // blanks only stays as it is).
        key.front() == ';' || key.front() == '[' ||
        (!value.empty() && IsBlank(value.front()) && !Trim(value).empty()))
        return false;
    std::string newLine = std::string(key) + "=" + std::string(value);

    size_t i = 0;
    for (; i < Lines_.size(); ++i)
        if (auto name = SectionName(Lines_[i]); name && SameName(*name, section))
            break;
    if (i == Lines_.size()) {
        if (!Lines_.empty() && !Trim(Lines_.back()).empty())
            Lines_.emplace_back();
        Lines_.push_back("[" + std::string(section) + "]");
        Lines_.push_back(std::move(newLine));
        return true;
    }
    // Starts at the header, so a section without content gets its key right below it. Blank lines
    // do not move it on: with "[A]", "x=1", "", "[B]" it ends at 1 and the new key goes in at 2,
    // which keeps the blank line in front of "[B]".
    size_t lastContent = i; // where a new key goes after
    for (size_t j = i + 1; j < Lines_.size(); ++j) {
        if (SectionName(Lines_[j]))
            break;
        if (auto kv = KeyLine(Lines_[j]); kv && SameName(kv->Key, key)) {
            // The whole line is replaced, so the caller's spelling of the key wins and blanks
            // around '=' go: "file1 = a" becomes "File1=b".
            Lines_[j] = std::move(newLine);
            return true;
        }
        if (!Trim(Lines_[j]).empty())
            lastContent = j;
    }
    Lines_.insert(Lines_.begin() + static_cast<std::ptrdiff_t>(lastContent + 1),
                  std::move(newLine));
    return true;
}

std::string TIniText::Serialize() const {
    std::string out;
    for (const std::string& line : Lines_) {
        out += line;
        out += '\n';
    }
    return out;
}
