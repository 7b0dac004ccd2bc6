#include "pdb/NewDatabase.h"

#include <charconv>
#include <optional>

#include "document/TableLimits.h"
#include "files/AnsiText.h"
#include "files/PathNames.h"

namespace {
// A whole decimal number with an optional sign, nothing else; nullopt when
// the text is no integer or too large for one.
std::optional<int> ReadInteger(const std::string& text) {
    const char* first = text.data();
    const char* const last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    int value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last || first == last)
        return std::nullopt;
    return value;
}
} // namespace

std::string SafeFileName(const std::string& name) {
    std::string safe = name;
    for (char& ch : safe)
        switch (ch) {
        case '"':
        case '*':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '\\':
        case '|':
            ch = '_';
            break;
        default:
            break;
        }
    return safe;
}

std::string BuildNewDatabase(TDocument& doc, const std::string& name, const std::string& rowsText,
                             const std::string& colsText) {
    if (name.empty() || name.size() > 31)
        return "Please use 1 - 31 characters for the database name.";
    const std::optional<int> records = ReadInteger(rowsText);
    if (!records)
        return "Please use a numerical value.";
    if (*records < 1 || *records > 5000)
        return "Please use 1 - 5000 rows.";
    const std::optional<int> fields = ReadInteger(colsText);
    if (!fields)
        return "Please use a numerical value.";
    if (*fields < 1 || *fields > 20)
        return "Please use 1 - 20 columns.";

    doc.SetDatabaseDate(NowLocal());
    doc.SetDatabaseName(name);
    // SafeFileName leaves no folder separator, so the last full stop is the
    // name's own.
    doc.SetFileName(QStringToPath(FromAnsi(ReplaceExtension(SafeFileName(name), ".pdb"))));
    doc.OnDisk = {}; // a new table has no file yet
    doc.Opened = {};

    TCellTable& table = doc.Table;
    TCellTable::TReplace replace(table);
    // Start from no rows so that every cell of the new size is empty.
    table.SetRowCount(0);
    table.SetColCount(*fields + 1);
    table.SetRowCount(*records + 1);
    table.SetColWidth(0, kRecordNumberWidth);
    WriteRecordNumbers(table);
    for (int c = 1; c < table.ColCount(); ++c) {
        table.SetCell(c, 0, "Field " + std::to_string(c));
        table.SetColWidth(c, kNewColumnWidth);
    }
    table.SetCurrent(1, 1);
    doc.SetModified(false);
    return std::string();
}
