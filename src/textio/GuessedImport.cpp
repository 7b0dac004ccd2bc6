/*
 * Imports text whose character set, separator and header are guessed from its bytes. The import
 * routes meet in ImportGuessedBytes, which makes the guess and then hands the bytes to the JSON
 * reader, the reader of the editor's own types or the one for standard separated text. Callers
 * without a user to ask run it with a silent port and turn what that port caught into the reason
 * for a refusal. The route with a preview asks a previewer for choices first, then imports the
 * same bytes with them.
 */
#include "textio/GuessedImport.h"

#include "document/Cp1252.h"
#include "files/PathNames.h"
#include "textio/ImportSupport.h"
#include "textio/JsonLines.h"
#include "textio/Utf8Text.h"

namespace {
// UTF-16 as UTF-8, for the JSON reader; a lone half of a pair becomes
// U+FFFD, which the reader then counts as replaced.
std::string Utf16ToUtf8(std::string_view bytes, bool little) {
    // The byte order comes from the parameter, so the mark is just dropped; decoded, it would put
    // U+FEFF in front of the JSON.
    if (HasUtf16Bom(bytes))
        bytes.remove_prefix(2);
    auto unit = [&](std::size_t i) -> char32_t {
        const unsigned a = static_cast<unsigned char>(bytes[i]);
        const unsigned b = static_cast<unsigned char>(bytes[i + 1]);
        return little ? (b << 8 | a) : (a << 8 | b);
    };
    std::string out;
    // Allows 1.5 bytes a unit, so 1000 bytes reserve 750. Text that needs three bytes a unit makes
    // the string grow.
    out.reserve(bytes.size() / 2 * 3 / 2);
    // An odd byte at the end is left out, as it makes no unit.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t ch = unit(i);
        if (ch >= 0xD800 && ch <= 0xDBFF && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) <= 0xDFFF) {
            // D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600, all in hex. The extra step over i
            // keeps the second half from being read again as a lone one.
            ch = 0x10000 + ((ch - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (ch >= 0xD800 && ch <= 0xDFFF) {
            ch = 0xFFFD;
        }
        AppendUtf8(out, ch);
    }
    return out;
}

bool IsUtf16(TTextCharset charset) {
    return charset == TTextCharset::Utf16Le || charset == TTextCharset::Utf16Be;
}

} // namespace

// Goes by the name and never opens the file. ReadCompareSide takes a path that fails this test for
// a database.
bool IsTextTableName(const std::string& path) {
    const std::string ext = LowerExtension(path);
    for (const char* text : {".csv", ".tsv", ".tab", ".txt", ".jsonl", ".json"})
        if (ext == text)
            return true;
    return false;
}

namespace {
// Says nothing and answers every question No: its caller gets a refusal.
class TSilentPort : public TUserPort {
public:
    // Keeps the first message and drops later ones; the last resort when the report holds no
    // reason.
    std::string Said;
    TMsgResult MessageBox(const std::string& text, const std::string&, TMsgIcon, TMsgButtons,
                          TMsgResult) override {
        if (Said.empty())
            Said = text;
        // Makes ImportFrom stop at its format question, before it touches the table.
        return TMsgResult::Cancel;
    }
    void SetBusy(bool) override {}
    std::optional<TFileDialogAnswer> OpenFileDialog(const TFileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<TFileDialogAnswer> SaveFileDialog(const TFileDialogRequest&) override {
        return std::nullopt;
    }
};

std::string Counted(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}
} // namespace

// Uses bytes as working space: converting UTF-16 or decoding to ANSI overwrites them, so a caller
// that needs them afterwards must pass a copy. The guess is set before anything can fail, so it
// can be read after a refusal too.
bool ImportGuessedBytes(TDocument& doc, TUserPort& port, TMainHooks& hooks, std::string& bytes,
                        const std::string& path, const TGuessedImportOptions& options,
                        TTextGuess& guess, TImportReport& report) {
    guess = GuessText(bytes, true, options.Given);
    if (!guess.Unsure.empty()) {
        report.Refusal = guess.Unsure;
        return false;
    }
    // The first bytes said UTF-8; all of them have the last word.
    if (guess.Charset == TTextCharset::Utf8 && !options.Given.Charset && !guess.Bom &&
        !IsUtf8(bytes))
        guess.Charset = TTextCharset::Cp1252;
    // Must follow the charset correction above. Only UTF-16 is converted for the JSON reader;
    // other bytes go to it as they are.
    if (guess.Layout == TTextLayout::JsonLines) {
        if (IsUtf16(guess.Charset))
            bytes = Utf16ToUtf8(bytes, guess.Charset == TTextCharset::Utf16Le);
        return ImportJsonBytes(doc, hooks, bytes, path, report);
    }
    if (guess.EditorType) {
        long long badLine = 0;
        // The editor's reader takes ANSI bytes, so anything else is decoded first. UTF-8 that was
        // merely guessed has already fallen back to code page 1252 if invalid; UTF-8 that was
        // chosen or marked by a byte-order mark is refused here with its line.
        if (guess.Charset != TTextCharset::Cp1252 &&
            !DecodeToAnsiInPlace(bytes,
                                 IsUtf16(guess.Charset) ? TUnicodeForm::Utf16 : TUnicodeForm::Utf8,
                                 badLine)) {
            report.Refusal = std::string("not valid ") + CharsetName(guess.Charset) + " (line " +
                             std::to_string(badLine) + ")";
            return false;
        }
        return ImportEditorText(doc, port, hooks, bytes, path, guess.EditorType, report);
    }
    TStandardTextOptions text;
    text.Separator = guess.Separator;
    // Also true for UTF-16: it says only that the text is not code page 1252, and the next option
    // tells the two apart.
    text.Utf8 = guess.Charset != TTextCharset::Cp1252;
    text.Utf16 = IsUtf16(guess.Charset);
    text.Header = guess.Header;
    text.Comment = options.Comment;
    text.Strict = options.Strict;
    text.SkipLines = guess.CommentLines;
    return ImportStandardBytes(doc, hooks, bytes, path, text, report);
}

bool ImportGuessedText(TDocument& doc, TUserPort& port, TMainHooks& hooks, const std::string& path,
                       const TGuessedImportOptions& options, TTextGuess& guess,
                       TImportReport& report) {
    TBusyPointer busy(port);
    std::string bytes;
    if (!ReadImportFile(port, path, bytes, report.Refusal))
        return false;
    return ImportGuessedBytes(doc, port, hooks, bytes, path, options, guess, report);
}

bool ReadTextAsImport(const std::string& path, const TGuessedImportOptions& options, TDocument& doc,
                      TTextGuess& guess, TImportReport& report) {
    TSilentPort port;
    TNoWindowHooks hooks;
    if (ImportGuessedText(doc, port, hooks, path, options, guess, report))
        return true;
    if (report.Refusal.empty())
        report.Refusal = !report.FormatCause.empty() ? report.FormatCause : port.Said;
    return false;
}

std::string GuessSummary(const TTextGuess& guess, const TCellTable& table,
                         const TImportReport& report) {
    std::string line;
    if (guess.Layout == TTextLayout::JsonLines)
        line = "json";
    else if (guess.EditorType)
        line = "type " + std::to_string(guess.EditorType);
    else
        line = "csv";
    line += std::string(", ") + CharsetName(guess.Charset);
    if (guess.Bom)
        line += " with byte-order mark";
    if (guess.Layout == TTextLayout::Separated) {
        const char s = guess.Separator;
        // A tab or blanks would be unreadable between quotes, so these are named in words.
        line += ", separator " +
                (s == '\t' || s == kBlanks ? SeparatorName(s) : std::string("'") + s + "'");
        if (guess.CommentLines)
            line +=
                ", " + Counted(guess.CommentLines, "comment line", "comment lines") + " skipped";
        line += guess.Header ? ", header" : ", no header";
    }
    // Row 0 holds the field names and column 0 no field, so 2 rows and 4 columns give "1 record x
    // 3 fields".
    line += ", " + Counted(table.RowCount() - 1, "record", "records") + " x " +
            Counted(table.ColCount() - 1, "field", "fields");
    if (report.RecordsLeftOut)
        line += ", " + Counted(report.RecordsLeftOut, "record", "records") + " left out";
    if (report.FieldsLeftOut)
        line += ", " + Counted(report.FieldsLeftOut, "field", "fields") + " left out";
    if (report.TextsCut)
        line += ", " + Counted(report.TextsCut, "text", "texts") + " cut";
    if (report.Replaced)
        line += ", " + Counted(report.Replaced, "character", "characters") + " replaced";
    return line;
}

// Runs the real import into a throwaway document, so the rows and losses shown come from the same
// code as the import itself.
TImportPreview PreviewImport(const std::string& bytes, const TTextChoices& choices) {
    TImportPreview preview;
    TDocument doc;
    TSilentPort port;
    TNoWindowHooks hooks;
    TImportReport report;
    // The import may overwrite its bytes, and the caller's must stay as they are for the import
    // after the preview.
    std::string copy = bytes;
    TGuessedImportOptions options;
    options.Given = choices;
    // The format question of the editor's types would be asked: the file
    // does not read as that type, which the preview says.
    preview.Readable =
        ImportGuessedBytes(doc, port, hooks, copy, "preview", options, preview.Guess, report);
    if (!preview.Readable) {
        std::string why = !report.Refusal.empty()       ? report.Refusal
                          : !report.FormatCause.empty() ? report.FormatCause
                                                        : port.Said;
        preview.Notes.push_back("Cannot be read so: " + why + ".");
        return preview;
    }
    const TCellTable& t = doc.Table;
    // Row 0 with the field names comes on top of the records, hence <=: a limit of 5 would show
    // rows 0 to 5.
    for (int r = 0; r < t.RowCount() && r <= TImportPreview::kRecords; ++r) {
        preview.Rows.emplace_back();
        for (int c = 1; c < t.ColCount(); ++c)
            preview.Rows.back().push_back(t.Cells(c, r));
    }
    for (const std::string& loss : ImportLosses(report))
        preview.Notes.push_back(loss + ".");
    return preview;
}

bool ImportThroughPreview(TDocument& doc, TUserPort& port, TMainHooks& hooks,
                          const std::string& path, const TImportPreviewer& previewer) {
    std::string bytes;
    TImportReport report;
    {
        // Lives only for this block, so that it is gone before the previewer runs.
        TBusyPointer busy(port);
        if (!ReadImportFile(port, path, bytes, report.Refusal)) {
            if (!report.Refusal.empty())
                port.MessageBox("The file cannot be imported: " + report.Refusal + ".", "Error",
                                TMsgIcon::Error, TMsgButtons::Ok, TMsgResult::Ok);
            return false;
        }
    }
    return ImportBytesThroughPreview(doc, port, hooks, path, bytes, previewer);
}

bool ImportBytesThroughPreview(TDocument& doc, TUserPort& port, TMainHooks& hooks,
                               const std::string& path, std::string& bytes,
                               const TImportPreviewer& previewer) {
    TImportReport report;
    const std::optional<TTextChoices> choices = previewer(path, bytes);
    // No choices means no import; doc has not been touched yet.
    if (!choices)
        return false;
    TGuessedImportOptions options;
    // A charset given here also switches off the fallback from UTF-8 to code page 1252, so a wrong
    // choice can end in a refusal.
    options.Given = *choices;
    TTextGuess guess;
    bool imported;
    {
        TBusyPointer busy(port);
        imported = ImportGuessedBytes(doc, port, hooks, bytes, path, options, guess, report);
    }
    if (!imported) {
        // An empty refusal gets no box: ImportFrom, for one, shows its read errors itself, and a
        // Cancel at its format question needs no message.
        if (!report.Refusal.empty())
            port.MessageBox("The file cannot be imported: " + report.Refusal + ".", "Error",
                            TMsgIcon::Error, TMsgButtons::Ok, TMsgResult::Ok);
        return false;
    }
    ShowImportLosses(port, report);
    return true;
}
