/*
 * Loads one side of a comparison. The extension alone decides between the guessing text import,
 * whose refusals are worded and shown here, and a read-only database open through the caller's
 * port.
 */
#include "textio/CompareFile.h"

#include "pdb/DatabaseFile.h"
#include "textio/GuessedImport.h"

bool ReadCompareSide(TUserPort& port, const std::string& path, TCompareSide& side) {
    side.Path = path;
    // A side may be filled again; without this a text file would keep the header of an earlier
    // database.
    side.Header.reset();
    // Reading for a comparison replaces no table the user has.
    TNoWindowHooks hooks(/*readsOnly=*/true);
    if (IsTextTableName(path)) {
        TTextGuess guess;
        TImportReport report;
        if (ReadTextAsImport(path, TGuessedImportOptions(), side.Doc, guess, report))
            return true;
        const std::string why =
            !guess.Unsure.empty() ? "Velmo-PC " + guess.Unsure + " of this file" : report.Refusal;
        port.MessageBox("The file cannot be read: " + why + ".", "Error", TMsgIcon::Error,
                        TMsgButtons::Ok, TMsgResult::Ok);
        return false;
    }
    TDatabaseInfo header;
    if (!OpenDatabase(side.Doc, port, hooks, path, false, TOpenAccess::ReadOnly, &header))
        return false;
    side.Header = header;
    return true;
}
