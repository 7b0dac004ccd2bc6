#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "document/Document.h"
#include "document/UserPort.h"
#include "pdb/MainHooks.h"
#include "textio/TextExchange.h"
#include "textio/TextGuess.h"

// A text imported as its bytes say (TextGuess.h): velmo import with no
// type, the editor's Open and drop of a text file, File > Import's preview.

struct TGuessedImportOptions {
    TTextChoices Given;  // what the user said instead of the guess
    char Comment = 0;    // lines that start with it are skipped; 0 none
    bool Strict = false; // refuse what does not fit instead of leaving it out
};

// A name that ends in ".csv", ".tsv", ".tab", ".txt", ".jsonl" or ".json"
// (any case): a text file, read as its bytes say wherever it is named.
bool IsTextTableName(const std::string& path);

// Guesses from bytes, the whole text, and reads them as guessed: JSON Lines,
// the editor's own type, or standard text. The bytes are decoded where they
// lie. False with the reason in report.Refusal (guess.Unsure when the guess
// cannot tell), or after a message to port, the document as that step
// leaves it; guess says what was taken either way.
bool ImportGuessedBytes(TDocument& doc, TUserPort& port, TMainHooks& hooks, std::string& bytes,
                        const std::string& path, const TGuessedImportOptions& options,
                        TTextGuess& guess, TImportReport& report);

// The same for the file at path (at most 256 MiB).
bool ImportGuessedText(TDocument& doc, TUserPort& port, TMainHooks& hooks, const std::string& path,
                       const TGuessedImportOptions& options, TTextGuess& guess,
                       TImportReport& report);

// For a caller without windows or questions: the table that velmo import
// with no type makes of the file at path, in doc. False with the reason in
// report.Refusal; the editor's format question counts as a refusal.
bool ReadTextAsImport(const std::string& path, const TGuessedImportOptions& options, TDocument& doc,
                      TTextGuess& guess, TImportReport& report);

// One line of what was taken and what came of it: "csv, UTF-8, separator
// ';', header, 127 records x 8 fields, 2 texts cut".
std::string GuessSummary(const TTextGuess& guess, const TCellTable& table,
                         const TImportReport& report);

// What File > Import's preview shows for a set of choices: the first
// records as they would be read, and what would not fit or why the text
// cannot be read so.
struct TImportPreview {
    static constexpr int kRecords = 20;
    TTextGuess Guess; // the choices, and the guess for what they leave open
    // The field names, then up to kRecords records; code page 1252.
    std::vector<std::vector<std::string>> Rows;
    std::vector<std::string> Notes;
    bool Readable = false; // OK would import it
};

// Reads bytes (the whole file; not changed) with the given choices, the
// guess deciding the rest.
TImportPreview PreviewImport(const std::string& bytes, const TTextChoices& choices);

// Imports path's bytes as the preview's choices; what did not fit is said
// in one box. Cancel leaves everything as it was. True when the table was
// replaced.
bool ImportThroughPreview(TDocument& doc, TUserPort& port, TMainHooks& hooks,
                          const std::string& path, const TImportPreviewer& previewer);
// The same for bytes already read from path (the whole file).
bool ImportBytesThroughPreview(TDocument& doc, TUserPort& port, TMainHooks& hooks,
                               const std::string& path, std::string& bytes,
                               const TImportPreviewer& previewer);
