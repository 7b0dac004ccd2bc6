#include "textio/CompareFile.h"

#include "files/InputFile.h"
#include "files/PathNames.h"
#include "pdb/DatabaseFile.h"
#include "textio/JsonLines.h"
#include "textio/TextExchange.h"

namespace {
// Reading for a comparison replaces no table the user has.
class TSideHooks : public TMainHooks {
public:
    bool KeepUnsavedChanges() override { return false; }
    void AddRecentFile(const std::string&) override {}
    void SetTableOpen(bool) override {}
    TOpenMemory& OpenMemory() override { return Memory_; }

private:
    TOpenMemory Memory_;
};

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
    TSideHooks hooks;
    const std::string ext = LowerExtension(path);
    if (ext == ".jsonl" || ext == ".json") {
        TImportReport report;
        if (!ImportJsonLines(side.Doc, port, hooks, path, report)) {
            if (!report.Refusal.empty())
                port.MessageBox(report.Refusal, "Information", TMsgIcon::Error, TMsgButtons::Ok);
            return false;
        }
        return true;
    }
    if (ext == ".csv" || ext == ".txt" || ext == ".tsv" || ext == ".tab") {
        char separator = ',';
        const int type = SuggestedImportType(path, &separator);
        if (IsStandardImportType(type))
            return ImportStandardInEditor(side.Doc, port, hooks, path, type, separator);
        return ImportTextFile(side.Doc, port, hooks, path, type);
    }
    if (!OpenDatabase(side.Doc, port, hooks, path, false, TOpenAccess::ReadOnly))
        return false;
    if (path != kStandardStream)
        side.Header = ReadHeader(path);
    return true;
}
