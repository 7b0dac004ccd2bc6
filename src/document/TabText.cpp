#include "document/TabText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "document/Cp1252.h"
#include "document/HtmlTable.h"

namespace {

constexpr char kQuote = '"';

// Bytes that end a cell outside quotes.
struct TStopBytes {
    bool Stop[256];
};
constexpr TStopBytes MakeStopBytes() {
    TStopBytes s{};
    s.Stop[static_cast<unsigned char>('\t')] = true;
    s.Stop[static_cast<unsigned char>('\r')] = true;
    s.Stop[static_cast<unsigned char>('\n')] = true;
    return s;
}
constexpr TStopBytes kStopBytes = MakeStopBytes();

// Whether any of the 8 bytes of v is the byte that fills `bytes`.
constexpr bool HasByte(std::uint64_t v, std::uint64_t bytes) {
    const std::uint64_t x = v ^ bytes;
    return ((x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL) != 0;
}

// The first tab or line end from i on, or n: eight bytes a step where none
// is among them.
inline std::size_t FindStop(const char* p, std::size_t i, std::size_t n) {
    // Short cells are the most: their first bytes one by one.
    for (const std::size_t first = std::min(n, i + 8); i < first; ++i)
        if (kStopBytes.Stop[static_cast<unsigned char>(p[i])])
            return i;
    constexpr std::uint64_t kTabs = 0x0909090909090909ULL, kLfs = 0x0A0A0A0A0A0A0A0AULL,
                            kCrs = 0x0D0D0D0D0D0D0D0DULL;
#if defined(__SSE2__)
    const __m128i tabs = _mm_set1_epi8('\t'), lfs = _mm_set1_epi8('\n'), crs = _mm_set1_epi8('\r');
    while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, tabs), _mm_cmpeq_epi8(v, lfs)), _mm_cmpeq_epi8(v, crs));
        if (const int mask = _mm_movemask_epi8(hit))
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        i += 16;
    }
#endif
    while (i + 8 <= n) {
        std::uint64_t v;
        std::memcpy(&v, p + i, 8);
        if (HasByte(v, kTabs) || HasByte(v, kLfs) || HasByte(v, kCrs))
            break;
        i += 8;
    }
    while (i < n && !kStopBytes.Stop[static_cast<unsigned char>(p[i])])
        ++i;
    return i;
}

// One cell's bytes; a quoted one from its opening quote on.
struct TCellSpan {
    std::size_t Begin, End;
    bool Quoted;
};

// Calls cell(span) for every cell and rowEnd() after every row, which
// returns false to stop there.
template <class Cell, class RowEnd> void Scan(std::string_view text, Cell&& cell, RowEnd&& rowEnd) {
    const std::size_t n = text.size();
    const char* const p = text.data();
    std::size_t i = 0;
    bool rowOpen = false;
    while (i < n) {
        const std::size_t begin = i;
        const bool quoted = p[i] == kQuote;
        if (quoted) {
            ++i;
            for (;;) {
                const std::size_t q = text.find(kQuote, i);
                if (q == std::string_view::npos) { // never closed: the rest is the cell
                    i = n;
                    break;
                }
                i = q + 1;
                if (i < n && p[i] == kQuote) {
                    ++i;
                    continue;
                }
                break;
            }
        }
        i = FindStop(p, i, n);
        cell(TCellSpan{begin, i, quoted});
        rowOpen = true;
        if (i >= n)
            break;
        if (p[i] == '\t') {
            ++i;
            if (i == n) // a tab at the very end: one more, empty, cell
                cell(TCellSpan{n, n, false});
            continue;
        }
        i += p[i] == '\r' && i + 1 < n && p[i + 1] == '\n' ? 2 : 1;
        rowOpen = false;
        if (!rowEnd())
            return;
    }
    if (rowOpen)
        rowEnd();
}

// Calls piece(bytes) for the parts of a cell's text in order, quotes undone.
template <class Piece> void ForEachPiece(std::string_view text, const TCellSpan& s, Piece&& piece) {
    if (!s.Quoted) {
        piece(text.substr(s.Begin, s.End - s.Begin));
        return;
    }
    std::size_t i = s.Begin + 1;
    while (i < s.End) {
        const std::size_t q = text.find(kQuote, i);
        if (q == std::string_view::npos || q >= s.End) {
            piece(text.substr(i, s.End - i));
            return;
        }
        if (q + 1 < s.End && text[q + 1] == kQuote) { // a doubled quote is one
            piece(text.substr(i, q + 1 - i));
            i = q + 2;
            continue;
        }
        piece(text.substr(i, q - i)); // the closing quote; the rest as it stands
        piece(text.substr(q + 1, s.End - q - 1));
        return;
    }
}

void AppendCell(std::string& out, std::string_view text, const TCellSpan& s, std::size_t limit) {
    const std::size_t start = out.size();
    long long replaced = 0;
    ForEachPiece(text, s, [&](std::string_view bytes) {
        const std::size_t used = out.size() - start;
        if (used < limit)
            AppendUtf8AsCp1252(out, bytes, TUtf8Mode::Lenient, replaced, limit - used);
    });
}

} // namespace

bool IsBlockText(std::string_view text) {
    return FindStop(text.data(), 0, text.size()) < text.size();
}

TTextShape ShapeOfTabText(std::string_view utf8) {
    TTextShape shape;
    long long width = 0;
    Scan(
        utf8, [&](const TCellSpan&) { ++width; },
        [&] {
            ++shape.Rows;
            shape.Cols = std::max(shape.Cols, width);
            width = 0;
            return true;
        });
    return shape;
}

TPasteResult PasteTabText(TCellTable& t, int col, int row, std::string_view utf8) {
    return PasteTabText(t, col, row, utf8, ShapeOfTabText(utf8));
}

TPasteResult PasteTabText(TCellTable& t, int col, int row, std::string_view utf8,
                          const TTextShape& shape) {
    TPasteResult result = FitBlock(t, col, row, shape.Cols, shape.Rows);
    const TCellRange f = result.Filled;
    if (f.Empty())
        return result;
    TCellTable::TRewrite rewrite(t, f);
    // Each cell is written over in place, so its string keeps its room.
    int r = 0;
    int c = 0;
    std::span<std::string> target = t.RowForRewrite(f.Top).subspan(f.Left, f.Cols());
    Scan(
        utf8,
        [&](const TCellSpan& s) {
            if (c < f.Cols()) {
                std::string& cell = target[c];
                cell.clear();
                AppendCell(cell, utf8, s, MaxPastedText);
            }
            ++c;
        },
        [&] {
            for (int k = c; k < f.Cols(); ++k) // a short row empties the rest
                target[k].clear();
            c = 0;
            if (++r >= f.Rows())
                return false;
            target = t.RowForRewrite(f.Top + r).subspan(f.Left, f.Cols());
            return true;
        });
    return result;
}

void ForEachTabTextCell(std::string_view utf8, long long rows, std::size_t limit,
                        const std::function<void(long long, long long, const std::string&)>& f) {
    long long r = 0, c = 0;
    std::string cell;
    if (rows <= 0)
        return;
    Scan(
        utf8,
        [&](const TCellSpan& s) {
            cell.clear();
            AppendCell(cell, utf8, s, limit);
            f(c++, r, cell);
        },
        [&] {
            c = 0;
            return ++r < rows;
        });
}

std::string TabTextCell(std::string_view utf8, long long col, long long row, std::size_t limit) {
    std::string found;
    ForEachTabTextCell(utf8, row + 1, limit,
                       [&](long long c, long long r, const std::string& cell) {
                           if (c == col && r == row)
                               found = cell;
                       });
    return found;
}

std::string TabTextToHtml(std::string_view utf8) {
    // The blanks are written to survive readers that fold them; the style
    // keeps them for those that do not.
    std::string out = "<html><head><meta charset=\"utf-8\"></head><body>"
                      "<table style=\"white-space:pre-wrap\">\n";
    out.reserve(out.size() + utf8.size() + utf8.size() / 2);
    std::string cell; // one cell's UTF-8, quotes undone
    bool rowOpen = false;
    Scan(
        utf8,
        [&](const TCellSpan& s) {
            if (!rowOpen)
                out += "<tr>";
            rowOpen = true;
            cell.clear();
            ForEachPiece(utf8, s, [&](std::string_view bytes) { cell.append(bytes); });
            out += "<td>";
            AppendHtmlCellText(out, cell);
            out += "</td>";
        },
        [&] {
            out += "</tr>\n";
            rowOpen = false;
            return true;
        });
    out += "</table></body></html>\n";
    return out;
}
