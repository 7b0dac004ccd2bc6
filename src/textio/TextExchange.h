#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "document/Document.h"
#include "document/UserPort.h"
#include "pdb/MainHooks.h"
#include "textio/TextGuess.h"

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
// The editor's own types come first; the last two are the standard text
// that other programs read and write (quoted where needed, UTF-8).
extern const TTextFileType ImportFileTypes[6];
extern const TTextFileType ExportFileTypes[5];
constexpr int ImportFileTypeCount = 6;
constexpr int ExportFileTypeCount = 5;
constexpr int ImportCsvType = 5;
constexpr int ImportTsvType = 6;
constexpr int ExportCsvType = 4;
constexpr int ExportTsvType = 5;
bool IsStandardImportType(int type);
bool IsStandardExportType(int type);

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
// imports the chosen file. A standard type goes through previewer, when
// given (GuessedImport.h), where the user sees and chooses how it reads;
// the editor's own types import as they always did.
void ImportText(TDocument& doc, TUserPort& port, TMainHooks& hooks, TTextDialogState& state,
                const TImportPreviewer* previewer = nullptr);

// Imports path as the given import type (1..6) without a dialog. True when
// the table was replaced; otherwise the failure or refusal has been shown
// and the document is as that step leaves it. report, when given, learns
// why the format question was asked.
struct TImportReport;
bool ImportTextFile(TDocument& doc, TUserPort& port, TMainHooks& hooks, const std::string& path,
                    int fileType, TImportReport* report = nullptr);
// A standard type as the editor imports it: a file that is not UTF-8 is
// read as code page 1252, and what did not fit is said in one box.
bool ImportStandardInEditor(TDocument& doc, TUserPort& port, TMainHooks& hooks,
                            const std::string& path, int fileType, char separator);

// What an import tells beyond the editor's messages, for the command-line
// tool.
struct TImportReport {
    std::string Refusal;    // why the file's content was refused; "" if it was not
    long long Replaced = 0; // characters code page 1252 cannot hold, now '?'
    // What did not fit the table (standard text only).
    long long RecordsLeftOut = 0;
    long long FieldsLeftOut = 0;
    std::vector<std::string> LeftOutNames; // the first few of them
    long long TextsCut = 0;
    // The editor's own types: why the format question was asked, as a line
    // of text ("line 7 has 6 fields, the first line 8").
    std::string FormatCause;
};

// The editor's box of what did not fit; none when everything did.
void ShowImportLosses(TUserPort& port, const TImportReport& report);

// What did not fit, each as one phrase ("127 records after the 5000th left
// out"); empty when everything did.
std::vector<std::string> ImportLosses(const TImportReport& report);

// The choices of the standard text types beyond the separator.
struct TStandardTextOptions {
    char Separator = ',';    // kBlanks (TextGuess.h): runs of blanks and tabs
    bool Utf8 = true;        // else code page 1252, the table's own bytes
    bool Utf16 = false;      // UTF-16 (little-endian with a byte-order mark when written)
    bool Header = true;      // the first line holds the field names
    char Comment = 0;        // import: lines that start with it are skipped; 0 none
    int SkipLines = 0;       // import: lines skipped first (the guess's comment lines)
    bool Strict = false;     // import: refuse what does not fit instead of leaving it out
    bool CrLf = false;       // export: CR LF line ends instead of LF
    bool Bom = false;        // export: a UTF-8 byte-order mark first
    std::vector<int> Fields; // export: these fields (from 1), in this order; empty all
};

// The options of a standard type as the editor uses it.
TStandardTextOptions StandardTextDefaults(char separator);

// Standard text in: a cell holding the separator, a quote or a line break
// is quoted with its quotes doubled, and any cell may be; LF, CR LF and CR
// end a record outside quotes. Short records are filled with empty cells,
// longer ones add fields named "Field N"; empty lines are skipped. What
// does not fit is left out and counted in report (or, with Strict,
// refused there before the table is touched).
bool ImportStandardText(TDocument& doc, TUserPort& port, TMainHooks& hooks, const std::string& path,
                        const TStandardTextOptions& options, TImportReport& report);
// The same over bytes already read; path names the document.
bool ImportStandardBytes(TDocument& doc, TMainHooks& hooks, std::string& bytes,
                         const std::string& path, const TStandardTextOptions& options,
                         TImportReport& report);

// Imports path, a UTF-8 text (a leading byte-order mark is skipped), as the
// given import type. A file that is not UTF-8 is refused in report before
// the table is touched; otherwise as ImportTextFile.
// The editor's type over a text decoded by DecodeToAnsiInPlace (its zero
// bytes become '?', counted in report); path names the document.
bool ImportEditorText(TDocument& doc, TUserPort& port, TMainHooks& hooks, const std::string& ansi,
                      const std::string& path, int fileType, TImportReport& report);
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

// The bytes of an exported text: the table's own (code page 1252), UTF-8
// with or without a byte-order mark, or UTF-16 little-endian with one (the
// command-line tool's choice).
enum class TTextEncoding { Ansi, Utf8, Utf8WithBom, Utf16 };

// Writes the table to path as the given export type (1..3); an existing file
// of that name is kept under the backup name. The file under path is
// replaced only once the new one is complete. True on success, when FileName
// becomes the bare file name and Modified false.
bool ExportTextFile(TDocument& doc, TUserPort& port, const std::string& path, int fileType,
                    TTextEncoding encoding = TTextEncoding::Ansi);

// Writes the table to path as standard text, quoted only where a cell needs
// it; a file under path is replaced once the new one is complete, and kept
// nowhere. Fields must name fields of the table. True on success, when
// FileName becomes the bare file name and Modified false.
bool ExportStandardText(TDocument& doc, TUserPort& port, const std::string& path,
                        const TStandardTextOptions& options);
