#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "document/Document.h"
#include "document/UserPort.h"
#include "pdb/MainHooks.h"
#include "textio/TextExchange.h"

// The table as JSON Lines (UTF-8), for the command-line tool: one object per
// record, the fields in order, keyed by field name, every value a string.

// The key of every field (code page 1252): its name, or "Field N" (N its
// position) for a name that is empty or repeated, or that another field's
// "Field N" key already is.
std::vector<std::string> JsonFieldKeys(const TCellTable& table);

// Appends text (code page 1252) to out as a JSON string in UTF-8, quotes
// included.
void AppendJsonString(std::string& out, std::string_view ansi);

// Writes the records to path, replacing a file there only once the new one
// is complete (no backup). False after the export's error message.
bool ExportJsonLines(const TDocument& doc, TUserPort& port, const std::string& path);

// Builds the table from path: every line one object (blank lines are
// skipped) whose values are strings, numbers, true or false (as their JSON
// text) or null (an empty cell). The fields are the keys in the order first
// met; a record lacking a key has it empty. Texts are cut to 199
// characters, a character code page 1252 cannot hold becomes '?'. A file
// that is not such JSON (a nested object or array, say) is refused in
// report with the line at fault, before the table is touched.
bool ImportJsonLines(TDocument& doc, TUserPort& port, TMainHooks& hooks, const std::string& path,
                     TImportReport& report);
// The same over UTF-8 bytes already read; path names the document.
bool ImportJsonBytes(TDocument& doc, TMainHooks& hooks, std::string_view text,
                     const std::string& path, TImportReport& report);
