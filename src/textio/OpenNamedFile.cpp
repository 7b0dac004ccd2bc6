#include "textio/OpenNamedFile.h"

#include "files/PathNames.h"
#include "pdb/DatabaseFile.h"
#include "textio/TextExchange.h"

bool OpenNamedFile(TDocument& doc, TUserPort& port, TMainHooks& hooks, const std::string& path) {
    const std::string ext = LowerExtension(path);
    if (ext != ".csv" && ext != ".txt" && ext != ".tsv" && ext != ".tab")
        return OpenDatabase(doc, port, hooks, path, true);
    if (doc.Modified() && hooks.KeepUnsavedChanges())
        return false;
    char separator = ',';
    const int type = SuggestedImportType(path, &separator);
    if (IsStandardImportType(type))
        return ImportStandardInEditor(doc, port, hooks, path, type, separator);
    return ImportTextFile(doc, port, hooks, path, type);
}
