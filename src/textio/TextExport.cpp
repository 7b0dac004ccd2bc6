/*
 * Writes a document's table to a text file, either with its cells all quoted alike or not at all,
 * or as standard text that quotes only the cells needing it. ExportText asks for a path and type
 * and hands them to ExportTextFile, which passes standard types on to ExportStandardText and
 * writes the others itself. Both writers open a TAtomicFile, fill a TBufferedOutput row by row,
 * flush it, then call Finish and Replace. The document gets its new name and loses its modified
 * mark only after that, so a failed export leaves both as they were.
 */
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "document/Cp1252.h"
#include "files/AtomicFile.h"
#include "files/BufferedOutput.h"
#include "files/OutputFile.h"
#include "files/PathNames.h"
#include "textio/ImportSupport.h"
#include "textio/TextExchange.h"
#include "textio/Utf8Text.h"

namespace {

namespace fs = std::filesystem;

} // namespace

bool ExportTextFile(TDocument& doc, TUserPort& port, const std::string& path, int fileType,
                    TTextEncoding encoding) {
    if (IsStandardExportType(fileType)) {
        TStandardTextOptions options =
            StandardTextDefaults(ExportFileTypes[fileType - 1].Separator);
        options.Bom = encoding == TTextEncoding::Utf8WithBom;
        options.Utf16 = encoding == TTextEncoding::Utf16;
        return ExportStandardText(doc, port, path, options);
    }
    // ValidFileType's result counts from 1, the array from 0.
    const TTextFileType& type = ExportFileTypes[ValidFileType(fileType, ExportFileTypeCount) - 1];
    auto fail = [&port] {
        port.MessageBox(ExportSaveErrorText, "Error", TMsgIcon::Error, TMsgButtons::Ok,
                        TMsgResult::Ok);
        return false;
    };

    // The new text goes to a temporary file beside the target and replaces
    // it only when complete.
    TAtomicFile out(path);
    // The file now under path becomes the backup just before the new one
    // takes the name, so that path itself is never missing.
    out.KeepBackup(type.BackupExt);
    // When said comes back true the user has had a message already, so fail() must not show a
    // second one.
    if (bool said = false; !OpenOutputFile(out, port, path, said))
        return said ? false : fail();

    const TCellTable& table = doc.Table;
    // An empty Quote string yields its terminating zero, which means no quotes at all.
    const char quote = *type.Quote;
    const size_t quoteLength = quote ? 1 : 0;
    const char separator = type.Separator;
    TBufferedOutput buffer(out);
    // A UTF-8 character takes up to 3 bytes for one of the table's.
    const bool utf8 = encoding == TTextEncoding::Utf8 || encoding == TTextEncoding::Utf8WithBom;
    // UTF-16 output also needs just 1, since the cells enter the buffer as the table's own bytes.
    const size_t perByte = utf8 ? 3 : 1;
    if (encoding == TTextEncoding::Utf16)
        buffer.WriteAsUtf16();
    if (encoding == TTextEncoding::Utf8WithBom) {
        // Reserve may ask for too much: Done takes the end of what was really written.
        char* at = buffer.Reserve(kUtf8Bom.size());
        std::memcpy(at, kUtf8Bom.data(), kUtf8Bom.size());
        buffer.Done(at + kUtf8Bom.size());
    }
    for (int r = 0; r < table.RowCount() && buffer.Ok(); ++r) {
        // Column 0 is never exported.
        for (int c = 1; c < table.ColCount(); ++c) {
            // Four bytes in quotes as UTF-8 reserve 4 * 3 + 2 + 3 = 17, enough even if each byte
            // grows to three.
            const std::string& cell = table.Cells(c, r);
            // The separator before, the line end after.
            char* at = buffer.Reserve(cell.size() * perByte + 2 * quoteLength + 3);
            if (c > 1)
                *at++ = separator;
            if (quote)
                *at++ = quote;
            if (utf8) {
                at = AnsiToUtf8(cell.data(), cell.size(), at);
            } else {
                std::memcpy(at, cell.data(), cell.size());
                at += cell.size();
            }
            if (quote)
                *at++ = quote;
            buffer.Done(at);
        }
        char* at = buffer.Reserve(2);
        *at++ = '\r';
        *at++ = '\n';
        buffer.Done(at);
    }
    // The last rows may still sit in the buffer, so it must be emptied before Finish.
    const bool ok = buffer.Flush();
    if (!ok)
        return fail();
    // Replace is not tried after a failed Finish, so an incomplete file never takes the target's
    // name.
    if (!out.Finish() || !out.Replace())
        return fail();

    doc.SetFileName(FileNameOf(path));
    doc.SetModified(false);
    SayLostBackup(out, port, path);
    return true;
}

// Columns go out in the order options.Fields gives, repeats included; an empty list means every
// column from 1 on. Unlike ExportTextFile, this asks for no backup.
bool ExportStandardText(TDocument& doc, TUserPort& port, const std::string& path,
                        const TStandardTextOptions& options) {
    auto fail = [&port] {
        port.MessageBox(ExportSaveErrorText, "Error", TMsgIcon::Error, TMsgButtons::Ok,
                        TMsgResult::Ok);
        return false;
    };
    const TCellTable& table = doc.Table;
    std::vector<int> fields = options.Fields;
    if (fields.empty())
        for (int c = 1; c < table.ColCount(); ++c)
            fields.push_back(c);
    // Checked before the file is opened, so a bad column number costs nothing on disk.
    for (int c : fields)
        if (c < 1 || c >= table.ColCount())
            return fail();

    TAtomicFile out(path);
    if (bool said = false; !OpenOutputFile(out, port, path, said))
        return said ? false : fail();
    // Indexed by unsigned byte, because a plain char above 127 could be negative.
    bool special[256] = {};
    for (char c : {options.Separator, '"', '\r', '\n'})
        special[static_cast<unsigned char>(c)] = true;
    // UTF-16 wins when both are set; otherwise the text would be converted twice.
    const bool utf8 = options.Utf8 && !options.Utf16;
    const size_t perByte = utf8 ? 3 : 1;
    TBufferedOutput buffer(out);
    if (options.Utf16)
        buffer.WriteAsUtf16();
    if (utf8 && options.Bom) {
        char* at = buffer.Reserve(kUtf8Bom.size());
        std::memcpy(at, kUtf8Bom.data(), kUtf8Bom.size());
        buffer.Done(at + kUtf8Bom.size());
    }
    auto put = [utf8](char* at, const char* text, size_t size) {
        if (utf8)
            return AnsiToUtf8(text, size, at);
        std::memcpy(at, text, size);
        return at + size;
    };
    // Row 0 is the header, left out by starting at 1.
    for (int r = options.Header ? 0 : 1; r < table.RowCount() && buffer.Ok(); ++r) {
        for (size_t i = 0; i < fields.size(); ++i) {
            const std::string& cell = table.Cells(fields[i], r);
            // Every quote doubled, two around it, a separator and a line end.
            char* at = buffer.Reserve(cell.size() * perByte * 2 + 5);
            if (i > 0)
                *at++ = options.Separator;
            bool quoted = false;
            for (unsigned char c : cell)
                if (special[c]) {
                    quoted = true;
                    break;
                }
            // A record of one empty cell would be an empty line, which
            // readers skip.
            quoted = quoted || (cell.empty() && fields.size() == 1);
            if (!quoted) {
                at = put(at, cell.data(), cell.size());
            } else {
                *at++ = '"';
                size_t from = 0;
                // Each pass copies up to and including a quote, then adds another. For a"b the
                // first pass writes a"" and sets from to 2, and the tail b follows, giving "a""b".
                for (size_t q; (q = cell.find('"', from)) != std::string::npos; from = q + 1) {
                    at = put(at, cell.data() + from, q + 1 - from);
                    *at++ = '"';
                }
                at = put(at, cell.data() + from, cell.size() - from);
                *at++ = '"';
            }
            buffer.Done(at);
        }
        char* at = buffer.Reserve(2);
        if (options.CrLf)
            *at++ = '\r';
        *at++ = '\n';
        buffer.Done(at);
    }
    const bool ok = buffer.Flush();
    if (!ok || !out.Finish() || !out.Replace())
        return fail();
    doc.SetFileName(FileNameOf(path));
    doc.SetModified(false);
    return true;
}

void ExportText(TDocument& doc, TUserPort& port, TTextDialogState& state) {
    TFileDialogRequest request;
    request.Title = "Export database";
    request.Filter = ExportFilter();
    request.FilterIndex = ValidFileType(state.FilterIndex, ExportFileTypeCount);
    request.DefaultExt = ExportFileTypes[request.FilterIndex - 1].DefaultExt;
    request.FileName = ReplaceExtension(doc.FileName(), "");
    request.InitialDir = FolderOf(doc.FileName());
    request.OverwritePrompt = true;
    const auto answer = port.SaveFileDialog(request);
    // Leaving here keeps the type chosen last time.
    if (!answer || answer->Path.empty())
        return;
    const int type = ValidFileType(answer->FilterIndex, ExportFileTypeCount);
    // Remembered even if the export then fails; ExportTextFile reports failures itself, so its
    // result is not needed.
    state.FilterIndex = type;
    ExportTextFile(doc, port, answer->Path, type);
}
