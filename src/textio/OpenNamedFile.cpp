/*
 * Chooses by the name alone how a file is opened: a text table is read, guessed at and imported
 * here, and everything else is handed to the database code. The read-ahead makes the same test as
 * the opening, so the two agree on which files are databases. A text import reports its result
 * only after the work is done.
 */
#include "textio/OpenNamedFile.h"

#include "files/PathNames.h"
#include "pdb/DatabaseFile.h"
#include "textio/GuessedImport.h"

void ReadNamedFileAhead(const std::string& path) {
    if (!IsTextTableName(path))
        ReadDatabaseAhead(path);
}

bool OpenNamedFile(TDocument& doc, TUserPort& port, TMainHooks& hooks, const std::string& path,
                   const TImportPreviewer* previewer) {
    if (!IsTextTableName(path))
        return OpenDatabase(doc, port, hooks, path, true);
    // An unmodified document raises no question; a true answer ends the call before the file is
    // read.
    if (doc.Modified() && hooks.KeepUnsavedChanges())
        return false;
    TTextGuess guess;
    TImportReport report;
    std::string bytes;
    bool imported;
    {
        // Lives only in this block, so it is gone before the preview or a box below opens.
        TBusyPointer busy(port);
        // A failed read skips the guess, so Unsure stays empty and only Refusal can be shown
        // below.
        imported = ReadImportFile(port, path, bytes, report.Refusal) &&
                   ImportGuessedBytes(doc, port, hooks, bytes, path, TGuessedImportOptions(), guess,
                                      report);
    }
    if (!imported) {
        // An unsure guess leaves the bytes as read: the user tells.
        if (!guess.Unsure.empty() && previewer)
            return ImportBytesThroughPreview(doc, port, hooks, path, bytes, *previewer);
        if (!guess.Unsure.empty())
            port.MessageBox("Velmo-PC " + guess.Unsure +
                                " of this file.\rChoose it in File > Import.",
                            "Information", TMsgIcon::Warning, TMsgButtons::Ok, TMsgResult::Ok);
        else if (!report.Refusal.empty())
            port.MessageBox("The file cannot be imported: " + report.Refusal + ".", "Error",
                            TMsgIcon::Error, TMsgButtons::Ok, TMsgResult::Ok);
        return false;
    }
    ShowImportLosses(port, report);
    return true;
}

bool IsOpenableName(const std::string& path) {
    return LowerExtension(path) == ".pdb" || IsTextTableName(path);
}
