/*
 * Holds the fixed data of text import and export, that is the type tables and the messages, and
 * builds the dialogs' filter strings from the tables. The order of the rows is also the order in
 * the filter, so moving a row changes what a type number means. The path helpers at the end let
 * ChangeFileExtension swap an extension without touching the folder.
 */
#include "dbfile/TextExchange.h"

#include "dbfile/TextExchangeInternal.h"

const TTextFileType ImportFileTypes[4] = {
    {"Comma Separator (*.CSV)", "*.CSV", ',', "\"", "CSV", ""},
    {"Semicolon Separator (*.csv)", "*.csv", ';', "\"", "csv", ""},
    {"Tab Separator (*.TXT)", "*.TXT", '\t', "", "TXT", ""},
    {"Comma Separator (*.*)", "*.*", ',', "\"", "*.*", ""},
};

// The rows match the first three import types in order, separator and quote.
const TTextFileType ExportFileTypes[3] = {
    {"Comma Separator (*.CSV)", "*.CSV", ',', "\"", "CSV", ".CS_"},
    {"Semicolon Separator (*.csv)", "*.csv", ';', "\"", "csv", ".cs_"},
    {"Tab Separator (*.TXT)", "*.TXT", '\t', "", "TXT", ".TX_"},
};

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
std::string FilterOf(const TTextFileType* types, int count) {
    std::string filter;
    for (int i = 0; i < count; ++i) {
        // The bar goes between entries and not after the last: two types give "A|*.a|B|*.b".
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

size_t TextPath::NameStart(const std::string& path) {
#ifdef _WIN32
    // A colon ends the drive part, so in "C:a.txt" the name starts at 2.
    const size_t slash = path.find_last_of("/\\:");
#else
    const size_t slash = path.find_last_of('/');
#endif
    return slash == std::string::npos ? 0 : slash + 1;
}

size_t TextPath::ExtensionStart(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    // A dot in a folder name is no extension: "a.b/c" gives 5, its full length.
    if (dot == std::string::npos || dot < TextPath::NameStart(path))
        return path.size();
    return dot;
}

// The new extension brings its own dot: "a/b.csv" with ".CS_" gives "a/b.CS_". A path without an
// extension just gets it appended.
std::string ChangeFileExtension(const std::string& path, const std::string& ext) {
    return path.substr(0, TextPath::ExtensionStart(path)) + ext;
}
