#pragma once

#include <optional>
#include <string>

#include "document/Document.h"
#include "document/UserPort.h"
#include "pdb/DatabaseLayout.h"

// One side of a comparison: a table read from a file, never written.
struct TCompareSide {
    std::string Path;
    TDocument Doc;
    std::optional<TDatabaseInfo> Header; // a database file's own
};

// Reads path for a comparison: a database file as Open reads it, but
// read-only; a text file (IsTextTableName) as velmo import with no type
// reads it. Refusals are shown through the port.
// False when the file gave no table.
bool ReadCompareSide(TUserPort& port, const std::string& path, TCompareSide& side);
