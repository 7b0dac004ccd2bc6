/*
 * Puts arbitrary bytes through the rescue and then through the normal opening of a database file.
 * A refused file must leave the document alone; an opened one is saved, compared with a file built
 * directly from the same table, and opened again. The second opening must give the same table,
 * apart from texts cut to what the file can hold. One user port serves all these steps, and after
 * a successful opening its list of boxes must stay empty to the end.
 */
#include <string>

#include "CheckSupport.h"
#include "FakeUserPort.h"
#include "ReaderChecks.h"
#include "pdb/DatabaseFile.h"
#include "pdb/DatabaseLayout.h"
#include "pdb/DatabaseRescue.h"

namespace {
std::string Cut(const std::string& text, std::size_t limit) {
    return text.substr(0, limit);
}

// What a table that Open gave must look like.
std::string CheckOpenedTable(const TDocument& doc, const std::string& path) {
    // Both the first opening and the one after saving go through these tests, so a saved file has
    // to meet the same rules as the input.
    const TCellTable& t = doc.Table;
    if (!TableFitsLayout(t))
        return "opened table beyond the layout: " + std::to_string(t.ColCount()) + " x " +
               std::to_string(t.RowCount());
    if (t.Col() != 1 || t.Row() != 1)
        return "current cell not (1, 1)";
    if (doc.Modified())
        return "opened table counts as changed";
    if (doc.FileName() != path)
        return Mismatch("file name", doc.FileName(), path);
    if (!t.Cells(0, 0).empty())
        return Mismatch("cell (0, 0)", t.Cells(0, 0), "");
    if (t.ColWidths(0) != kColumn0Width)
        return "column 0 width " + std::to_string(t.ColWidths(0));
    // Column 0 has a fixed width of its own, tested above; the least width holds for the columns
    // after it.
    for (int c = 1; c < t.ColCount(); ++c)
        if (t.ColWidths(c) < kMinColumnWidth)
            return "column " + std::to_string(c) + " narrower than the least width";
    for (int r = 1; r < t.RowCount(); ++r)
        if (t.Cells(0, r) != RecordNumberText(r))
            return Mismatch("record number of row " + std::to_string(r), t.Cells(0, r),
                            RecordNumberText(r));
    return {};
}
// What a rescue of any bytes must give: a table within the layout, every
// record the list names either taken or left out with its place, in order.
std::string CheckRescue(const unsigned char* data, std::size_t size) {
    TMemoryByteSource src(data, size);
    const TRescue rescue = RescueDatabase(src);
    // No record may vanish silently: with 5 listed and 3 read, exactly 2 must stand in the list of
    // losses.
    if (rescue.RecordsRead + static_cast<int>(rescue.Lost.size()) != rescue.RecordsListed)
        return "rescue: " + std::to_string(rescue.RecordsRead) + " read and " +
               std::to_string(rescue.Lost.size()) + " lost of " +
               std::to_string(rescue.RecordsListed);
    // Record numbers count from 1 and must rise strictly, which also rules out the same record
    // being reported twice.
    for (std::size_t i = 0; i < rescue.Lost.size(); ++i)
        if (rescue.Lost[i].Record < 1 || rescue.Lost[i].Record > rescue.RecordsListed ||
            (i > 0 && rescue.Lost[i].Record <= rescue.Lost[i - 1].Record) ||
            rescue.Lost[i].Why.empty())
            return "rescue: a loss out of place or without reason";
    if (!rescue.Anything())
        return {};
    const TCellTable& t = rescue.Doc.Table;
    // Row 0 holds the field names, so the rows less one are the records taken over. Lost records
    // leave no gap: the numbers in column 0 run on from 1.
    if (!TableFitsLayout(t) || t.RowCount() - 1 != rescue.RecordsRead)
        return "rescued table beyond the layout or not of the records read";
    for (int r = 1; r < t.RowCount(); ++r)
        if (t.Cells(0, r) != RecordNumberText(r))
            return "rescued record number of row " + std::to_string(r);
    // Only the presence of a report is tested, not its wording.
    if (RescueReport(rescue, "x").empty())
        return "rescue said nothing";
    return {};
}
} // namespace

std::string CheckDatabaseBytes(const unsigned char* data, std::size_t size) {
    if (std::string fault = CheckRescue(data, size); !fault.empty())
        return fault;
    // The opening works on a path, so the bytes go through a scratch file; the rescue above read
    // them straight from memory.
    const std::string in = ScratchFile("in.pdb");
    WriteBytes(in, data, size);

    TDocument doc;
    // The document starts with known old values, which lets the refused case below tell whether
    // the opening touched them.
    FillWithStaleTexts(doc, 40);
    TFakeUserPort port;
    TFakeMainHooks hooks;
    OpenDatabase(doc, port, hooks, in);
    // This must hold for a refusal as well as for a success, so it stands before the two part
    // ways.
    if (port.BusyDepth != 0)
        return "busy pointer left on after Open";
    // No call to the table hook is what marks a refusal here; it has to agree with the single box
    // and the kept document values.
    if (hooks.TableOpenCalls.empty()) {
        // Refused: one box, and the document keeps its own values.
        if (port.Boxes.size() != 1)
            return "refused Open showed " + std::to_string(port.Boxes.size()) + " boxes";
        if (doc.FileName() != "before.pdb" || doc.DatabaseName() != "before" || !doc.Modified())
            return "refused Open changed the document values";
        return {};
    }
    // Exactly one call, with true, is allowed; a table switched off and on again would also fail
    // here.
    if (hooks.TableOpenCalls != std::vector<bool>{true})
        return "Open switched the table state more than once";
    if (!port.Boxes.empty())
        return "Open succeeded but showed: " + port.Boxes[0].Text;
    if (std::string fault = CheckOpenedTable(doc, in); !fault.empty())
        return fault;

    // What a file keeps of the table.
    TCellTable expected = doc.Table;
    // Field names and cell texts have different limits, so row 0 is cut apart from the rest.
    // Column 0 is left alone, as its record numbers are checked by CheckOpenedTable.
    for (int c = 1; c < expected.ColCount(); ++c) {
        expected.SetCell(c, 0, Cut(expected.Cells(c, 0), kFieldNameLimit));
        for (int r = 1; r < expected.RowCount(); ++r)
            expected.SetCell(c, r, Cut(expected.Cells(c, r), kCellTextLimit));
    }
    const std::string expectedName = Cut(doc.DatabaseName(), kDatabaseNameLimit);

    const std::string out = ScratchFile("out.pdb");
    if (!SaveDatabase(doc, port, out))
        return "saving the opened table failed: " + port.LastText();
    if (port.BusyDepth != 0 || !port.Boxes.empty())
        return "Save left the busy pointer on or showed a box";
    const std::string written = ReadBytes(out);
    // The builder gets the uncut table and name, just as saving does, so the two files must agree
    // byte for byte. The cut copy serves only for the comparison after reading back.
    const std::string built =
        BuildDatabaseFile(doc.Table, doc.DatabaseName(), DateToHeaderCount(doc.DatabaseDate()));
    if (written != built)
        return Mismatch("saved file", written, built);

    // A fresh document and fresh hooks, so that nothing from the first opening can pass for
    // something read from the saved file.
    TDocument back;
    TFakeMainHooks backHooks;
    OpenDatabase(back, port, backHooks, out);
    if (!port.Boxes.empty())
        return "the saved file does not open: " + port.Boxes[0].Text;
    if (std::string fault = CheckOpenedTable(back, out); !fault.empty())
        return "read back: " + fault;
    if (back.DatabaseName() != expectedName)
        return Mismatch("database name read back", back.DatabaseName(), expectedName);
    // The file keeps whole seconds.
    if (back.DatabaseDate() != HeaderCountToDate(DateToHeaderCount(doc.DatabaseDate())))
        return "date read back differs from the date saved";
    const TCellTable& t = back.Table;
    if (t.ColCount() != expected.ColCount() || t.RowCount() != expected.RowCount())
        return "size read back " + std::to_string(t.ColCount()) + " x " +
               std::to_string(t.RowCount()) + ", saved " + std::to_string(expected.ColCount()) +
               " x " + std::to_string(expected.RowCount());
    // Column 0 was covered by CheckOpenedTable. The rows start at 0 here, so the field names are
    // compared along with the records.
    for (int c = 1; c < t.ColCount(); ++c) {
        if (t.ColWidths(c) != expected.ColWidths(c))
            return "width of column " + std::to_string(c) + " read back " +
                   std::to_string(t.ColWidths(c)) + ", saved " +
                   std::to_string(expected.ColWidths(c));
        for (int r = 0; r < t.RowCount(); ++r)
            if (t.Cells(c, r) != expected.Cells(c, r))
                return Mismatch("cell (" + std::to_string(c) + ", " + std::to_string(r) +
                                    ") read back",
                                t.Cells(c, r), expected.Cells(c, r));
    }
    return {};
}
