/*
 * Imports arbitrary bytes as JSON Lines and checks both outcomes: a refusal must give its reason
 * and leave the document as it was, a success must give a table within the limits. The imported
 * table is then exported and imported once more into a fresh document. Both tables must agree,
 * except that the field names come back as the keys under which they were written.
 */
#include <string>

#include "CheckSupport.h"
#include "FakeUserPort.h"
#include "ReaderChecks.h"
#include "textio/JsonLines.h"
#include "textio/Utf8Text.h"

namespace {
// The sizes are compared first, so the loops over one table stay within the other. The text in
// what leads the message and tells which comparison failed.
std::string SameTable(const TCellTable& got, const TCellTable& want, const std::string& what) {
    if (got.ColCount() != want.ColCount() || got.RowCount() != want.RowCount())
        return what + ": another size";
    for (int r = 0; r < want.RowCount(); ++r)
        for (int c = 0; c < want.ColCount(); ++c)
            if (got.Cells(c, r) != want.Cells(c, r))
                return Mismatch(what + ": cell (" + std::to_string(c) + ", " + std::to_string(r) +
                                    ")",
                                got.Cells(c, r), want.Cells(c, r));
    return {};
}
} // namespace

std::string CheckJsonLinesBytes(const unsigned char* data, std::size_t size) {
    const std::string path = ScratchFile("in.jsonl");
    WriteBytes(path, data, size);
    TDocument doc;
    FillWithStaleTexts(doc, 30);
    const TCellTable before = doc.Table;
    TFakeUserPort port;
    TFakeMainHooks hooks;
    TImportReport report;
    const bool imported = ImportJsonLines(doc, port, hooks, path, report);
    // This import reports through its report alone, so no box may appear whether it succeeds or
    // not.
    if (!port.Boxes.empty())
        return "a box was shown: " + port.LastText();
    if (!imported) {
        if (report.Refusal.empty())
            return "refused without a reason";
        if (!hooks.TableOpenCalls.empty() || doc.FileName() != "before.pdb" || !doc.Modified())
            return "a refused file changed the document";
        // An unchanged table gives an empty text here, which ends a proper refusal as a passed
        // check.
        return SameTable(doc.Table, before, "a refused file changed the table");
    }
    if (!report.Refusal.empty())
        return "imported, yet refused: " + report.Refusal;
    const TCellTable& t = doc.Table;
    if (t.ColCount() < 2 || t.ColCount() > 21 || t.RowCount() < 2 || t.RowCount() > 5001)
        return "table " + std::to_string(t.ColCount()) + " x " + std::to_string(t.RowCount());
    if (doc.Modified() || doc.FileName() != path || hooks.TableOpenCalls != std::vector<bool>{true})
        return "document values after the import";
    // One field name that is not empty is enough; the others may be missing.
    bool named = false;
    for (int c = 1; c < t.ColCount(); ++c)
        named = named || !t.Cells(c, 0).empty();
    if (!named)
        return "every field name is empty";
    for (int r = 0; r < t.RowCount(); ++r) {
        // Row 0 holds the names and has no record number, so the numbers are tested from row 1 on.
        if (r > 0 && t.Cells(0, r) != RecordNumberText(r))
            return "record number of row " + std::to_string(r);
        for (int c = 1; c < t.ColCount(); ++c)
            if (t.Cells(c, r).size() > 199)
                return "a text longer than 199";
    }

    // What the export writes is UTF-8 and reads back as the same table; the
    // names only as far as they are their own keys.
    const std::string out = ScratchFile("out.jsonl");
    if (!ExportJsonLines(doc, port, out))
        return "export failed: " + port.LastText();
    const std::string written = ReadBytes(out);
    std::string ansi;
    // Only the validity counts here; the converted text is not used further.
    if (!Utf8ToAnsi(written, ansi).Valid)
        return "the export is not UTF-8";
    TDocument back;
    TImportReport again;
    if (!ImportJsonLines(back, port, hooks, out, again))
        return "the export was refused: " + again.Refusal;
    // The exported texts come from a table already in that code page, so reading them back must
    // not have to replace a character.
    if (again.Replaced != 0)
        return "the export held characters code page 1252 lacks";
    TCellTable want = t;
    const std::vector<std::string> keys = JsonFieldKeys(t);
    // The keys have no entry for the record number column, so keys[0] belongs to column 1.
    for (int c = 1; c < want.ColCount(); ++c)
        want.SetCell(c, 0, keys[static_cast<std::size_t>(c - 1)]);
    return SameTable(back.Table, want, "export then import");
}
