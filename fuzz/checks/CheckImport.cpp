/*
 * Checks the text import against a second, plain reading of the same rules. The first input byte
 * picks the file type, the answer to the format question and whether filler goes ahead of the
 * other bytes. ReadByTheRules then foretells whether the question comes and what each field holds.
 * The import itself runs on a document full of old texts, which must stay unchanged after a cancel
 * and must match the foretold table otherwise.
 */
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "CheckSupport.h"
#include "FakeUserPort.h"
#include "ReaderChecks.h"
#include "textio/TextExchange.h"

namespace {
// The import reads its file in pieces of this size.
constexpr std::size_t kImportPiece = 64 * 1024;

// Cols and Rows count the record number column and the names row too, so Cells can be compared
// with the table using the same indexes.
struct TReference {
    bool Question = false;
    int Cols = 0, Rows = 0;
    std::vector<std::vector<std::string>> Cells; // [row][col], col 0 unused
};

// The rules of the import, read byte by byte with nothing clever.
TReference ReadByTheRules(std::string_view text, char separator) {
    // Lines end at CR (with an LF after it) or, in a file without any CR,
    // even past byte 26, at LF.
    const char lineEnd = text.find('\r') == std::string_view::npos ? '\n' : '\r';
    // The text is cut only after the line end was chosen. In "a\nb", byte 26, CR, the CR past the
    // cut still makes CR the line end, so "a\nb" is one line.
    if (const std::size_t eof = text.find('\x1A'); eof != std::string_view::npos)
        text = text.substr(0, eof);
    std::vector<std::string_view> lines;
    // A line end at the very end of the text starts no further line: "a\r\nb\r\n" gives two lines.
    // An empty line in between does count.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find(lineEnd, at);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
        if (lineEnd == '\r' && at < text.size() && text[at] == '\n')
            ++at;
    }

    // The fields of a line (the last one is left out when the line ends
    // inside quotes, but still counted).
    struct TLine {
        std::vector<std::string_view> Fields;
        bool OpenQuote = false;
    };
    auto split = [separator](std::string_view line) {
        TLine out;
        std::size_t start = 0;
        bool inside = false;
        std::size_t quote = line.find('"');
        std::size_t sep = line.find(separator);
        // Two positions move along the line, and the nearer one is handled first. In a,"b,c",d
        // with a comma as separator, the comma at 4 lies between the quotes at 2 and 6 and is
        // skipped, which leaves three fields.
        while (quote != sep) { // both npos at the end
            if (quote < sep) {
                inside = !inside;
                quote = line.find('"', quote + 1);
                continue;
            }
            if (!inside) {
                out.Fields.push_back(line.substr(start, sep - start));
                start = sep + 1;
            }
            sep = line.find(separator, sep + 1);
        }
        out.OpenQuote = inside;
        // The rest of the line is added even when a quote is still open, so the number of fields
        // less one is the number of separators that counted.
        out.Fields.push_back(line.substr(start));
        return out;
    };

    TReference ref;
    long long maxSeparators = -1;
    bool irregular = false;
    for (std::string_view line : lines) {
        const TLine l = split(line);
        const long long n = static_cast<long long>(l.Fields.size()) - 1;
        // The first line has nothing to be compared with, hence the start at -1. After that, a
        // count other than the highest so far makes the file irregular, be it more or fewer.
        if (l.OpenQuote || (maxSeparators >= 0 && n != maxSeparators))
            irregular = true;
        maxSeparators = std::max(maxSeparators, n);
    }
    const long long count = static_cast<long long>(lines.size());
    // The limit of 22 separators is not the table's width: lines with 20 to 22 separators ask
    // nothing, though they hold more fields than the 20 columns left for them.
    ref.Question =
        irregular || maxSeparators < 1 || count < 2 || maxSeparators > 22 || count > 5001;
    // Three separators make four fields, and the record number column makes five columns. An empty
    // file still gives a table of 2 x 2.
    ref.Cols = static_cast<int>(std::clamp<long long>(maxSeparators + 2, 2, 21));
    ref.Rows = static_cast<int>(std::clamp<long long>(count, 2, 5001));
    ref.Cells.assign(static_cast<std::size_t>(ref.Rows),
                     std::vector<std::string>(static_cast<std::size_t>(ref.Cols)));
    for (int r = 0; r < ref.Rows && r < count; ++r) {
        TLine l = split(lines[static_cast<std::size_t>(r)]);
        // The unfinished field was needed for the count above but does not reach the table; its
        // cell stays empty unless an earlier field lands there.
        if (l.OpenQuote)
            l.Fields.pop_back();
        for (std::size_t j = 0; j < l.Fields.size(); ++j) {
            // The first two quotes go, then the text is cut to 199 bytes:
            // bytes past the 201st cannot reach the cell.
            std::string f(l.Fields[j].substr(0, 201));
            // Only two quotes go, wherever they stand: "a""b" loses the first and the second and
            // becomes a"b" with its last quote kept.
            for (int quotes = 0; quotes < 2; ++quotes)
                if (const std::size_t q = f.find('"'); q != std::string::npos)
                    f.erase(q, 1);
            f.resize(std::min<std::size_t>(f.size(), 199));
            // Fields beyond the last column all land in it, each replacing the one before. With 21
            // columns and 22 fields, column 20 ends up with the 22nd.
            const int col = std::min(static_cast<int>(j) + 1, ref.Cols - 1);
            ref.Cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)] = std::move(f);
        }
    }
    // Field names that hold nothing (zero bytes count as nothing) are all
    // numbered, so that the database can be read again.
    std::vector<std::string>& names = ref.Cells[0];
    // Column 0 is skipped, as it has no name. A single name with some other byte in it is enough
    // to leave all names as they are, the empty ones too.
    if (std::all_of(names.begin() + 1, names.end(), [](const std::string& name) {
            return name.find_first_not_of('\0') == std::string::npos;
        }))
        for (std::size_t j = 1; j < names.size(); ++j)
            names[j] = "Field " + std::to_string(j);
    return ref;
}

} // namespace

std::string CheckImportBytes(const unsigned char* data, std::size_t size) {
    if (size == 0)
        return {};
    // Types count from 1, so the table of types is read at type - 1. A first byte of 6 gives type
    // 3 and a cancel.
    const int type = (data[0] & 3) + 1;
    const bool cancel = (data[0] & 4) != 0;
    // Rarely, as the long text costs time.
    const bool filler = (data[0] & 0xF0) == 0x40;
    std::size_t skip = 1;
    std::string text;
    if (filler && size >= 2) {
        // The filler ends 0 to 255 bytes before the border between two pieces, so that quotes,
        // separators and line ends can fall on it. With data[1] = 3 there are 65533 filler bytes,
        // and the fourth byte after them opens the second piece.
        text.assign(kImportPiece - data[1], 'x');
        skip = 2;
    }
    text.append(reinterpret_cast<const char*>(data) + skip, size - skip);

    const std::string path = ScratchFile("in.csv");
    WriteBytes(path, text.data(), text.size());
    const TReference ref = ReadByTheRules(text, ImportFileTypes[type - 1].Separator);

    TDocument doc;
    FillWithStaleTexts(doc, 30);
    const TCellTable before = doc.Table;
    TFakeUserPort port;
    if (cancel)
        port.Answers.push_back(TMsgResult::Cancel);
    TFakeMainHooks hooks;
    const bool imported = ImportTextFile(doc, port, hooks, path, type);

    if (port.BusyDepth != 0)
        return "busy pointer left on";
    if (port.Boxes.size() != (ref.Question ? 1u : 0u))
        return ref.Question ? "the format question was not asked"
                            : "a box was shown: " + port.LastText();
    if (ref.Question && port.Boxes[0].Text != ImportFormatQuestionText)
        return Mismatch("box", port.Boxes[0].Text, ImportFormatQuestionText);
    // The cancel counts only if the question was asked. An answer queued for a file that needs no
    // question must not stop its import.
    if (ref.Question && cancel) {
        if (imported || !hooks.TableOpenCalls.empty())
            return "cancelled import went on";
        if (doc.FileName() != "before.pdb" || !doc.Modified())
            return "cancelled import changed the document";
        for (int r = 0; r < before.RowCount(); ++r)
            for (int c = 0; c < before.ColCount(); ++c)
                if (doc.Table.Cells(c, r) != before.Cells(c, r))
                    return "cancelled import changed the table";
        return {};
    }
    if (!imported || hooks.TableOpenCalls != std::vector<bool>{true})
        return "import failed";
    // The database takes its name from the file, here in.csv, without folder and ending.
    if (doc.Modified() || doc.FileName() != path || doc.DatabaseName() != "in")
        return "document values after the import";

    const TCellTable& t = doc.Table;
    if (t.ColCount() != ref.Cols || t.RowCount() != ref.Rows)
        return "table " + std::to_string(t.ColCount()) + " x " + std::to_string(t.RowCount()) +
               ", by the rules " + std::to_string(ref.Cols) + " x " + std::to_string(ref.Rows);
    if (t.Col() != 1 || t.Row() != 1)
        return "current cell not (1, 1)";
    if (!t.Cells(0, 0).empty() || t.ColWidths(0) != 34)
        return "column 0 of the names row";
    for (int r = 1; r < t.RowCount(); ++r)
        if (t.Cells(0, r) != RecordNumberText(r))
            return Mismatch("record number of row " + std::to_string(r), t.Cells(0, r),
                            RecordNumberText(r));
    for (int c = 1; c < t.ColCount(); ++c) {
        if (t.ColWidths(c) != 60)
            return "width of column " + std::to_string(c);
        // Row 0 is included, so names numbered for want of any are compared as well.
        for (int r = 0; r < t.RowCount(); ++r) {
            const std::string& want =
                ref.Cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            if (t.Cells(c, r) != want)
                return Mismatch("cell (" + std::to_string(c) + ", " + std::to_string(r) + ")",
                                t.Cells(c, r), want);
        }
    }
    return {};
}
