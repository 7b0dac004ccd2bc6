#pragma once

#include <string>

#include "document/Document.h"

// The name with each character that a file name may not hold (the double
// quote and * / : < > ? \ |) replaced by an underscore. Code page 1252 bytes
// in and out; the length stays.
std::string SafeFileName(const std::string& name);

// The checks and the table of the New Database dialog's OK. name, rowsText
// and colsText are the texts of its boxes (code page 1252). On a failed check
// returns its message and leaves the document alone; otherwise builds the new
// empty table (field names "Field 1"..., record numbers, widths 34 and 60,
// cell (1, 1) current), sets DatabaseName, DatabaseDate and the bare FileName
// ending in ".pdb", clears Modified and returns "".
std::string BuildNewDatabase(TDocument& doc, const std::string& name, const std::string& rowsText,
                             const std::string& colsText);
