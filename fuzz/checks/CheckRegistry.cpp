/*
 * Checks that a registry file survives reading and writing, and that setting one dword leaves the
 * string values around it alone. The bytes must first come back unchanged from parsing and
 * serializing. StringValues then records the answers for the strings in the file, SetRegDword
 * changes the parsed file, and the result is written and parsed again. The new parse must match
 * the changed lines in memory, yield the dword through FindDword and give the recorded answers
 * once more.
 */
#include <QStringList>
#include <string>
#include <utility>
#include <vector>

#include "CheckSupport.h"
#include "ReaderChecks.h"
#include "palm/RegistryFile.h"

namespace {
const char kHotSync[] =
    "HKEY_CURRENT_USER\\Software\\Palm Computing\\Pilot Desktop\\HotSync Manager";

QString Normalised(const QString& key) {
    return key.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
}

bool IsValue(const TRegFileLine& line) {
    return line.Type == TRegFileLine::String || line.Type == TRegFileLine::Dword ||
           line.Type == TRegFileLine::OtherValue;
}

// The value name of key as the last line that sets it leaves it: a dword,
// or nothing (false).
bool FindDword(const TRegFileText& file, const QString& key, const QString& name,
               std::uint32_t& value) {
    const QString k = Normalised(key);
    bool inKey = false, found = false;
    // The loop runs to the end because a key can have several sections and a later line overrides
    // an earlier one. A string of the same name after the dword thus turns found back to false.
    for (const TRegFileLine& line : file.Lines) {
        if (line.Type == TRegFileLine::Section)
            inKey = !line.Key.isEmpty() && line.Key.compare(k, Qt::CaseInsensitive) == 0;
        else if (inKey && IsValue(line) && line.Name.compare(name, Qt::CaseInsensitive) == 0) {
            found = line.Type == TRegFileLine::Dword;
            // This is written for a value of another type as well, so callers must look at the
            // result before they use the number.
            value = line.Number;
        }
    }
    return found;
}

struct TStringValue {
    QString Key, Name;
    bool Found;
    QString Text;
};

// Every string value the file names, as FindRegString answers for it.
std::vector<TStringValue> StringValues(const TRegFileText& file) {
    std::vector<TStringValue> values;
    QString key;
    for (const TRegFileLine& line : file.Lines) {
        // An empty key is remembered too; the strings below such a section are then skipped
        // instead of being counted to the section before it.
        if (line.Type == TRegFileLine::Section)
            key = line.Key;
        else if (line.Type == TRegFileLine::String && !key.isEmpty())
            values.push_back({key, line.Name, false, {}});
    }
    for (TStringValue& v : values)
        v.Found = FindRegString(file, v.Key, v.Name, v.Text);
    return values;
}

std::string Utf8(const QString& s) {
    return s.toStdString();
}
} // namespace

std::string CheckRegistryBytes(const unsigned char* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TRegFileText file = ParseRegistryFile(bytes);
    const QByteArray same = SerializeRegistryFile(file);
    if (same != bytes)
        return Mismatch("file written back unchanged", same.toStdString(), bytes.toStdString());
    const std::vector<TStringValue> before = StringValues(file);

    // The value Install sets, in the HotSync Manager key or, when the last
    // byte is odd, in the first key the file names.
    QString key = QString::fromLatin1(kHotSync);
    // When the file names no key, the HotSync Manager key stays in use, and SetRegDword must make
    // it exist, as the check of RegKeyExists further down demands.
    if (size > 0 && (data[size - 1] & 1))
        for (const TRegFileLine& line : file.Lines)
            if (line.Type == TRegFileLine::Section && !line.Key.isEmpty()) {
                key = line.Key;
                break;
            }
    const QString name = QStringLiteral("Install7");
    const std::uint32_t value = 0x01020304u + static_cast<std::uint32_t>(size);
    SetRegDword(file, key, name, value);

    const QByteArray written = SerializeRegistryFile(file);
    const TRegFileText again = ParseRegistryFile(written);
    // The comparison is with the changed file in memory, not with the input, so a line that
    // SetRegDword added or altered must be read back with the same kind and raw text.
    if (again.Lines.size() != file.Lines.size())
        return "the file read again has " + std::to_string(again.Lines.size()) + " lines, " +
               std::to_string(file.Lines.size()) + " were written";
    for (std::size_t i = 0; i < again.Lines.size(); ++i)
        if (again.Lines[i].Type != file.Lines[i].Type || again.Lines[i].Raw != file.Lines[i].Raw)
            return Mismatch("line " + std::to_string(i) + " of kind " +
                                std::to_string(again.Lines[i].Type) + " read again, kind " +
                                std::to_string(file.Lines[i].Type) + " written",
                            again.Lines[i].Raw.toStdString(), file.Lines[i].Raw.toStdString());
    std::uint32_t got = 0;
    if (!FindDword(again, key, name, got) || got != value)
        return "the value set is not found in the file read again, key " + Utf8(key);
    if (!RegKeyExists(again, key))
        return "the key of the value set does not exist";
    for (const TStringValue& v : before) {
        // The set value itself is passed over, since a string of that name in the same key may
        // rightly have given way to the dword. Case and surplus backslashes do not matter in this
        // match.
        if (Normalised(v.Key).compare(Normalised(key), Qt::CaseInsensitive) == 0 &&
            v.Name.compare(name, Qt::CaseInsensitive) == 0)
            continue;
        QString text;
        const bool found = FindRegString(again, v.Key, v.Name, text);
        if (found != v.Found || text != v.Text)
            return Mismatch("string value " + Utf8(v.Name) + " of " + Utf8(v.Key) +
                                " after setting another value",
                            Utf8(text), Utf8(v.Text));
    }
    return {};
}
