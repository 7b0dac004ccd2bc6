// File > Import: the dialog, the type a file suggests, and what every
// import does to the document once its cells are in.
#include <QDateTime>
#include <algorithm>
#include <string_view>

#include "files/AnsiText.h"
#include "files/InputFile.h"
#include "files/PathNames.h"
#include "textio/GuessedImport.h"
#include "textio/ImportSupport.h"
#include "textio/TextExchange.h"
#include "textio/Utf8Text.h"

namespace {
// The time a file was last changed, as local time; now for a pipe or the
// like, which has no such time.
TDateTime LocalModificationTime(std::time_t changed) {
    if (changed == 0)
        return NowLocal();
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(changed);
    const QDate d = modified.date();
    const QTime t = modified.time();
    return MakeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

// A file of field names that are all empty would give a database that no
// Open reads; such fields are named as New names its fields. Zero bytes
// count as nothing: a database file leaves them out.
void NameUnnamedFields(TCellTable& table) {
    for (int c = 1; c < table.ColCount(); ++c) {
        const std::string& name = table.Cells(c, 0);
        if (name.find_first_not_of('\0') != std::string::npos)
            return;
    }
    for (int c = 1; c < table.ColCount(); ++c)
        table.SetCell(c, 0, "Field " + std::to_string(c));
}
} // namespace

void ShowImportError(TUserPort& port, const char* text) {
    port.MessageBox(text, "Error", TMsgIcon::Error, TMsgButtons::Ok, TMsgResult::Ok);
}

void PrepareTable(TCellTable& table, int cols, int rows) {
    const int oldCols = table.ColCount();
    table.SetColCount(cols);
    table.SetRowCount(rows);
    for (int c = oldCols; c < cols; ++c)
        table.SetColWidth(c, kNewColumnWidth);
    table.CellForRewrite(0, 0).clear();
    // The record numbers, "%.4d" without the cost of formatting.
    char digits[4];
    for (int r = 1; r < rows; ++r) {
        for (int i = 3, v = r; i >= 0; --i, v /= 10)
            digits[i] = static_cast<char>('0' + v % 10);
        table.CellForRewrite(0, r).assign(digits, 4);
    }
}

void FinishImportedDocument(TDocument& doc, TMainHooks& hooks, const std::string& path) {
    TCellTable& table = doc.Table;
    NameUnnamedFields(table);
    doc.SetDatabaseDate(LocalModificationTime(ModificationTimeOf(path)));
    doc.SetFileName(path);
    doc.OnDisk = {}; // its database file is yet to be written
    doc.Opened = {};
    doc.SetDatabaseName(ToAnsi(PathToQString(ReplaceExtension(FileNameOf(path), ""))));
    table.SetColWidth(0, kRecordNumberWidth);
    for (int c = 1; c < table.ColCount(); ++c)
        table.SetColWidth(c, kNewColumnWidth);
    table.SetCurrent(1, 1);
    hooks.SetTableOpen(true);
    doc.SetModified(false);
}

bool ReadImportFile(TUserPort& port, const std::string& path, std::string& bytes,
                    std::string& refusal) {
    TInputFile in;
    TInputFile::TOptions options;
    options.StreamLimit = kMaxWholeFile;
    if (!in.Open(path, options) || in.Size() > kMaxWholeFile) {
        if (in.TooLarge() || in.Size() > kMaxWholeFile)
            refusal = "larger than " + std::to_string(kMaxWholeFile >> 20) + " MiB";
        else
            ShowImportError(port, ImportOpenErrorText);
        return false;
    }
    bytes.resize(static_cast<size_t>(in.Size()));
    size_t have = 0;
    while (have < bytes.size()) {
        const long long n = in.ReadAt(have, bytes.data() + have, bytes.size() - have);
        if (n < 0) {
            ShowImportError(port, ImportReadErrorText);
            return false;
        }
        if (n == 0)
            break;
        have += static_cast<size_t>(n);
    }
    bytes.resize(have);
    return true;
}

void ImportText(TDocument& doc, TUserPort& port, TMainHooks& hooks, TTextDialogState& state,
                const TImportPreviewer* previewer) {
    if (doc.Modified() && hooks.KeepUnsavedChanges())
        return;
    TFileDialogRequest request;
    request.Title = "Import";
    request.Filter = ImportFilter();
    request.FilterIndex = ValidFileType(state.FilterIndex, ImportFileTypeCount);
    request.DefaultExt = ImportFileTypes[request.FilterIndex - 1].DefaultExt;
    request.InitialDir = state.Folder;
    request.FileName = state.FileName;
    request.FileMustExist = true;
    const auto answer = port.OpenFileDialog(request);
    if (!answer || answer->Path.empty())
        return;
    const int type = ValidFileType(answer->FilterIndex, ImportFileTypeCount);
    state.FilterIndex = type;
    state.Folder = FolderOf(answer->Path);
    state.FileName = FileNameOf(answer->Path);
    if (previewer && IsStandardImportType(type))
        ImportThroughPreview(doc, port, hooks, answer->Path, *previewer);
    else
        ImportTextFile(doc, port, hooks, answer->Path, type);
}
