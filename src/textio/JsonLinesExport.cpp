// JSON Lines out: one object of strings a record.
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
#include "files/OutputFile.h"
#include "textio/Utf8Text.h"

namespace {
// Every byte's form inside a JSON string, worked out once: the bytes that
// need no care stand for themselves, quote and backslash are escaped, the
// control characters written as \n, \u001f and so on, the rest in UTF-8.
struct TJsonForm {
    unsigned char Size;
    char Bytes[6];
};

std::array<TJsonForm, 256> MakeForms() {
    std::array<TJsonForm, 256> forms{};
    for (int b = 0; b < 256; ++b) {
        TJsonForm& f = forms[static_cast<std::size_t>(b)];
        const char* shortEscape = nullptr;
        switch (static_cast<char>(b)) {
        case '"':
            shortEscape = "\\\"";
            break;
        case '\\':
            shortEscape = "\\\\";
            break;
        case '\b':
            shortEscape = "\\b";
            break;
        case '\f':
            shortEscape = "\\f";
            break;
        case '\n':
            shortEscape = "\\n";
            break;
        case '\r':
            shortEscape = "\\r";
            break;
        case '\t':
            shortEscape = "\\t";
            break;
        default:
            break;
        }
        if (shortEscape) {
            f.Size = 2;
            std::memcpy(f.Bytes, shortEscape, 2);
        } else if (const char32_t ch = Cp1252ToUnicode(static_cast<unsigned char>(b));
                   ch < 0x20 || (ch >= 0x7F && ch <= 0x9F)) {
            // DEL and the C1 controls too: readers that show them raw would
            // be told to move the cursor or worse.
            const char* hex = "0123456789abcdef";
            const char escape[6] = {'\\', 'u', '0', '0', hex[ch >> 4], hex[ch & 15]};
            f.Size = 6;
            std::memcpy(f.Bytes, escape, 6);
        } else {
            const TCp1252Utf8Form& utf8 = kCp1252Utf8.Forms[b];
            f.Size = utf8.Size;
            std::memcpy(f.Bytes, utf8.Bytes, sizeof utf8.Bytes);
        }
    }
    return forms;
}

const std::array<TJsonForm, 256>& Forms() {
    static const std::array<TJsonForm, 256> forms = MakeForms();
    return forms;
}

// Whether any of the 8 bytes in w needs care: below 0x20, from 0x80 on, a
// quote or a backslash.
inline bool AnyNeedsCare(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    auto zeroByte = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    return ((w | ((w - ones * 0x20) & ~w)) & highs) != 0 || zeroByte(w ^ (ones * '"')) != 0 ||
           zeroByte(w ^ (ones * '\\')) != 0;
}

// Writes text as the inside of a JSON string from out on (at most 6 bytes a
// byte) and returns the end. Most cells need no care at all, so they are
// looked at 8 bytes at a time.
char* PutJsonText(const char* text, std::size_t size, char* out) {
    const std::array<TJsonForm, 256>& forms = Forms();
    std::size_t i = 0;
    while (i < size) {
        if (size - i >= 8) {
            std::uint64_t w;
            std::memcpy(&w, text + i, 8);
            if (!AnyNeedsCare(w)) {
                std::memcpy(out, text + i, 8);
                out += 8;
                i += 8;
                continue;
            }
        }
        const std::size_t stop = std::min(size, i + 8);
        for (; i < stop; ++i) {
            const TJsonForm& f = forms[static_cast<unsigned char>(text[i])];
            std::memcpy(out, f.Bytes, 6);
            out += f.Size;
        }
    }
    return out;
}
} // namespace

std::vector<std::string> JsonFieldKeys(const TCellTable& table) {
    const int fields = table.ColCount() - 1;
    std::vector<std::string> keys(static_cast<std::size_t>(fields));
    std::vector<bool> own(static_cast<std::size_t>(fields), true);
    std::unordered_map<std::string, int> uses;
    for (int j = 1; j <= fields; ++j)
        ++uses[table.Cells(j, 0)];
    std::set<std::string> made;
    auto make = [&](int j) {
        keys[static_cast<std::size_t>(j - 1)] = "Field " + std::to_string(j);
        own[static_cast<std::size_t>(j - 1)] = false;
        made.insert(keys[static_cast<std::size_t>(j - 1)]);
    };
    for (int j = 1; j <= fields; ++j) {
        const std::string& name = table.Cells(j, 0);
        if (name.empty() || uses[name] > 1)
            make(j);
        else
            keys[static_cast<std::size_t>(j - 1)] = name;
    }
    // A name that is some other field's "Field N" gives way too; that
    // makes a new "Field N", so look again until none clash.
    for (bool changed = true; changed;) {
        changed = false;
        for (int j = 1; j <= fields; ++j)
            if (own[static_cast<std::size_t>(j - 1)] &&
                made.count(keys[static_cast<std::size_t>(j - 1)])) {
                make(j);
                changed = true;
            }
    }
    return keys;
}

void AppendJsonString(std::string& out, std::string_view ansi) {
    const std::size_t at = out.size();
    out.resize(at + ansi.size() * 6 + 2);
    char* p = out.data() + at;
    *p++ = '"';
    p = PutJsonText(ansi.data(), ansi.size(), p);
    *p++ = '"';
    out.resize(static_cast<std::size_t>(p - out.data()));
}

bool ExportJsonLines(const TDocument& doc, TUserPort& port, const std::string& path) {
    auto fail = [&port] {
        port.MessageBox(ExportSaveErrorText, "Error", TMsgIcon::Error, TMsgButtons::Ok,
                        TMsgResult::Ok);
        return false;
    };
    TAtomicFile out(path);
    if (bool said = false; !OpenOutputFile(out, port, path, said))
        return said ? false : fail();

    const TCellTable& table = doc.Table;
    // Each field's "key": with its comma before, ready to copy.
    std::vector<std::string> heads;
    for (const std::string& key : JsonFieldKeys(table)) {
        std::string head = heads.empty() ? "{" : ",";
        AppendJsonString(head, key);
        head += ':';
        heads.push_back(std::move(head));
    }

    TBufferedOutput buffer(out);
    for (int r = 1; r < table.RowCount() && buffer.Ok(); ++r) {
        for (int c = 1; c < table.ColCount(); ++c) {
            const std::string& head = heads[static_cast<std::size_t>(c - 1)];
            const std::string& cell = table.Cells(c, r);
            // Each byte escaped at worst as \u00XX; the quotes, "}" and LF.
            char* at = buffer.Reserve(head.size() + cell.size() * 6 + 4);
            std::memcpy(at, head.data(), head.size());
            at += head.size();
            *at++ = '"';
            at = PutJsonText(cell.data(), cell.size(), at);
            *at++ = '"';
            buffer.Done(at);
        }
        char* at = buffer.Reserve(2);
        *at++ = '}';
        *at++ = '\n';
        buffer.Done(at);
    }
    const bool ok = buffer.Flush();
    if (!ok || !out.Finish() || !out.Replace())
        return fail();
    return true;
}
