#include "textio/CompareFile.h"

#include "files/InputFile.h"
#include "files/PathNames.h"
#include "pdb/DatabaseFile.h"
#include "textio/GuessedImport.h"

namespace {
std::optional<TDatabaseInfo> ReadHeader(const std::string& path) {
    TInputFile file;
    if (!file.Open(path, TInputFile::TOptions()))
        return std::nullopt;
    unsigned char head[kHeaderSize];
    if (file.ReadAt(0, reinterpret_cast<char*>(head), sizeof head) !=
        static_cast<long long>(sizeof head))
        return std::nullopt;
    return DecodeHeader(head);
}
} // namespace

bool ReadCompareSide(TUserPort& port, const std::string& path, TCompareSide& side) {
    side.Path = path;
    side.Header.reset();
    // Reading for a comparison replaces no table the user has.
    TNoWindowHooks hooks(/*readsOnly=*/true);
    const std::string ext = LowerExtension(path);
    if (ext == ".jsonl" || ext == ".json" || ext == ".csv" || ext == ".txt" || ext == ".tsv" ||
        ext == ".tab") {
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
    if (!OpenDatabase(side.Doc, port, hooks, path, false, TOpenAccess::ReadOnly))
        return false;
    if (path != kStandardStream)
        side.Header = ReadHeader(path);
    return true;
}
