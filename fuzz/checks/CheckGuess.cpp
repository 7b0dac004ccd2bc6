/*
 * Imports arbitrary bytes as text in a guessed format and holds the outcome against a second guess
 * and a preview, both made from the same bytes in memory. A refusal needs a reason, and an unsure
 * guess must not go with an import. What is imported must keep to the table limits and agree with
 * the preview.
 */
#include <string>

#include "CheckSupport.h"
#include "FakeUserPort.h"
#include "ReaderChecks.h"
#include "textio/GuessedImport.h"

std::string CheckGuessBytes(const unsigned char* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = ScratchFile("in.txt");
    WriteBytes(path, data, size);
    TDocument doc;
    FillWithStaleTexts(doc, 30);
    // The column count serves as a simple sign of whether the old table is still in place after a
    // refusal.
    const int staleCols = doc.Table.ColCount();
    TFakeUserPort port;
    port.Answers = {TMsgResult::Cancel}; // the editor's format question, if it comes
    TFakeMainHooks hooks;
    TTextGuess guess;
    TImportReport report;
    const bool imported = ImportGuessedText(doc, port, hooks, path, {}, guess, report);
    if (GuessText(bytes, true).Unsure != guess.Unsure)
        return "the guess of the same bytes differs";
    if (!imported) {
        // The reason may stand in the report or have been shown in a box, so either one is enough.
        if (report.Refusal.empty() && port.Boxes.empty())
            return "refused without a reason";
        if (!guess.Unsure.empty() && doc.Table.ColCount() != staleCols)
            return "a file the guess could not tell changed the table";
        return {};
    }
    if (!guess.Unsure.empty())
        return "imported, yet unsure: " + guess.Unsure;
    const TCellTable& t = doc.Table;
    // Both limits count the leading part: 21 columns are the record number and 20 fields, 5001
    // rows are the names and 5000 records.
    if (t.ColCount() < 2 || t.ColCount() > 21 || t.RowCount() < 2 || t.RowCount() > 5001)
        return "table " + std::to_string(t.ColCount()) + " x " + std::to_string(t.RowCount());
    for (int r = 0; r < t.RowCount(); ++r)
        for (int c = 1; c < t.ColCount(); ++c)
            if (t.Cells(c, r).size() > 199)
                return "a text longer than 199";
    (void)GuessSummary(guess, t, report);

    // The preview shows what the import gives.
    const TImportPreview preview = PreviewImport(bytes, {});
    if (!preview.Readable)
        return "imported, yet the preview cannot read it";
    // The preview may show fewer rows than the table, but not more. It has no record number
    // column, so its column 0 is compared with table column 1.
    for (std::size_t r = 0; r < preview.Rows.size(); ++r) {
        if (static_cast<int>(r) >= t.RowCount() ||
            preview.Rows[r].size() != static_cast<std::size_t>(t.ColCount() - 1))
            return "the preview has another shape";
        for (std::size_t c = 0; c < preview.Rows[r].size(); ++c)
            if (preview.Rows[r][c] != t.Cells(static_cast<int>(c) + 1, static_cast<int>(r)))
                return Mismatch(
                    "preview cell (" + std::to_string(c + 1) + ", " + std::to_string(r) + ")",
                    preview.Rows[r][c], t.Cells(static_cast<int>(c) + 1, static_cast<int>(r)));
    }
    return {};
}
