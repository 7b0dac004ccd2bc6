/*
 * Holds the file type tables and message texts of text import and export, and joins the tables
 * into the filter strings of the file dialogs. A row's place in its table is its type number, so
 * table, filter and type constants must keep the same order.
 */
#include "textio/TextExchange.h"

// Row 5 must stay ImportCsvType and row 6 ImportTsvType; a row put in before them shifts both
// numbers.
const TTextFileType ImportFileTypes[6] = {
    {"Comma Separator (*.CSV)", "*.CSV", ',', "\"", "CSV", ""},
    {"Semicolon Separator (*.csv)", "*.csv", ';', "\"", "csv", ""},
    {"Tab Separator (*.TXT)", "*.TXT", '\t', "", "TXT", ""},
    {"Comma Separator (*.*)", "*.*", ',', "\"", "*.*", ""},
    {"CSV, UTF-8 (*.csv)", "*.csv", ',', "\"", "csv", ""},
    {"Tab-separated, UTF-8 (*.tsv *.tab *.txt)", "*.tsv;*.tab;*.txt", '\t', "\"", "tsv", ""},
};

// Without a "*.*" row the numbers differ from import: 5 is tab-separated here but comma-separated
// there.
const TTextFileType ExportFileTypes[5] = {
    {"Comma Separator (*.CSV)", "*.CSV", ',', "\"", "CSV", ".CS_"},
    {"Semicolon Separator (*.csv)", "*.csv", ';', "\"", "csv", ".cs_"},
    {"Tab Separator (*.TXT)", "*.TXT", '\t', "", "TXT", ".TX_"},
    // Other programs keep no backups beside their files.
    {"CSV, UTF-8 (*.csv)", "*.csv", ',', "\"", "csv", ""},
    {"Tab-separated, UTF-8 (*.tsv *.tab *.txt)", "*.tsv;*.tab;*.txt", '\t', "\"", "tsv", ""},
};

// Takes export numbers only; import type 4 would pass as standard here.
bool IsStandardExportType(int type) {
    return type == ExportCsvType || type == ExportTsvType;
}

const char* const ImportOpenErrorText =
    "There was an error opening the file. This may caused by an invalid filename or path, or "
    "the file may be in use by another application.";
const char* const ImportReadErrorText = "Read Error.";
const char* const ImportFormatQuestionText = "If there is an incorrect import format please try  "
                                             "to change the file type in the import dialog.\r"
                                             "Continue?";
const char* const ExportSaveErrorText = "There was an error in saving the file. This may be "
                                        "caused by an invalid filename or a full or write "
                                        "protected disk.";

namespace {
// Bars stand between parts, with none at the end: two rows give "A|*.a|B|*.b". A pattern's
// semicolons stay inside its part. The count must not exceed the table's length.
std::string FilterOf(const TTextFileType* types, int count) {
    std::string filter;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            filter += '|';
        filter += types[i].Description;
        filter += '|';
        filter += types[i].Pattern;
    }
    return filter;
}
} // namespace

std::string ImportFilter() {
    return FilterOf(ImportFileTypes, ImportFileTypeCount);
}
std::string ExportFilter() {
    return FilterOf(ExportFileTypes, ExportFileTypeCount);
}
