#pragma once

#include <string>

#include "dbfile/MainHooks.h"
#include "document/Document.h"
#include "document/UserPort.h"

// Separated text files in and out: one line per row, the first line the
// field names, fields separated by a comma, a semicolon or a tab.

struct TTextFileType {
    const char* Description;
    const char* Pattern;
    char Separator;
    const char* Quote; // written around every cell on export; "" for none
    const char* DefaultExt;
    const char* BackupExt; // export only
};

// The dialogs' type lists; a type number is a 1-based index into them.
extern const TTextFileType ImportFileTypes[4];
extern const TTextFileType ExportFileTypes[3];
constexpr int ImportFileTypeCount = 4;
constexpr int ExportFileTypeCount = 3;

// "Description|Pattern|..." for TFileDialogRequest::Filter.
std::string ImportFilter();
std::string ExportFilter();

// What a file dialog keeps from one use to the next. The caller owns one per
// dialog and passes the same object every time.
struct TTextDialogState {
    int FilterIndex = 1; // the type chosen last
    std::string Folder;  // import only: the folder and name chosen last
    std::string FileName;
};

// The messages and questions of the two commands.
extern const char* const ImportOpenErrorText;
extern const char* const ImportReadErrorText;
extern const char* const ImportFormatQuestionText;
extern const char* const ExportSaveErrorText;

// File > Import: asks about unsaved changes, shows the Import dialog and
// imports the chosen file.
void ImportText(TDocument& doc, TUserPort& port, TMainHooks& hooks, TTextDialogState& state);

// The import type a file's name and first line suggest: 3 (tab) for a
// ".txt" name; otherwise 2 (semicolon) when the first line holds more
// semicolons than commas, else 1 (comma). A file that cannot be read is
// taken as comma-separated; the import then says what is wrong with it.
int SuggestedImportType(const std::string& path);

// Imports path as the given import type (1..4) without a dialog. True when
// the table was replaced; otherwise the failure or refusal has been shown
// and the document is as that step leaves it.
bool ImportTextFile(TDocument& doc, TUserPort& port, TMainHooks& hooks, const std::string& path,
                    int fileType);

// What an import tells beyond the editor's messages, for the command-line
// tool.
struct TImportReport {
    std::string Refusal;    // why the file's content was refused; "" if it was not
    long long Replaced = 0; // characters code page 1252 cannot hold, now '?'
};

// Imports path, a UTF-8 text (a leading byte-order mark is skipped), as the
// given import type. A file that is not UTF-8 is refused in report before
// the table is touched; otherwise as ImportTextFile.
bool ImportUtf8TextFile(TDocument& doc, TUserPort& port, TMainHooks& hooks, const std::string& path,
                        int fileType, TImportReport& report);

// The last step of every import: fields whose names are all empty are
// named "Field 1", "Field 2", ...; the document takes the file's name and
// date, the usual widths and cell (1, 1), unchanged.
void FinishImportedDocument(TDocument& doc, TMainHooks& hooks, const std::string& path);

// Reads the file at path whole. A file that cannot be opened or read gets
// the import's message; one too large to hold is refused in refusal.
bool ReadImportFile(TUserPort& port, const std::string& path, std::string& bytes,
                    std::string& refusal);

// File > Export: shows the Export dialog and writes the table to the chosen
// file.
void ExportText(TDocument& doc, TUserPort& port, TTextDialogState& state);

// The bytes of an exported text: the table's own (code page 1252), or UTF-8
// with or without a byte-order mark (the command-line tool's choice).
enum class TTextEncoding { Ansi, Utf8, Utf8WithBom };

// Writes the table to path as the given export type (1..3); an existing file
// of that name is kept under the backup name. The file under path is
// replaced only once the new one is complete. True on success, when FileName
// becomes the bare file name and Modified false.
bool ExportTextFile(TDocument& doc, TUserPort& port, const std::string& path, int fileType,
                    TTextEncoding encoding = TTextEncoding::Ansi);
