/*
 * Moves blocks of cells between the table and text for the clipboard. Going out, RangeToText
 * writes tab-separated lines and RangeToHtml a table, both turning the cells' code page 1252 into
 * UTF-8. Coming in, ReadRangeText converts back and splits the text into a TTextBlock, which
 * PasteBlock then moves into the table. The quoting on the way out matches what the reader undoes,
 * so cells with tabs, quotes or line breaks survive the round trip. PasteBlock and ClearRange clip
 * to the data cells first and change the table within a TRewrite.
 */
#include "document/CellRange.h"

#include <algorithm>

#include "document/Cp1252.h"

namespace {
constexpr char kTab = '\t';
constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kQuote = '"';

// These four characters would otherwise be taken for a separator, a row end or an opening quote
// when the text is read back.
bool NeedsQuotes(const std::string& cell) {
    return cell.find_first_of("\t\r\n\"") != std::string::npos;
}

// Writes the cell between quotes and doubles each quote inside it: a"b becomes "a""b". Each piece
// runs up to and including a quote, and the second one is pushed after it. Cutting at any byte is
// possible because the code page has one byte per character.
void AppendQuoted(std::string& out, const std::string& cell) {
    out.push_back(kQuote);
    std::size_t from = 0;
    for (std::size_t q = cell.find(kQuote); q != std::string::npos; q = cell.find(kQuote, from)) {
        AppendCp1252AsUtf8(out, std::string_view(cell).substr(from, q + 1 - from));
        out.push_back(kQuote);
        from = q + 1;
    }
    AppendCp1252AsUtf8(out, std::string_view(cell).substr(from));
    out.push_back(kQuote);
}

void AppendHtmlCell(std::string& out, const std::string& cell) {
    std::size_t from = 0;
    // Copies the plain run from the last special character up to here in one go.
    auto flush = [&](std::size_t to) {
        AppendCp1252AsUtf8(out, std::string_view(cell).substr(from, to - from));
    };
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const char* entity = nullptr;
        switch (cell[i]) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case kQuote:
            entity = "&quot;";
            break;
        case kCR:
        case kLF:
            entity = "<br>";
            break;
        default:
            // This continues the for loop, not the switch: a plain character just lengthens the
            // run, and nothing is written yet.
            continue;
        }
        flush(i);
        out += entity;
        if (cell[i] == kCR && i + 1 < cell.size() && cell[i + 1] == kLF)
            ++i; // one line break
        from = i + 1;
    }
    flush(cell.size());
}
} // namespace

// Row 0 holds the field names and column 0 the record numbers, so data starts at 1. With a
// ColCount of 3, columns 0 to 5 become 1 to 2. A range wholly outside the data comes out with its
// right below its left, or its bottom above its top.
TCellRange ClipToData(const TCellRange& range, const TCellTable& t) {
    return TCellRange{std::max(range.Left, 1), std::max(range.Top, 1),
                      std::min(range.Right, t.ColCount() - 1),
                      std::min(range.Bottom, t.RowCount() - 1)};
}

// The range is not clipped here, so it must already lie inside the table. The last row ends with a
// line feed like the others, and ReadRangeText does not take that for a further row.
std::string RangeToText(const TCellTable& t, const TCellRange& range) {
    std::string out;
    if (range.Empty())
        return out;
    // A first pass adds up the bytes, with one per cell for its separator, to avoid repeated
    // growth of a large string.
    std::size_t size = 0;
    for (int r = range.Top; r <= range.Bottom; ++r)
        for (int c = range.Left; c <= range.Right; ++c)
            size += t.Cells(c, r).size() + 1;
    // The extra eighth leaves room for doubled quotes and for characters that take more bytes in
    // UTF-8. It is an estimate; the string still grows if it is not enough.
    out.reserve(size + size / 8);
    for (int r = range.Top; r <= range.Bottom; ++r) {
        for (int c = range.Left; c <= range.Right; ++c) {
            if (c > range.Left)
                out.push_back(kTab);
            const std::string& cell = t.Cells(c, r);
            if (NeedsQuotes(cell))
                AppendQuoted(out, cell);
            else
                AppendCp1252AsUtf8(out, cell);
        }
        out.push_back(kLF);
    }
    return out;
}

// An empty range still gives a complete document, with a table that has no rows.
std::string RangeToHtml(const TCellTable& t, const TCellRange& range) {
    // Blanks kept as they are: a paste reads this table back.
    std::string out = "<html><head><meta charset=\"utf-8\"></head><body>"
                      "<table style=\"white-space:pre-wrap\">\n";
    if (!range.Empty()) {
        for (int r = range.Top; r <= range.Bottom; ++r) {
            out += "<tr>";
            for (int c = range.Left; c <= range.Right; ++c) {
                out += "<td>";
                AppendHtmlCell(out, t.Cells(c, r));
                out += "</td>";
            }
            out += "</tr>\n";
        }
    }
    out += "</table></body></html>\n";
    return out;
}

// Height and Width count all that was read, while Rows stores no more than kMaxRecords rows of
// kMaxFields cells. Huge input thus costs little memory, and PasteBlock can still tell how much
// was left out. Empty text gives a block of height 0.
TTextBlock ReadRangeText(std::string_view utf8) {
    // Tabs, quotes and line breaks are the same bytes in both code pages, so
    // the text is converted first and split afterwards.
    const std::string text = Utf8ToCp1252(utf8);
    TTextBlock block;
    const std::size_t n = text.size();
    std::size_t i = 0;
    std::vector<std::string> row;
    long long width = 0; // of the row being read
    auto endRow = [&] {
        if (block.Height++ < kMaxRecords)
            block.Rows.push_back(std::move(row));
        block.Width = std::max(block.Width, width);
        // The row may have been moved from or, past the limit, not stored at all; clearing makes
        // it empty in both cases.
        row.clear();
        width = 0;
    };
    auto put = [&](std::string cell) {
        if (width++ < kMaxFields && block.Height < kMaxRecords)
            row.push_back(std::move(cell));
    };
    while (i < n) {
        std::string cell;
        // A quote opens a quoted cell just at the cell's start; further in, as in 5" disk, it is
        // an ordinary character.
        if (text[i] == kQuote) {
            ++i;
            while (i < n) {
                const std::size_t q = text.find(kQuote, i);
                if (q == std::string::npos) { // never closed: the rest is the cell
                    cell.append(text, i, std::string::npos);
                    i = n;
                    break;
                }
                cell.append(text, i, q - i);
                i = q + 1;
                // Two quotes in a row stand for one, and the cell goes on; a single one closes it.
                if (i < n && text[i] == kQuote) {
                    cell.push_back(kQuote);
                    ++i;
                    continue;
                }
                break;
            }
        }
        // Takes the plain cell, or whatever follows a closing quote: "ab"c gives abc. After an
        // unclosed quote nothing is left and this adds nothing.
        const std::size_t end = std::min(text.find_first_of("\t\r\n", i), n);
        cell.append(text, i, end - i);
        i = end;
        put(std::move(cell));
        if (i >= n)
            break;
        if (text[i] == kTab) {
            ++i;
            if (i == n) // a tab at the very end: one more, empty, cell
                put(std::string());
            continue;
        }
        // A line break: CR LF, LF or CR.
        i += text[i] == kCR && i + 1 < n && text[i + 1] == kLF ? 2 : 1;
        endRow();
    }
    // A last line without a line break is still open here. After a closing break the width is 0,
    // so "a, tab, b, line feed" gives one row, not two.
    if (width > 0)
        endRow();
    return block;
}

// One line that ends in a line break counts as a block too. Quotes alone do not make one.
bool IsBlockText(std::string_view text) {
    return text.find_first_of("\t\r\n") != std::string_view::npos;
}

// The block is taken by value so that its cells can be moved into the table instead of copied.
TPasteResult PasteBlock(TCellTable& t, int col, int row, TTextBlock block) {
    const long long cols = block.Cols();
    const long long rows = block.Height;
    TPasteResult result;
    // No table reaches beyond its limits, so neither need the corner.
    const int width = static_cast<int>(std::min<long long>(cols, kMaxFields + 1));
    const int height = static_cast<int>(std::min<long long>(rows, kMaxRecords + 1));
    result.Filled = ClipToData(TCellRange{col, row, col + width - 1, row + height - 1}, t);
    const TCellRange& f = result.Filled;
    const long long placed = f.Empty() ? 0 : static_cast<long long>(f.Cols()) * f.Rows();
    // Counts the full rectangle in 64 bits: if 4 columns by 3 rows are pasted where 2 columns fit,
    // 12 - 6 = 6 cells are left out.
    result.LeftOut = cols * rows - placed;
    // Nothing fits, so the table is left alone and no rewrite is begun.
    if (f.Empty())
        return result;
    // Must stay alive until the last cell is written, since the loop below gets its rows through
    // RowForRewrite.
    TCellTable::TRewrite rewrite(t, f);
    for (int r = 0; r < f.Rows(); ++r) {
        auto& cells = block.Rows[r];
        // Narrowed to the filled columns, so target[0] is column f.Left and lines up with
        // cells[0].
        const auto target = t.RowForRewrite(f.Top + r).subspan(f.Left, f.Cols());
        for (int c = 0; c < f.Cols(); ++c) {
            if (c >= static_cast<int>(cells.size())) { // a short row empties the rest
                target[c].clear();
                continue;
            }
            // Cuts by bytes, which are characters in this code page; a cell of exactly
            // MaxPastedText stays whole.
            if (cells[c].size() > MaxPastedText)
                cells[c].resize(MaxPastedText);
            target[c] = std::move(cells[c]);
        }
    }
    return result;
}

// Empties the cells but keeps rows and columns. Field names and record numbers are clipped away
// first, so a range over the whole grid leaves them as they are.
void ClearRange(TCellTable& t, const TCellRange& range) {
    const TCellRange r = ClipToData(range, t);
    if (r.Empty())
        return;
    TCellTable::TRewrite rewrite(t, r);
    for (int y = r.Top; y <= r.Bottom; ++y)
        for (std::string& cell : t.RowForRewrite(y).subspan(r.Left, r.Cols()))
            cell.clear();
}
