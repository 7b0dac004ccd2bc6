/*
 * Keeps a Wine registry text as raw bytes plus the offsets of its section headers, and decodes
 * names and values from those bytes on each query. A lookup goes from a key to its sections
 * through a cached header comparison, then walks their lines, treating a value and its continued
 * lines as one unit. Where a key or value occurs more than once, the last occurrence wins, for
 * reading and for writing alike. Edits splice text into the bytes and leave the rest as it was.
 * Offsets and cache describe one state of the bytes, so each edit must end by indexing again.
 */
#include "palm/WineRegText.h"

#include <QChar>
#include <QStringList>
#include <cstdio>
#include <cstring>

namespace {
const char kHeader[] = "WINE REGISTRY Version 2";

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The caller must have checked the digit with IsHex. Setting bit 0x20 turns an upper case letter
// into its lower case one: 'B' is 0x42, becomes 0x62, and gives 11.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// A UTF-8 character at pos; a byte that starts no valid sequence stands
// for itself.
char32_t DecodeUtf8(const std::string& s, std::size_t& pos, std::size_t end) {
    const auto lead = static_cast<unsigned char>(s[pos]);
    // The number of continuation bytes that the lead byte announces. 0xC0, 0xC1 and anything above
    // 0xF4 cannot start a sequence and count as none.
    const int more = lead >= 0xC2 && lead <= 0xDF   ? 1
                     : lead >= 0xE0 && lead <= 0xEF ? 2
                     : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                    : 0;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // further bytes. The bytes C3 A9 give 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t v = lead & (0x3F >> more);
    // The whole sequence must lie before end, so a character cut off there is not read past it.
    bool valid = more > 0 && end - pos > static_cast<std::size_t>(more);
    for (int i = 1; valid && i <= more; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + static_cast<std::size_t>(i)]);
        valid = (b & 0xC0) == 0x80;
        v = v << 6 | (b & 0x3F);
    }
    if (!valid) {
        // Passing exactly one byte keeps the scan moving and lets the next byte be tried as a
        // start of its own.
        ++pos;
        return lead;
    }
    pos += static_cast<std::size_t>(more) + 1;
    return v;
}

// One character of an escaped text at pos (which it passes), up to end.
// False at end or at an unescaped stop character (which pos is left on).
bool NextChar(const std::string& s, std::size_t& pos, std::size_t end, char stop, char32_t& out) {
    // Escapes are consumed as a pair further down, so a stop character met here is an unescaped
    // one.
    if (pos >= end || s[pos] == stop)
        return false;
    const auto byte = static_cast<unsigned char>(s[pos]);
    // A backslash that is the last byte before end has nothing to escape and is returned as
    // itself.
    if (byte == '\\' && pos + 1 < end) {
        const char e = s[pos + 1];
        pos += 2;
        switch (e) {
        case 'a':
            out = 7;
            return true;
        case 'b':
            out = 8;
            return true;
        case 'e':
            out = 27;
            return true;
        case 'f':
            out = 12;
            return true;
        case 'n':
            out = '\n';
            return true;
        case 'r':
            out = '\r';
            return true;
        case 't':
            out = '\t';
            return true;
        case 'v':
            out = 11;
            return true;
        // Takes one to four hex digits, so \x41 and \x0041 both give 'A'. With no digit after it,
        // the escape is the letter x.
        case 'x': {
            char32_t v = 0;
            int n = 0;
            for (; n < 4 && pos < end && IsHex(s[pos]); ++n)
                v = v * 16 + static_cast<char32_t>(HexValue(s[pos++]));
            out = n ? v : U'x';
            return true;
        }
        default:
            // Octal, at most three digits including the one already read: \101 gives 65.
            if (e >= '0' && e <= '7') {
                char32_t v = static_cast<char32_t>(e - '0');
                for (int n = 1; n < 3 && pos < end && s[pos] >= '0' && s[pos] <= '7'; ++n)
                    v = v * 8 + static_cast<char32_t>(s[pos++] - '0');
                out = v;
                return true;
            }
            // Any other ASCII character stands for itself, which is how an escaped backslash,
            // quote or bracket comes back.
            if (static_cast<unsigned char>(e) < 0x80) {
                out = static_cast<unsigned char>(e);
                return true;
            }
            // pos is already behind the lead byte, which DecodeUtf8 needs to see, so it goes back
            // by one.
            --pos; // an escaped character of several bytes is taken whole
            out = DecodeUtf8(s, pos, end);
            return true;
        }
    }
    if (byte < 0x80) {
        out = byte;
        ++pos;
        return true;
    }
    out = DecodeUtf8(s, pos, end);
    return true;
}

// Letter case is folded unit by unit, the same way on both sides.
char16_t Fold(char16_t unit) {
    if (unit < 0x80)
        return unit >= 'A' && unit <= 'Z' ? static_cast<char16_t>(unit + ('a' - 'A')) : unit;
    return QChar(unit).toCaseFolded().unicode();
}

// One unit in gives one unit out, so positions and length match the unfolded text. HeaderNames
// relies on this when it folds a header one unit at a time.
std::u16string Folded(const QString& text) {
    std::u16string out;
    for (const QChar c : text)
        out += Fold(c.unicode());
    return out;
}

// A character above U+FFFF becomes a surrogate pair. A pair written as two \x escapes arrives here
// as two units and ends up the same in the string. Values beyond Unicode, which a four-byte
// sequence can still yield, become U+FFFD.
void Append(QString& text, char32_t c) {
    if (c > 0x10FFFF)
        c = 0xFFFD;
    if (QChar::requiresSurrogates(c)) {
        text += QChar(QChar::highSurrogate(c));
        text += QChar(QChar::lowSurrogate(c));
    } else {
        text += QChar(static_cast<char16_t>(c));
    }
}

// The quoted text starting at pos (on the opening quote); pos ends after
// the closing one. False when it does not close within end.
bool ReadQuoted(const std::string& s, std::size_t& pos, std::size_t end, QString& out) {
    if (pos >= end || s[pos] != '"')
        return false;
    ++pos;
    out.clear();
    char32_t c = 0;
    while (NextChar(s, pos, end, '"', c))
        Append(out, c);
    // NextChar also stops at end, so the closing quote has to be checked. On failure out may hold
    // the part read so far.
    if (pos >= end || s[pos] != '"')
        return false;
    ++pos;
    return true;
}

// The index of the newline, or the size of the text when the last line has none. Callers compare
// with the size to know whether there is a newline to step over.
std::size_t LineEnd(const std::string& s, std::size_t pos) {
    const void* nl = std::memchr(s.data() + pos, '\n', s.size() - pos);
    return nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - s.data()) : s.size();
}

// The line from pos without its end, trailing white space and CR dropped.
std::size_t TrimmedEnd(const std::string& s, std::size_t pos, std::size_t end) {
    while (end > pos && (s[end - 1] == '\r' || s[end - 1] == ' ' || s[end - 1] == '\t'))
        --end;
    return end;
}

// White space and a CR after the backslash do not count, so files with CRLF line ends continue
// their values in the same way.
bool EndsContinued(const std::string& s, std::size_t pos, std::size_t end) {
    const std::size_t t = TrimmedEnd(s, pos, end);
    return t > pos && s[t - 1] == '\\';
}

bool StartsValue(const std::string& s, std::size_t pos) {
    return pos < s.size() && (s[pos] == '"' || s[pos] == '@');
}

// A value whose line ends in a backslash goes on in the next line, and so
// on. The start of the line after the value that starts at pos; dataEnd
// gets the end of its last line.
std::size_t ValueLines(const std::string& s, std::size_t pos, std::size_t& dataEnd) {
    for (;;) {
        const std::size_t end = LineEnd(s, pos);
        dataEnd = end;
        const std::size_t next = end < s.size() ? end + 1 : end;
        // A continued value at the end of the text stops here too. Its last line then still ends
        // in a backslash, which Index notes in OpenAtEnd_.
        if (!EndsContinued(s, pos, end) || next >= s.size())
            return next;
        pos = next;
    }
}

// Where a value line's name ends and what it is; false for no value line.
bool ReadValueName(const std::string& s, std::size_t& pos, std::size_t end, QString& name) {
    // The unnamed default value is written @ and has an empty name here. In either form pos ends
    // behind the name, where callers expect the equals sign.
    if (pos < end && s[pos] == '@') {
        ++pos;
        name.clear();
        return true;
    }
    return ReadQuoted(s, pos, end, name);
}

// Hex bytes "01,02,\" over the value's lines, from pos on.
std::string HexBytes(const std::string& s, std::size_t pos, std::size_t end) {
    std::string out;
    // The high digit waiting for its partner, or -1. A comma drops a lone digit, while
    // backslashes, line ends and indentation are passed over, so "0a,\" followed by "  ff" gives
    // the two bytes 0A and FF.
    int half = -1;
    for (std::size_t i = pos; i < end; ++i) {
        const char c = s[i];
        if (IsHex(c)) {
            if (half < 0) {
                half = HexValue(c);
            } else {
                out += static_cast<char>(half * 16 + HexValue(c));
                half = -1;
            }
        } else if (c == ',') {
            half = -1;
        }
    }
    return out;
}

QString Utf16Le(const std::string& bytes, bool multi) {
    QString out;
    // Low byte first: 41 00 gives 'A'. An odd byte at the end is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                static_cast<unsigned char>(bytes[i + 1]) << 8);
        // A plain string ends at its first NUL. In a multi-string the NULs separate the entries
        // and are kept.
        if (unit == 0 && !multi)
            break;
        out += QChar(unit);
    }
    return out;
}

// The value after "Name"= at pos, its data running to dataEnd (the last
// continued line's end).
TWineRegText::TValue ReadValue(const std::string& s, std::size_t pos, std::size_t lineEnd,
                               std::size_t dataEnd) {
    using TType = TWineRegText::TType;
    // Keeps its default type unless a form below is recognised and well formed, so an unknown or
    // damaged value still counts as found.
    TWineRegText::TValue v;
    auto starts = [&](const char* word) {
        const std::size_t n = std::strlen(word);
        return lineEnd - pos >= n && s.compare(pos, n, word) == 0;
    };
    auto quoted = [&](std::size_t at, TType type) {
        QString text;
        if (!ReadQuoted(s, at, lineEnd, text))
            return;
        v.Type = type;
        v.Text = std::move(text);
    };
    // Each offset below leads to the opening quote, where ReadQuoted must start: 4 skips str: and
    // 7 skips str(2): or str(7):.
    if (starts("\"")) {
        quoted(pos, TType::String);
    } else if (starts("str:\"")) {
        quoted(pos + 4, TType::String);
    } else if (starts("str(2):\"")) {
        quoted(pos + 7, TType::ExpandString);
    } else if (starts("str(7):\"")) {
        quoted(pos + 7, TType::MultiString);
    } else if (starts("dword:")) {
        const std::size_t from = pos + 6;
        const std::size_t to = TrimmedEnd(s, from, lineEnd);
        std::uint32_t n = 0;
        // One to eight digits, as more would not fit in 32 bits. "0000000a" gives 10, and a
        // character that is no hex digit rejects the whole number.
        bool ok = to > from && to - from <= 8;
        for (std::size_t i = from; ok && i < to; ++i) {
            ok = IsHex(s[i]);
            n = n << 4 | static_cast<std::uint32_t>(ok ? HexValue(s[i]) : 0);
        }
        if (ok) {
            v.Type = TType::Dword;
            v.Number = n;
        }
    } else if (starts("hex(1):") || starts("hex(2):") || starts("hex(7):")) {
        const char kind = s[pos + 4];
        v.Type = kind == '1'   ? TType::String
                 : kind == '2' ? TType::ExpandString
                               : TType::MultiString;
        // Hex data may run over several lines, so it is read to dataEnd, unlike the other forms,
        // which end with their first line.
        v.Text = Utf16Le(HexBytes(s, pos + 7, dataEnd), kind == '7');
    }
    return v;
}

// Four digits are the most that NextChar takes for one escape. Fewer would let a following hex
// digit be read as part of it: \x00e9 followed by 'a' must stay two characters.
std::string Hex4(char16_t unit) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%04x", static_cast<unsigned>(unit));
    return buf;
}

// The name "Port" with 10 gives "Port"=dword:0000000a and a line end; an empty name is written as
// @.
std::string DwordLine(const QString& name, std::uint32_t value) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%08x", value);
    return (name.isEmpty() ? std::string("@") : '"' + TWineRegText::EscapeText(name, '"') + '"') +
           "=dword:" + digits + "\n";
}
} // namespace

QString NormaliseWineKey(const QString& key) {
    return key.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

// The reverse of NextChar. quote is the character that would end the text: a double quote for
// value names, ] for headers, where [ is escaped as well. Everything outside printable ASCII is
// written as \x escapes, one per UTF-16 unit, so the result is plain ASCII.
std::string TWineRegText::EscapeText(const QString& text, char quote) {
    std::string out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\')
            out += "\\\\";
        else if (u == static_cast<char16_t>(quote) || (quote == ']' && u == '['))
            out += std::string("\\") + static_cast<char>(u);
        else if (u < 0x20 || u > 0x7E)
            out += Hex4(u);
        else
            out += static_cast<char>(u);
    }
    return out;
}

TWineRegText::TWineRegText(std::string bytes) : Bytes_(std::move(bytes)) {
    Index();
}

// The size of kHeader includes its closing NUL, which is left out of the comparison. The
// constructor indexes without this test, so a caller has to ask for it.
bool TWineRegText::HasHeader() const {
    return Bytes_.compare(0, sizeof kHeader - 1, kHeader) == 0;
}

// Must run after every change to Bytes_: Sections_ holds byte offsets and Found_ holds indexes
// into Sections_, and both go stale together.
void TWineRegText::Index() {
    Sections_.clear();
    Found_.clear();
    OpenAtEnd_ = false;
    for (std::size_t pos = 0; pos < Bytes_.size();) {
        std::size_t dataEnd = 0;
        if (StartsValue(Bytes_, pos)) {
            const std::size_t from = pos;
            // Steps over the continued lines as well, so a [ at the start of one is not taken for
            // a section header.
            pos = ValueLines(Bytes_, pos, dataEnd);
            OpenAtEnd_ = pos >= Bytes_.size() && EndsContinued(Bytes_, from, dataEnd);
            continue;
        }
        const std::size_t end = LineEnd(Bytes_, pos);
        const std::size_t next = end < Bytes_.size() ? end + 1 : end;
        if (Bytes_[pos] == '[')
            Sections_.push_back(static_cast<std::uint32_t>(pos));
        pos = next;
    }
}

// The offsets hold until Bytes_ next changes. The body begins on the line after the header, and
// the last section runs to the end of the text.
TWineRegText::TSection TWineRegText::Section(std::size_t index) const {
    TSection sec;
    sec.Header = Sections_[index];
    sec.HeaderEnd = LineEnd(Bytes_, sec.Header);
    sec.Body = sec.HeaderEnd < Bytes_.size() ? sec.HeaderEnd + 1 : sec.HeaderEnd;
    sec.End = index + 1 < Sections_.size() ? Sections_[index + 1] : Bytes_.size();
    return sec;
}

// Compares one header with want, which must be normalised and folded already. With below set, a
// header deeper than want matches too: for software, the header of Software\Wine counts but that
// of Softwares does not.
bool TWineRegText::HeaderNames(std::size_t index, const std::u16string& want, bool below) const {
    std::size_t pos = Sections_[index] + 1;
    const std::size_t end = LineEnd(Bytes_, pos);
    std::size_t matched = 0;
    bool separator = false; // one is due before the next name (surplus ones count for none)
    enum { Go, Differs, Below } state = Go;
    // One UTF-16 unit of the header's key, as QString holds it.
    auto step = [&](char16_t unit) {
        // A separator is just noted here and compared when the next name begins. Leading and
        // trailing backslashes in a header therefore make no difference, and several in a row
        // count as one.
        if (unit == '\\') {
            separator = matched > 0;
            return;
        }
        if (separator) {
            // want is used up and another name follows, so this header lies below the wanted key.
            if (matched == want.size()) {
                state = below ? Below : Differs;
                return;
            }
            if (want[matched] != '\\') {
                state = Differs;
                return;
            }
            ++matched;
            separator = false;
        }
        if (matched == want.size() || Fold(unit) != want[matched])
            state = Differs;
        else
            ++matched;
    };
    char32_t c = 0;
    // Compared as it is decoded, so that most headers stop at a character.
    while (state == Go && NextChar(Bytes_, pos, end, ']', c)) {
        if (c > 0xFFFF && c <= 0x10FFFF) {
            step(QChar::highSurrogate(c));
            if (state == Go)
                step(QChar::lowSurrogate(c));
        } else {
            step(c > 0xFFFF ? char16_t(0xFFFD) : static_cast<char16_t>(c));
        }
    }
    if (state == Differs)
        return false;
    // The rest of the header is read so that pos reaches its closing bracket for the test below.
    if (state == Below)
        while (NextChar(Bytes_, pos, end, ']', c)) {
        }
    // A header whose bracket does not close on its own line matches nothing. In the state Go, want
    // must also be used up, or the header would merely be a parent of it.
    return (state == Below || matched == want.size()) && pos < end && Bytes_[pos] == ']';
}

// Indexes into Sections_, in file order; a key may have several sections. Answers are cached by
// folded key and by below, empty ones included, until Index clears them.
std::vector<std::size_t> TWineRegText::SectionsOf(const QString& key, bool below) const {
    const QString normal = NormaliseWineKey(key);
    auto cacheKey = std::make_pair(QString::fromStdU16String(Folded(normal)), below);
    if (const auto it = Found_.find(cacheKey); it != Found_.end())
        return it->second;
    const std::u16string want = Folded(normal);
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < Sections_.size(); ++i)
        if (HeaderNames(i, want, below))
            found.push_back(i);
    Found_.emplace(std::move(cacheKey), found);
    return found;
}

// Keys in file order with the header's own spelling; a key with two sections appears twice.
QStringList TWineRegText::Keys() const {
    QStringList keys;
    for (std::size_t i = 0; i < Sections_.size(); ++i) {
        std::size_t pos = Sections_[i] + 1;
        const std::size_t end = LineEnd(Bytes_, pos);
        QString key;
        char32_t c = 0;
        while (NextChar(Bytes_, pos, end, ']', c))
            Append(key, c);
        key = NormaliseWineKey(key);
        if (pos < end && !key.isEmpty())
            keys.push_back(key);
    }
    return keys;
}

// Names keep the file's spelling and order, repeats included; the default value appears as an
// empty name. A value line that cannot be parsed is skipped together with its continued lines.
QStringList TWineRegText::ValueNames(const QString& key) const {
    QStringList names;
    for (const std::size_t index : SectionsOf(key, false)) {
        const TSection sec = Section(index);
        for (std::size_t pos = sec.Body; pos < sec.End;) {
            std::size_t dataEnd = 0;
            const std::size_t end = LineEnd(Bytes_, pos);
            const std::size_t next = StartsValue(Bytes_, pos)
                                         ? ValueLines(Bytes_, pos, dataEnd)
                                         : (end < Bytes_.size() ? end + 1 : end);
            std::size_t at = pos;
            QString name;
            if (StartsValue(Bytes_, pos) && ReadValueName(Bytes_, at, end, name) && at < end &&
                Bytes_[at] == '=')
                names.push_back(name);
            pos = next;
        }
    }
    return names;
}

// A parent key may have no section of its own: a header for Software\Wine is enough for Software
// to exist.
bool TWineRegText::KeyExists(const QString& key) const {
    return !SectionsOf(key, true).empty();
}

// An empty name and @ both ask for the default value. The walk does not stop at a match, since a
// later line or section replaces the earlier result; a key without the value gives nullopt.
std::optional<TWineRegText::TValue> TWineRegText::FindValue(const QString& key,
                                                            const QString& name) const {
    const QString wanted = name == QStringLiteral("@") ? QString() : name;
    std::optional<TValue> result;
    for (const std::size_t index : SectionsOf(key, false)) {
        const TSection sec = Section(index);
        for (std::size_t pos = sec.Body; pos < sec.End;) {
            if (!StartsValue(Bytes_, pos)) {
                const std::size_t end = LineEnd(Bytes_, pos);
                pos = end < Bytes_.size() ? end + 1 : end;
                continue;
            }
            std::size_t dataEnd = 0;
            const std::size_t next = ValueLines(Bytes_, pos, dataEnd);
            const std::size_t end = LineEnd(Bytes_, pos);
            std::size_t at = pos;
            QString valueName;
            // Names are compared without regard to case, and the equals sign must follow the name
            // directly.
            if (ReadValueName(Bytes_, at, end, valueName) && at < end && Bytes_[at] == '=' &&
                valueName.compare(wanted, Qt::CaseInsensitive) == 0)
                result = ReadValue(Bytes_, at + 1, end, dataEnd);
            pos = next;
        }
    }
    return result;
}

// Changes the text in memory; writing it to disk is left to the caller. A missing key is appended
// as a new section, an existing value is replaced in place, and a missing value is added to the
// key's last section.
void TWineRegText::SetDword(const QString& key, const QString& name, std::uint32_t value,
                            std::int64_t unixTime) {
    const QString wanted = name == QStringLiteral("@") ? QString() : name;
    const std::vector<std::size_t> sections = SectionsOf(key, false);
    if (sections.empty()) {
        // The new header must start its own line to be found by Index.
        if (!Bytes_.empty() && Bytes_.back() != '\n')
            Bytes_ += '\n';
        // A value left open at the end would take the lines below as its own.
        if (OpenAtEnd_)
            Bytes_ += '\n';
        // FILETIME: 100 ns steps since 1601.
        const auto fileTime =
            static_cast<unsigned long long>((unixTime + 11644473600LL) * 10000000LL);
        // Begins with the bracket that closes the header. For unixTime 0 the second line is
        // #time=19db1ded53e8000.
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "] %lld\n#time=%llx\n", static_cast<long long>(unixTime),
                      fileTime);
        Bytes_ += "\n[" + EscapeText(NormaliseWineKey(key), ']') + stamp + DwordLine(wanted, value);
        Index();
        return;
    }
    // The last section is the one FindValue reads last, so a value written here overrides one of
    // the same name in an earlier section.
    const TSection sec = Section(sections.back());
    std::size_t after = sec.Body; // after the section's last line that is not blank
    // The last line of that name is the one that counts.
    std::optional<std::pair<std::size_t, std::size_t>> last;
    std::string line;
    for (std::size_t pos = sec.Body; pos < sec.End;) {
        const std::size_t end = LineEnd(Bytes_, pos);
        std::size_t next = end < Bytes_.size() ? end + 1 : end;
        std::size_t dataEnd = end;
        if (StartsValue(Bytes_, pos)) {
            next = ValueLines(Bytes_, pos, dataEnd);
            std::size_t at = pos;
            QString valueName;
            if (ReadValueName(Bytes_, at, end, valueName) && at < end && Bytes_[at] == '=' &&
                valueName.compare(wanted, Qt::CaseInsensitive) == 0) {
                // The name keeps its spelling; the line its end.
                line = DwordLine(valueName, value);
                // The two are equal just when the old line ended the text without a newline; the
                // new line then has none either.
                if (next == dataEnd)
                    line.pop_back();
                // The range covers the continued lines too. Replacing the first line alone would
                // leave the rest of an old hex value behind as stray lines.
                last = std::make_pair(pos, next);
            }
        }
        // Blank lines do not move the insertion point, so a new value goes above the gap before
        // the next section. In an empty section it goes right below the header.
        if (TrimmedEnd(Bytes_, pos, end) > pos) {
            after = next;
        }
        pos = next;
    }
    if (last) {
        Bytes_.replace(last->first, last->second - last->first, line);
        Index();
        return;
    }
    std::string insert = DwordLine(wanted, value);
    // An unfinished value at the end of the text would continue into the inserted line; the blank
    // line put first is taken by it instead.
    if (after == Bytes_.size() && OpenAtEnd_)
        insert = '\n' + insert;
    // Without a final newline the insertion would be glued to the last line. If that line is also
    // an open value, two newlines go in: one ends the line, the other is the blank one it takes.
    if (after > 0 && Bytes_[after - 1] != '\n')
        insert = '\n' + insert;
    // The insertion shifts every later section, so the offsets have to be rebuilt before the next
    // lookup.
    Bytes_.insert(after, insert);
    Index();
}
