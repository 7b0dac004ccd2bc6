/*
 * Serves registry keys and values from a .reg text file and changes single DWORDs in it, keeping
 * the rest of the text as it stands. ParseRegistryFile cuts the bytes into lines that hold both
 * their raw bytes and their parsed parts: lookups go by the parts, SerializeRegistryFile joins the
 * raw bytes. TRegistryFile hands out handles that stand for key paths only, and goes through Load
 * at each operation, so a handle outlives a change of the file. SetDword edits a copy of the text,
 * drops the cache and writes the whole file back.
 */
#include "palm/RegistryFile.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cctype>
#include <cstring>

#include "files/AnsiText.h"
#include "files/PrivateFolder.h"

namespace {
const char kHeader[] = "Windows Registry Editor Version 5.00";
const char kCurrentUser[] = "HKEY_CURRENT_USER";

QString NormaliseKey(const QString& path) {
    return path.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// key itself or a key below it.
bool IsAtOrBelow(const QString& section, const QString& key) {
    // Broken and deleting headers have an empty key, which must match nothing.
    if (section.isEmpty())
        return false;
    if (SameName(section, key))
        return true;
    // The backslash test keeps siblings apart: for the key A\Palm, A\Palm\One lies below it but
    // A\PalmOne does not.
    return section.size() > key.size() && section.startsWith(key, Qt::CaseInsensitive) &&
           section[key.size()] == u'\\';
}

bool IsValue(const TRegFileLine& line) {
    return line.Type == TRegFileLine::String || line.Type == TRegFileLine::Dword ||
           line.Type == TRegFileLine::OtherValue;
}

// A quoted text starting at text[pos]; pos ends after the closing quote.
// Only \\ and \" are escapes; any other backslash stands for itself.
bool ReadQuoted(const QString& text, qsizetype& pos, QString& out) {
    // Both "C:\\Palm" and "C:\Palm" read as C:\Palm. Without a closing quote the result is false,
    // and out may hold part of the text.
    if (pos >= text.size() || text[pos] != u'"')
        return false;
    out.clear();
    for (++pos; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        if (c == u'"') {
            ++pos;
            return true;
        }
        if (c == u'\\' && pos + 1 < text.size() &&
            (text[pos + 1] == u'\\' || text[pos + 1] == u'"')) {
            out += text[++pos];
            continue;
        }
        out += c;
    }
    return false;
}

QString Quote(const QString& text) {
    QString out = text;
    // Backslashes are doubled first; the other way round, the backslash put before each quote
    // would be doubled too and the quote would end the text early.
    out.replace(u'\\', QStringLiteral("\\\\"));
    out.replace(u'"', QStringLiteral("\\\""));
    return u'"' + out + u'"';
}

void SkipSpaces(const QString& text, qsizetype& pos) {
    while (pos < text.size() && text[pos].isSpace())
        ++pos;
}

// Name and value are stored only once the whole line has proved well formed. A return on a
// malformed value leaves Type as the caller set it, and the line lives on in its raw bytes.
void ParseLine(const QString& text, TRegFileLine& line) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        line.Type = TRegFileLine::Blank;
        return;
    }
    if (t.startsWith(u'[')) {
        // Even a broken or deleting header ends the section before it, so
        // its values never land in the wrong key.
        line.Type = TRegFileLine::Section;
        // For [] and [-KEY] Key stays empty, so the values below them belong to no key that a
        // lookup can find.
        if (t.size() > 2 && t.endsWith(u']') && t[1] != u'-')
            line.Key = NormaliseKey(t.mid(1, t.size() - 2));
        return;
    }
    qsizetype pos = 0;
    QString name;
    if (!ReadQuoted(t, pos, name))
        return;
    SkipSpaces(t, pos);
    if (pos >= t.size() || t[pos] != u'=')
        return;
    ++pos;
    SkipSpaces(t, pos);
    const QString rest = t.mid(pos);
    if (rest.isEmpty())
        return;
    if (rest.startsWith(u'"')) {
        qsizetype p = 0;
        QString value;
        if (!ReadQuoted(rest, p, value) || !rest.mid(p).trimmed().isEmpty())
            return;
        line.Type = TRegFileLine::String;
        line.Name = name;
        line.Text = value;
        return;
    }
    if (rest.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        const QString digits = rest.mid(6).trimmed();
        // Eight hex digits fill 32 bits, so more cannot be a DWORD; fewer are accepted, as in
        // dword:1f for 31.
        if (digits.isEmpty() || digits.size() > 8)
            return;
        // isxdigit is defined only for unsigned char values and EOF, so a character beyond ASCII
        // is passed as 0, which is no digit. A sign or a 0x prefix fails here as well.
        for (QChar c : digits)
            if (!std::isxdigit(c.unicode() < 0x80 ? c.unicode() : 0))
                return;
        const uint n = digits.toUInt(nullptr, 16);
        line.Type = TRegFileLine::Dword;
        line.Name = name;
        line.Number = n;
        return;
    }
    // The content of other types is not decoded, but the name is kept: the line can then hide an
    // earlier string of that name, and SetRegDword can replace it.
    line.Type = TRegFileLine::OtherValue;
    line.Name = name;
}

// Line ends are '\n' or "\r\n" code units, one or two bytes wide. A wide
// line of an odd number of bytes (only the last line can be one) has none:
// its last bytes are no whole code units.
QByteArray LineEnd(const QByteArray& raw, bool wide) {
    if (wide && raw.size() % 2 != 0)
        return {};
    const QByteArray lf = wide ? QByteArray("\n\0", 2) : QByteArray("\n");
    const QByteArray crlf = wide ? QByteArray("\r\0\n\0", 4) : QByteArray("\r\n");
    // The longer end is tested first, because a line ending in CR LF also ends in LF and its CR
    // would be left in the text.
    if (raw.endsWith(crlf))
        return crlf;
    if (raw.endsWith(lf))
        return lf;
    return {};
}

QString DecodeLine(const QByteArray& raw, bool wide) {
    const QByteArray body = raw.left(raw.size() - LineEnd(raw, wide).size());
    if (!wide)
        return QString::fromUtf8(body);
    QString out;
    // Low byte first. Without the unsigned casts a byte such as 0xE9 could be sign-extended and
    // spoil the high half. A lone last byte is left out.
    for (qsizetype i = 0; i + 1 < body.size(); i += 2)
        out += QChar(static_cast<char16_t>(static_cast<unsigned char>(body[i]) |
                                           static_cast<unsigned char>(body[i + 1]) << 8));
    return out;
}

QByteArray Encode(const QString& text, bool wide) {
    if (!wide)
        return text.toUtf8();
    QByteArray out;
    for (QChar c : text) {
        // Low byte first, to match DecodeLine: U+0141 is written as 41 01.
        out += static_cast<char>(c.unicode() & 0xFF);
        out += static_cast<char>(c.unicode() >> 8);
    }
    return out;
}

// New lines take the end of the first line that has one, so a CR LF file stays CR LF; "\n" is used
// only when no line is ended.
QByteArray Newline(const TRegFileText& file) {
    const bool wide = file.Coding == TRegFileText::Utf16Le;
    for (const TRegFileLine& line : file.Lines) {
        const QByteArray end = LineEnd(line.Raw, wide);
        if (!end.isEmpty())
            return end;
    }
    return Encode(QStringLiteral("\n"), wide);
}

TRegFileLine MakeLine(const TRegFileText& file, const QString& text) {
    TRegFileLine line;
    line.Raw = Encode(text, file.Coding == TRegFileText::Utf16Le) + Newline(file);
    ParseLine(text, line);
    return line;
}

// Only the last line of a parsed file can lack its end. Whatever is put after a line must come
// after this call, or both would run together into one.
void EnsureEnded(TRegFileText& file, std::size_t index) {
    TRegFileLine& line = file.Lines[index];
    const bool wide = file.Coding == TRegFileText::Utf16Le;
    if (!LineEnd(line.Raw, wide).isEmpty())
        return;
    // A lone byte after the last whole code unit would shift every line
    // after it by one byte; it is no part of the line's text, so it goes.
    if (wide && line.Raw.size() % 2 != 0)
        line.Raw.chop(1);
    line.Raw += Newline(file);
}

// A value whose line ends in a backslash goes on in the next line, whatever
// that holds. When such a line ends the file, an empty line is put after it
// to end the value, so that a line added below stays a line of its own.
// True when it did so.
bool EndOpenValue(TRegFileText& file) {
    if (file.Lines.empty())
        return false;
    const bool wide = file.Coding == TRegFileText::Utf16Le;
    const TRegFileLine& last = file.Lines.back();
    if ((last.Type != TRegFileLine::OtherValue && last.Type != TRegFileLine::Continuation) ||
        !DecodeLine(last.Raw, wide).trimmed().endsWith(u'\\'))
        return false;
    EnsureEnded(file, file.Lines.size() - 1);
    TRegFileLine end;
    end.Raw = Newline(file);
    // Marked as part of the value and not as Blank, so that SetRegDword removes it along with the
    // value it ends.
    end.Type = TRegFileLine::Continuation;
    file.Lines.push_back(std::move(end));
    return true;
}

// Pads to eight lower-case hex digits: 31 gives "Name"=dword:0000001f.
QString DwordLine(const QString& name, std::uint32_t value) {
    return Quote(name) + QStringLiteral("=dword:") +
           QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}
} // namespace

TRegFileText ParseRegistryFile(const QByteArray& bytes) {
    TRegFileText file;
    if (bytes.startsWith("\xFF\xFE")) {
        file.Coding = TRegFileText::Utf16Le;
        file.Bom = bytes.left(2);
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        file.Bom = bytes.left(3);
    }
    const QByteArray body = bytes.mid(file.Bom.size());
    const bool wide = file.Coding == TRegFileText::Utf16Le;
    const qsizetype step = wide ? 2 : 1;

    qsizetype start = 0;
    bool continued = false;
    while (start < body.size()) {
        qsizetype end = start;
        while (end < body.size()) {
            // In UTF-16 the byte 0x0A ends a line only when its high byte is 0: U+010A is stored
            // as 0A 01 and is ordinary text.
            const bool lf =
                body[end] == '\n' && (!wide || (end + 1 < body.size() && body[end + 1] == '\0'));
            end += step;
            if (lf)
                break;
        }
        // With an odd number of bytes the two-byte step overshoots: for 5 bytes end reaches 6 and
        // is brought back to 5.
        end = std::min(end, body.size());
        TRegFileLine line;
        line.Raw = body.mid(start, end - start);
        const QString text = DecodeLine(line.Raw, wide);
        if (continued)
            line.Type = TRegFileLine::Continuation;
        else
            ParseLine(text, line);
        // A quoted string or a dword is complete on its line even if it ends in a backslash; only
        // the other types and their continuations run on.
        continued =
            (line.Type == TRegFileLine::OtherValue || line.Type == TRegFileLine::Continuation) &&
            text.trimmed().endsWith(u'\\');
        file.Lines.push_back(std::move(line));
        start = end;
    }
    return file;
}

// An unchanged file comes out byte for byte as it was read, because the raw lines cover everything
// after the byte order mark without a gap.
QByteArray SerializeRegistryFile(const TRegFileText& file) {
    QByteArray out = file.Bom;
    for (const TRegFileLine& line : file.Lines)
        out += line.Raw;
    return out;
}

bool FindRegString(const TRegFileText& file, const QString& key, const QString& name,
                   QString& text) {
    const QString k = NormaliseKey(key);
    bool inKey = false, found = false;
    // No early exit: a key may have several sections and a name several lines, and the last one
    // counts. If that one is no string, the earlier string is dropped and the result is false.
    for (const TRegFileLine& line : file.Lines) {
        if (line.Type == TRegFileLine::Section)
            inKey = !line.Key.isEmpty() && SameName(line.Key, k);
        else if (inKey && IsValue(line) && SameName(line.Name, name)) {
            found = line.Type == TRegFileLine::String;
            text = found ? line.Text : QString();
        }
    }
    return found;
}

bool RegKeyExists(const TRegFileText& file, const QString& key) {
    const QString k = NormaliseKey(key);
    // A key needs no section of its own: [HKEY_CURRENT_USER\Software\Palm] alone makes
    // HKEY_CURRENT_USER\Software exist too.
    for (const TRegFileLine& line : file.Lines)
        if (line.Type == TRegFileLine::Section && IsAtOrBelow(line.Key, k))
            return true;
    return false;
}

// Replaces the value where the key already has it, else adds it to the key's last section, else
// appends a new section at the end of the file.
void SetRegDword(TRegFileText& file, const QString& key, const QString& name, std::uint32_t value) {
    const QString k = NormaliseKey(key);
    const bool wide = file.Coding == TRegFileText::Utf16Le;
    bool inKey = false, replaced = false;
    // An index past the last line means that the key has no section.
    std::size_t lastSection = file.Lines.size();
    for (std::size_t i = 0; i < file.Lines.size(); ++i) {
        TRegFileLine& line = file.Lines[i];
        if (line.Type == TRegFileLine::Section) {
            inKey = !line.Key.isEmpty() && SameName(line.Key, k);
            if (inKey)
                lastSection = i;
            continue;
        }
        if (!inKey || !IsValue(line) || !SameName(line.Name, name))
            continue;
        // The value keeps the spelling of its name; lines continuing an
        // old value of another type go with it.
        std::size_t last = i;
        while (last + 1 < file.Lines.size() &&
               file.Lines[last + 1].Type == TRegFileLine::Continuation)
            ++last;
        // The new line takes the end of the last line it replaces, so a file without a final line
        // end stays so. Erasing starts behind line i, which keeps the reference to it valid while
        // its name is still needed.
        const QByteArray end = LineEnd(file.Lines[last].Raw, wide);
        file.Lines.erase(file.Lines.begin() + static_cast<std::ptrdiff_t>(i + 1),
                         file.Lines.begin() + static_cast<std::ptrdiff_t>(last + 1));
        const QString text = DwordLine(line.Name, value);
        TRegFileLine fresh;
        fresh.Raw = Encode(text, wide) + end;
        ParseLine(text, fresh);
        file.Lines[i] = std::move(fresh);
        // The loop goes on, so each duplicate of the value gets the new number and none keeps an
        // old one.
        replaced = true;
    }
    if (replaced)
        return;

    if (lastSection < file.Lines.size()) {
        // The new line goes behind the section's last line that is not blank. With the header at
        // 3, values at 4 and 5 and a blank line at 6, it is inserted at 6 and the blank line still
        // parts the sections.
        std::size_t at = lastSection + 1;
        for (std::size_t j = lastSection + 1;
             j < file.Lines.size() && file.Lines[j].Type != TRegFileLine::Section; ++j)
            if (file.Lines[j].Type != TRegFileLine::Blank)
                at = j + 1;
        // Closing an open value has added a line, so the place moves behind it.
        if (at == file.Lines.size() && EndOpenValue(file))
            at = file.Lines.size();
        EnsureEnded(file, at - 1);
        TRegFileLine line = MakeLine(file, DwordLine(name, value));
        file.Lines.insert(file.Lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
        return;
    }

    // An empty text first gets the header line that opens a .reg file, then a blank line.
    if (file.Lines.empty()) {
        file.Lines.push_back(MakeLine(file, QString::fromLatin1(kHeader)));
        file.Lines.push_back(MakeLine(file, QString()));
    } else {
        EndOpenValue(file);
        EnsureEnded(file, file.Lines.size() - 1);
        if (file.Lines.back().Type != TRegFileLine::Blank)
            file.Lines.push_back(MakeLine(file, QString()));
    }
    file.Lines.push_back(MakeLine(file, u'[' + k + u']'));
    file.Lines.push_back(MakeLine(file, DwordLine(name, value)));
}

QString RegistryFilePath() {
    const QByteArray chosen = qgetenv("VELMO_REGISTRY");
    if (!chosen.isEmpty())
        return QFile::decodeName(chosen);
    // A relative XDG_CONFIG_HOME is ignored like an unset one, so the path never depends on the
    // working directory.
    QString base = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Velmo-PC/registry.reg");
}

TRegistryFile::TRegistryFile(QString path) : Path_(std::move(path)) {}

// Gives null when the file is refused or has too many lines. The pointer leads into Cache_: it
// holds only until a later Load replaces the cache or SetDword drops it.
const TRegFileText* TRegistryFile::Load() const {
    // Read once for each version of the file, not at every key opened: one
    // look at the file tells whether it changed.
    // Far beyond any settings file; a larger (or endless) one is refused.
    constexpr std::uint64_t kRegistryFileLimit = 16u << 20;
    const std::string path = QStringToPath(Path_);
    std::string bytes;
    const TStateFileRead read =
        ReadStateFile(path, kRegistryFileLimit, Cache_ && Version_ ? &*Version_ : nullptr, bytes);
    // A refused file also counts as present; only a missing one does not.
    Present_ = read.Outcome != TStateFileRead::Missing;
    if (read.Outcome == TStateFileRead::Unchanged)
        return &*Cache_;
    Cache_.reset();
    Version_.reset();
    if (read.Outcome == TStateFileRead::Missing) {
        // A missing file reads as an empty text. Version_ stays unset, so the next Load asks for
        // the full content again and notices a file created meanwhile.
        Cache_.emplace();
        return &*Cache_;
    }
    // A file that is not the user's own regular one is neither read nor
    // written: its keys count as missing, and Refusal says why.
    if (read.Outcome == TStateFileRead::Refused) {
        Refusal_ = path + ": " + read.Why;
        return nullptr;
    }
    // Every line is kept with its parts, some hundred bytes even for an
    // empty one: a file of millions of empty lines would cost a hundred
    // times its size. No settings file comes near this many lines.
    constexpr std::ptrdiff_t kRegistryLineLimit = 100000;
    // Counted on the raw bytes, before parsing spends any memory on lines.
    if (std::count(bytes.begin(), bytes.end(), '\n') > kRegistryLineLimit)
        return nullptr;
    Cache_ = ParseRegistryFile(QByteArray::fromStdString(bytes));
    Version_ = read.Version;
    return &*Cache_;
}

bool TRegistryFile::FileExists() const {
    Load();
    return Present_;
}

// The handle records only the full path. The later calls look that path up again in the text as it
// is then.
TRegistry::Key TRegistryFile::OpenKey(Key parent, const std::string& subKey) {
    QString base = QString::fromLatin1(kCurrentUser);
    if (parent) {
        const auto it = Open_.find(parent);
        if (it == Open_.end())
            return 0;
        base = it->second;
    }
    const QString full =
        NormaliseKey(base + u'\\' + QFile::decodeName(QByteArray::fromStdString(subKey)));
    const TRegFileText* file = Load();
    if (!file || !RegKeyExists(*file, full))
        return 0;
    const Key handle = Next_++;
    Open_[handle] = full;
    return handle;
}

bool CopyStringValue(const QString& text, char* buffer, std::size_t capacity) {
    const QByteArray bytes = QFile::encodeName(text);
    // The terminator needs a byte of its own: a value of 4 bytes takes a capacity of 5. On failure
    // the buffer is left untouched.
    if (static_cast<std::size_t>(bytes.size()) >= capacity)
        return false;
    std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    buffer[bytes.size()] = '\0';
    return true;
}

bool TRegistryFile::ReadString(Key key, const std::string& name, char* buffer,
                               std::size_t capacity) {
    if (!buffer || capacity == 0)
        return false;
    // Emptied before anything can fail, so the failures below leave an empty text behind.
    buffer[0] = '\0';
    const auto it = Open_.find(key);
    const TRegFileText* file = it == Open_.end() ? nullptr : Load();
    QString text;
    if (!file ||
        !FindRegString(*file, it->second, QFile::decodeName(QByteArray::fromStdString(name)), text))
        return false;
    return CopyStringValue(text, buffer, capacity);
}

bool TRegistryFile::SetDword(Key key, const std::string& name, std::uint32_t value) {
    const auto it = Open_.find(key);
    const TRegFileText* loaded = it == Open_.end() ? nullptr : Load();
    if (!loaded)
        return false;
    // A copy, because dropping the cache below destroys the text that loaded points to.
    TRegFileText file = *loaded;
    SetRegDword(file, it->second, QFile::decodeName(QByteArray::fromStdString(name)), value);
    std::string error;
    // Dropped whether or not the write succeeds, so the next Load reads what the file really
    // holds.
    Cache_.reset();
    return WriteStateFile(QStringToPath(Path_), SerializeRegistryFile(file).toStdString(), error);
}

void TRegistryFile::CloseKey(Key key) {
    Open_.erase(key);
}
