// JSON Lines in: a parser of one object a line, and the import.
#include "textio/JsonLines.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

#include "document/Cp1252.h"
#include "document/TableLimits.h"
#include "document/TableOps.h"
#include "files/AtomicFile.h"
#include "files/BufferedOutput.h"
#include "textio/Utf8Text.h"

namespace {
constexpr std::size_t kMaxCellText = kCellTextLimit; // as a text import cuts

// One line of JSON Lines: an object whose values are strings. The strings
// come out as code page 1252; keys are kept as UTF-8 as well, so that two
// keys that differ only in characters that become '?' stay two fields.
//
// Hand-written rather than taken from a JSON library: the libraries at hand
// keep the last of two equal keys (or both) and take lone surrogates, where
// this reader refuses a repeated key and says what it replaced; and it
// stops at the first object with more keys than a table has fields, holding
// no more than those, where a library builds the whole object first.
class TLineParser {
public:
    struct TMember {
        std::string Key;           // UTF-8, as the file has it once unescaped
        std::string KeyAnsi;       // code page 1252
        std::string Value;         // code page 1252, cut to the cell limit
        long long KeyReplaced = 0; // characters of the key that became '?'
    };

    enum class TResult { Ok, Blank, BadJson, BadUtf8, NotObject, Nested, RepeatedKey, TooManyKeys };

    TLineParser(const char* begin, const char* end, long long& replaced)
        : P_(begin), End_(end), Replaced_(replaced) {}

    // members is reused from line to line, so that its strings keep their
    // storage.
    TResult Parse(std::vector<TMember>& members, std::size_t& count) {
        count = 0;
        SkipSpace();
        if (P_ == End_)
            return TResult::Blank;
        if (*P_ != '{')
            return TResult::NotObject;
        ++P_;
        SkipSpace();
        if (P_ < End_ && *P_ == '}') {
            ++P_;
            return Rest();
        }
        for (;;) {
            SkipSpace();
            if (P_ == End_ || *P_ != '"')
                return TResult::BadJson;
            // One member more than a table has fields is read, to tell a
            // repeated key from one too many; no more is kept.
            if (count == members.size())
                members.emplace_back();
            TMember& m = members[count];
            m.Key.clear();
            m.KeyAnsi.clear();
            m.Value.clear();
            Pending_ = 0;
            if (const TResult r = String(&m.Key, m.KeyAnsi, SIZE_MAX); r != TResult::Ok)
                return r;
            m.KeyReplaced = Pending_;
            SkipSpace();
            if (P_ == End_ || *P_ != ':')
                return TResult::BadJson;
            ++P_;
            SkipSpace();
            if (P_ == End_)
                return TResult::BadJson;
            Pending_ = 0;
            if (const TResult r = Value(m.Value); r != TResult::Ok)
                return r;
            Replaced_ += Pending_;
            for (std::size_t i = 0; i < count; ++i)
                if (members[i].Key == m.Key)
                    return TResult::RepeatedKey;
            if (++count > static_cast<std::size_t>(MaxFields))
                return TResult::TooManyKeys;
            SkipSpace();
            if (P_ == End_)
                return TResult::BadJson;
            if (*P_ == '}') {
                ++P_;
                return Rest();
            }
            if (*P_ != ',')
                return TResult::BadJson;
            ++P_;
        }
    }

private:
    void SkipSpace() {
        while (P_ < End_ && (*P_ == ' ' || *P_ == '\t' || *P_ == '\r' || *P_ == '\n'))
            ++P_;
    }

    TResult Rest() {
        SkipSpace();
        return P_ == End_ ? TResult::Ok : TResult::BadJson;
    }

    static int HexDigit(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    bool Hex4(char32_t& value) {
        if (End_ - P_ < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = HexDigit(P_[i]);
            if (d < 0)
                return false;
            value = value * 16 + static_cast<char32_t>(d);
        }
        P_ += 4;
        return true;
    }

    // A zero character has no place in a cell (a database file leaves zero
    // bytes out), so it becomes '?' like the characters the code page lacks.
    void Put(std::string* utf8, std::string& ansi, std::size_t limit, char32_t ch) {
        if (utf8)
            AppendUtf8(*utf8, ch);
        const int b = ch == 0 ? -1 : UnicodeToCp1252(ch);
        if (ansi.size() < limit) { // only what a cell keeps counts
            ansi.push_back(b < 0 ? '?' : static_cast<char>(b));
            Pending_ += b < 0;
        }
    }

    // A value: a string; a number, true or false as their JSON text; null
    // as an empty cell. An object or an array has no cell to go in.
    TResult Value(std::string& ansi) {
        const char c = *P_;
        if (c == '"')
            return String(nullptr, ansi, kMaxCellText);
        if (c == '{' || c == '[')
            return TResult::Nested;
        for (const std::string_view word : {"true", "false", "null"})
            if (static_cast<std::size_t>(End_ - P_) >= word.size() &&
                std::string_view(P_, word.size()) == word) {
                P_ += word.size();
                if (word != "null")
                    ansi.assign(word);
                return TResult::Ok;
            }
        const char* const start = P_;
        auto digits = [this] {
            const char* from = P_;
            while (P_ < End_ && *P_ >= '0' && *P_ <= '9')
                ++P_;
            return P_ > from;
        };
        if (P_ < End_ && *P_ == '-')
            ++P_;
        if (P_ < End_ && *P_ == '0')
            ++P_;
        else if (!digits())
            return TResult::BadJson;
        if (P_ < End_ && *P_ == '.') {
            ++P_;
            if (!digits())
                return TResult::BadJson;
        }
        if (P_ < End_ && (*P_ == 'e' || *P_ == 'E')) {
            ++P_;
            if (P_ < End_ && (*P_ == '+' || *P_ == '-'))
                ++P_;
            if (!digits())
                return TResult::BadJson;
        }
        ansi.assign(start,
                    std::min<std::size_t>(static_cast<std::size_t>(P_ - start), kMaxCellText));
        return TResult::Ok;
    }

    // A string from its opening quote on; ansi keeps up to limit bytes.
    TResult String(std::string* utf8, std::string& ansi, std::size_t limit) {
        ++P_;
        for (;;) {
            if (P_ == End_)
                return TResult::BadJson;
            const unsigned char c = static_cast<unsigned char>(*P_);
            if (c == '"') {
                ++P_;
                return TResult::Ok;
            }
            if (c < 0x20)
                return TResult::BadJson;
            if (c >= 0x80) {
                char32_t ch;
                if (!DecodeUtf8(P_, End_, ch, TUtf8Mode::Strict))
                    return TResult::BadUtf8;
                Put(utf8, ansi, limit, ch);
                continue;
            }
            ++P_;
            if (c != '\\') {
                Put(utf8, ansi, limit, c);
                continue;
            }
            if (P_ == End_)
                return TResult::BadJson;
            const char e = *P_++;
            char32_t ch = 0;
            switch (e) {
            case '"':
            case '\\':
            case '/':
                ch = static_cast<char32_t>(e);
                break;
            case 'b':
                ch = '\b';
                break;
            case 'f':
                ch = '\f';
                break;
            case 'n':
                ch = '\n';
                break;
            case 'r':
                ch = '\r';
                break;
            case 't':
                ch = '\t';
                break;
            case 'u': {
                if (!Hex4(ch))
                    return TResult::BadJson;
                // A surrogate pair is one character; a lone half is none
                // that code page 1252 has.
                char32_t low = 0;
                if (ch >= 0xD800 && ch <= 0xDBFF && End_ - P_ >= 6 && P_[0] == '\\' &&
                    P_[1] == 'u') {
                    const char* back = P_;
                    P_ += 2;
                    if (!Hex4(low))
                        return TResult::BadJson;
                    if (low >= 0xDC00 && low <= 0xDFFF)
                        ch = 0x10000 + ((ch - 0xD800) << 10) + (low - 0xDC00);
                    else
                        P_ = back;
                }
                if (ch >= 0xD800 && ch <= 0xDFFF)
                    ch = 0xFFFD;
                break;
            }
            default:
                return TResult::BadJson;
            }
            Put(utf8, ansi, limit, ch);
        }
    }

    const char* P_;
    const char* End_;
    long long& Replaced_;
    long long Pending_ = 0; // replaced within the string being read
};

std::string Cut(const std::string& text) {
    return text.substr(0, kMaxCellText);
}

std::string AtLine(const std::string& what, long long line) {
    return what + " (line " + std::to_string(line) + ")";
}
} // namespace

bool ImportJsonLines(TDocument& doc, TUserPort& port, TMainHooks& hooks, const std::string& path,
                     TImportReport& report) {
    std::string text;
    if (!ReadImportFile(port, path, text, report.Refusal))
        return false;
    return ImportJsonBytes(doc, hooks, text, path, report);
}

bool ImportJsonBytes(TDocument& doc, TMainHooks& hooks, std::string_view text,
                     const std::string& path, TImportReport& report) {
    std::string_view rest = text;
    if (rest.substr(0, kUtf8Bom.size()) == kUtf8Bom)
        rest.remove_prefix(kUtf8Bom.size());

    std::vector<std::string> names;                // code page 1252, in the order met
    std::unordered_map<std::string, int> fieldOf;  // UTF-8 key -> index into names
    std::vector<std::vector<std::string>> records; // cells by field index
    std::vector<TLineParser::TMember> members;
    std::size_t count = 0;
    long long replaced = 0;
    for (long long line = 1; !rest.empty(); ++line) {
        const std::size_t lf = rest.find('\n');
        const std::string_view one = rest.substr(0, lf);
        rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
        TLineParser parser(one.data(), one.data() + one.size(), replaced);
        switch (parser.Parse(members, count)) {
        case TLineParser::TResult::Ok:
            break;
        case TLineParser::TResult::Blank:
            continue;
        case TLineParser::TResult::BadJson:
            report.Refusal = AtLine("not valid JSON", line);
            return false;
        case TLineParser::TResult::BadUtf8:
            report.Refusal = AtLine("not valid UTF-8", line);
            return false;
        case TLineParser::TResult::NotObject:
            report.Refusal = AtLine("not a JSON object", line);
            return false;
        case TLineParser::TResult::Nested:
            report.Refusal = AtLine("a nested object or array, which no cell holds", line);
            return false;
        case TLineParser::TResult::RepeatedKey:
            report.Refusal = AtLine("a key repeated within one object", line);
            return false;
        case TLineParser::TResult::TooManyKeys:
            report.Refusal = AtLine("more than " + std::to_string(MaxFields) + " fields", line);
            return false;
        }
        if (static_cast<int>(records.size()) == MaxRecords) {
            report.Refusal = AtLine("more than " + std::to_string(MaxRecords) + " records", line);
            return false;
        }
        std::vector<std::string>& record = records.emplace_back();
        for (std::size_t i = 0; i < count; ++i) {
            TLineParser::TMember& m = members[i];
            auto [it, added] = fieldOf.emplace(m.Key, static_cast<int>(names.size()));
            if (added) {
                if (static_cast<int>(names.size()) == MaxFields) {
                    report.Refusal =
                        AtLine("more than " + std::to_string(MaxFields) + " fields", line);
                    return false;
                }
                names.push_back(Cut(m.KeyAnsi));
                replaced += m.KeyReplaced; // a name is kept once, whatever its lines
            }
            const std::size_t field = static_cast<std::size_t>(it->second);
            if (record.size() <= field)
                record.resize(field + 1);
            record[field] = m.Value;
        }
    }
    if (records.empty() || names.empty()) {
        report.Refusal = "no records with fields";
        return false;
    }

    TCellTable& table = doc.Table;
    std::optional<TCellTable::TReplace> replace(std::in_place, table);
    table.SetColCount(static_cast<int>(names.size()) + 1);
    table.SetRowCount(static_cast<int>(records.size()) + 1);
    table.SetCell(0, 0, std::string());
    for (std::size_t j = 0; j < names.size(); ++j)
        table.SetCell(static_cast<int>(j) + 1, 0, names[j]);
    for (std::size_t r = 0; r < records.size(); ++r) {
        std::vector<std::string>& record = records[r];
        record.resize(names.size());
        for (std::size_t j = 0; j < names.size(); ++j)
            table.SetCell(static_cast<int>(j) + 1, static_cast<int>(r) + 1, std::move(record[j]));
    }
    WriteRecordNumbers(table);
    replace.reset();
    FinishImportedDocument(doc, hooks, path);
    report.Replaced = replaced;
    return true;
}
