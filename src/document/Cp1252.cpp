/*
 * Converts whole texts between code page 1252 and UTF-8, in both directions by copying runs of
 * ASCII in one piece and handling the other characters singly. High bytes take their UTF-8 form
 * from the table kCp1252Utf8; the way back goes through DecodeUtf8 and UnicodeToCp1252. The
 * functions that return a string are wrappers around the two appending ones.
 */
#include "document/Cp1252.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

void AppendCp1252AsUtf8(std::string& out, std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        // Plain ASCII goes across in runs.
        const std::size_t from = i;
        while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
            ++i;
        out.append(bytes.data() + from, i - from);
        if (i == bytes.size())
            break;
        const TCp1252Utf8Form& f = kCp1252Utf8.Forms[static_cast<unsigned char>(bytes[i++])];
        out.append(f.Bytes, f.Size);
    }
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    AppendCp1252AsUtf8(out, bytes);
    return out;
}

std::size_t AppendUtf8AsCp1252(std::string& out, std::string_view utf8, TUtf8Mode mode,
                               long long& replaced, std::size_t limit) {
    const char* const begin = utf8.data();
    const char* p = begin;
    const char* const end = p + utf8.size();
    while (p < end) {
        if (limit == 0)
            return static_cast<std::size_t>(p - begin);
        // Runs of ASCII go across as they are.
        const char* from = p;
        // The run may not pass the limit: one ASCII byte is one character, so bytes and characters
        // count alike here.
        const char* const stop = p + std::min(limit, static_cast<std::size_t>(end - p));
        for (std::uint64_t v; stop - p >= 8; p += 8) { // eight at a time while none is high
            std::memcpy(&v, p, 8);
            if (v & 0x8080808080808080ULL)
                break;
        }
        while (p < stop && static_cast<unsigned char>(*p) < 0x80)
            ++p;
        out.append(from, p);
        limit -= static_cast<std::size_t>(p - from);
        // At the limit the loop goes round once more, so that a text which ends there counts as
        // fully read: with limit 3, "abc" gives npos and "abcd" gives 3.
        if (p == end || limit == 0 || static_cast<unsigned char>(*p) < 0x80)
            continue;
        char32_t ch;
        if (!DecodeUtf8(p, end, ch, mode))
            return static_cast<std::size_t>(p - begin);
        // Byte 0 is a valid result, so only a negative one means that there is no such character.
        const int byte = UnicodeToCp1252(ch);
        if (byte < 0)
            ++replaced;
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
        --limit;
    }
    return std::string_view::npos;
}

std::string Utf8ToCp1252(std::string_view utf8) {
    return Utf8ToCp1252(utf8, std::string_view::npos);
}

std::string Utf8ToCp1252(std::string_view utf8, std::size_t limit) {
    std::string out;
    out.reserve(std::min(utf8.size(), limit));
    long long replaced = 0;
    AppendUtf8AsCp1252(out, utf8, TUtf8Mode::Lenient, replaced, limit);
    return out;
}
