/*
 * Takes arbitrary bytes as clipboard content, pastes them at cell (2, 2) of a table full of old
 * texts and checks that nothing outside the reported range changed. The pasted range then goes out
 * as tab text and as HTML, and both are read back and compared with the table cell by cell. An
 * empty result means that every check held; otherwise the text names the first one that failed.
 */
#include <string>
#include <string_view>

#include "CheckSupport.h"
#include "ReaderChecks.h"
#include "document/CellRange.h"
#include "document/HtmlTable.h"
#include "document/PasteSource.h"
#include "document/TabText.h"

namespace {

constexpr int kFields = 6, kRecords = 6;

// Every cell gets a text, row 0 and column 0 too, so that a cell written or cleared by mistake
// differs from its old value.
TCellTable StaleTable() {
    TCellTable t;
    t.SetColCount(kFields + 1);
    t.SetRowCount(kRecords + 1);
    for (int r = 0; r <= kRecords; ++r)
        for (int c = 0; c <= kFields; ++c)
            t.SetCell(c, r, "stale" + std::to_string(c) + std::to_string(r));
    return t;
}

// Every line break as CR LF, as the HTML gives them back.
std::string CrLf(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            out += "\r\n";
            // A CR LF pair is taken as one break, so it stays as it is, while LF followed by CR
            // counts as two breaks and gives CR LF twice.
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

std::string Cell(const std::string& what, int c, int r) {
    return what + " (" + std::to_string(c) + ", " + std::to_string(r) + ")";
}

} // namespace

std::string CheckClipboardBytes(const unsigned char* data, std::size_t size) {
    if (size == 0)
        return {};
    const std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The low seven bits share the bytes out between text and HTML: 0 leaves the text empty, 127
    // gives it everything. With 10 bytes and the value 64, the text gets 10 * 64 / 127 = 5 of
    // them.
    const std::size_t split = all.size() * (data[0] & 0x7F) / 0x7F;
    const std::string_view text = all.substr(0, split), html = all.substr(split);
    const bool withHtml = (data[0] & 0x80) != 0;

    TPasteSource source(text, withHtml ? std::optional<std::string_view>(html) : std::nullopt);
    if (source.Empty())
        return "a text gave nothing to paste";
    if (source.OneCell())
        return source.CellText(300).size() > 300 ? "one cell longer than asked" : std::string();

    TCellTable t = StaleTable();
    const TCellTable before = t;
    const TPasteResult result = source.PasteAt(t, 2, 2);
    const TCellRange f = result.Filled;
    if (t.ColCount() != before.ColCount() || t.RowCount() != before.RowCount())
        return "the table changed its size";
    // The range is either empty or starts exactly at the cell asked for; its right and bottom
    // edges are inclusive and may reach the last column and row, but not pass them.
    if (result.LeftOut < 0 ||
        (!f.Empty() && (f.Left != 2 || f.Top != 2 || f.Right > kFields || f.Bottom > kRecords)))
        return "filled " + std::to_string(f.Left) + "," + std::to_string(f.Top) + " .. " +
               std::to_string(f.Right) + "," + std::to_string(f.Bottom);
    for (int r = 0; r <= kRecords; ++r)
        for (int c = 0; c <= kFields; ++c) {
            const bool in = c >= f.Left && c <= f.Right && r >= f.Top && r <= f.Bottom;
            if (!in && t.Cells(c, r) != before.Cells(c, r))
                return Mismatch(Cell("a cell outside the paste", c, r), t.Cells(c, r),
                                before.Cells(c, r));
            if (t.Cells(c, r).size() > MaxPastedText)
                return Cell("a pasted cell longer than 199", c, r);
        }
    if (f.Empty())
        return {};

    // What was pasted goes out as text and as HTML, and each comes back.
    const std::string copied = RangeToText(t, f);
    // Old texts again, not blanks: a cell that the copied text fails to write would otherwise look
    // right wherever the pasted cell is empty.
    TCellTable again = StaleTable();
    PasteTabText(again, f.Left, f.Top, copied);
    // A lone CR or LF comes back as CR LF, a cell of 199 longer.
    const auto table = ReadHtmlTable(TabTextToHtml(copied), 2 * MaxPastedText);
    if (!table || table->Height != f.Rows() || table->Width != f.Cols())
        return "the copied HTML holds another table";
    for (int r = f.Top; r <= f.Bottom; ++r)
        for (int c = f.Left; c <= f.Right; ++c) {
            if (again.Cells(c, r) != t.Cells(c, r))
                return Mismatch(Cell("copied text", c, r), again.Cells(c, r), t.Cells(c, r));
            // A row may hold fewer cells than the table is wide; the missing ones count as empty
            // texts.
            const auto& row = table->Rows[r - f.Top];
            const std::string got =
                c - f.Left < static_cast<int>(row.size()) ? row[c - f.Left] : std::string();
            if (got != CrLf(t.Cells(c, r)))
                return Mismatch(Cell("copied HTML", c, r), got, CrLf(t.Cells(c, r)));
        }
    return {};
}
