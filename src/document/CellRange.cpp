/*
 * Turns a range of data cells into tab-separated UTF-8 text, and pastes or empties blocks of cells
 * in the table. PasteBlock and ClearRange first clip to the data cells, then open a TRewrite on
 * the clipped range, and only then write cells in place through RowForRewrite. RangeToText does
 * not clip, so its caller must pass a range that lies within the table.
 */
#include "document/CellRange.h"

#include <algorithm>

#include "document/Cp1252.h"

namespace {
constexpr char kTab = '\t';
constexpr char kLF = '\n';
constexpr char kQuote = '"';

// What a byte of a cell asks of the copy: nothing (ASCII that goes across
// as it is), quotes around the cell, or a longer UTF-8 form.
enum : unsigned char { kPlain, kQuoted, kWide };
struct TByteKinds {
    unsigned char Kind[256];
};
constexpr TByteKinds MakeByteKinds() {
    TByteKinds k{};
    for (int b = 0x80; b < 256; ++b)
        k.Kind[b] = kWide;
    for (unsigned char b : {'\t', '\r', '\n', '"'})
        k.Kind[b] = kQuoted;
    return k;
}
constexpr TByteKinds kByteKinds = MakeByteKinds();

// The most a cell asks of its bytes.
unsigned char KindOf(const std::string& cell) {
    // The order of the enum matters: the maximum wins, so a cell with both a quote and a high byte
    // reports kWide. RangeToText therefore still asks NeedsQuotes about cells that are not plain.
    unsigned char kind = kPlain;
    for (char ch : cell)
        kind = std::max(kind, kByteKinds.Kind[static_cast<unsigned char>(ch)]);
    return kind;
}

bool NeedsQuotes(const std::string& cell) {
    return cell.find_first_of("\t\r\n\"") != std::string::npos;
}

void AppendQuoted(std::string& out, const std::string& cell) {
    out.push_back(kQuote);
    std::size_t from = 0;
    // Each piece runs up to and including a quote, and one more quote follows it, so a"b comes out
    // as "a""b".
    for (std::size_t q = cell.find(kQuote); q != std::string::npos; q = cell.find(kQuote, from)) {
        AppendCp1252AsUtf8(out, std::string_view(cell).substr(from, q + 1 - from));
        out.push_back(kQuote);
        from = q + 1;
    }
    AppendCp1252AsUtf8(out, std::string_view(cell).substr(from));
    out.push_back(kQuote);
}

} // namespace

TCellRange ClipToData(const TCellRange& range, const TCellTable& t) {
    // A range wholly outside the data comes out with Right below Left or Bottom below Top.
    return TCellRange{std::max(range.Left, 1), std::max(range.Top, 1),
                      std::min(range.Right, t.ColCount() - 1),
                      std::min(range.Bottom, t.RowCount() - 1)};
}

std::string RangeToText(const TCellTable& t, const TCellRange& range) {
    std::string out;
    if (range.Empty())
        return out;
    // One extra byte per cell pays for its tab or line feed; the added eighth is only a guess at
    // quotes and longer UTF-8 forms.
    std::size_t size = 0;
    for (int r = range.Top; r <= range.Bottom; ++r)
        for (int c = range.Left; c <= range.Right; ++c)
            size += t.Cells(c, r).size() + 1;
    out.reserve(size + size / 8);
    for (int r = range.Top; r <= range.Bottom; ++r) {
        for (int c = range.Left; c <= range.Right; ++c) {
            if (c > range.Left)
                out.push_back(kTab);
            const std::string& cell = t.Cells(c, r);
            const unsigned char kind = KindOf(cell);
            if (kind == kPlain)
                out.append(cell);
            else if (NeedsQuotes(cell))
                AppendQuoted(out, cell);
            else
                AppendCp1252AsUtf8(out, cell);
        }
        out.push_back(kLF);
    }
    return out;
}

TPasteResult FitBlock(const TCellTable& t, int col, int row, long long cols, long long rows) {
    TPasteResult result;
    // No table reaches beyond its limits, so neither need the corner.
    const int width = static_cast<int>(std::min<long long>(cols, kMaxFields + 1));
    const int height = static_cast<int>(std::min<long long>(rows, kMaxRecords + 1));
    // With 4 columns and 3 rows in the table, a 3 x 2 block at (2, 2) is clipped to columns 2..3
    // of row 2: 2 cells placed, 6 - 2 = 4 left out.
    result.Filled = ClipToData(TCellRange{col, row, col + width - 1, row + height - 1}, t);
    const TCellRange& f = result.Filled;
    const long long placed = f.Empty() ? 0 : static_cast<long long>(f.Cols()) * f.Rows();
    result.LeftOut = cols * rows - placed;
    return result;
}

TPasteResult PasteBlock(TCellTable& t, int col, int row, TTextBlock block) {
    const TPasteResult result = FitBlock(t, col, row, block.Cols(), block.Height);
    const TCellRange& f = result.Filled;
    if (f.Empty())
        return result;
    TCellTable::TRewrite rewrite(t, f);
    for (int r = 0; r < f.Rows(); ++r) {
        // Unlike short rows, missing rows are not checked for: block.Rows must hold at least
        // f.Rows() entries. The block is the function's own copy, so its strings can be moved out.
        auto& cells = block.Rows[r];
        const auto target = t.RowForRewrite(f.Top + r).subspan(f.Left, f.Cols());
        for (int c = 0; c < f.Cols(); ++c) {
            if (c >= static_cast<int>(cells.size())) { // a short row empties the rest
                target[c].clear();
                continue;
            }
            if (cells[c].size() > MaxPastedText)
                cells[c].resize(MaxPastedText);
            target[c] = std::move(cells[c]);
        }
    }
    return result;
}

void ClearRange(TCellTable& t, const TCellRange& range) {
    const TCellRange r = ClipToData(range, t);
    if (r.Empty())
        return;
    TCellTable::TRewrite rewrite(t, r);
    for (int y = r.Top; y <= r.Bottom; ++y)
        for (std::string& cell : t.RowForRewrite(y).subspan(r.Left, r.Cols()))
            cell.clear();
}
