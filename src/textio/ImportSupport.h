#pragma once

#include <cstdint>
#include <string>

#include "document/CellTable.h"
#include "document/TableLimits.h"
#include "document/UserPort.h"

// What the text importers share; for textio/ alone.
constexpr char kCR = 13;
constexpr char kLF = 10;
constexpr char kQuote = 34;
constexpr std::size_t kMaxCellText = kCellTextLimit;
// Files read whole are read up to this size: far more than any table.
constexpr std::uint64_t kMaxWholeFile = std::uint64_t{256} << 20;

void ShowImportError(TUserPort& port, const char* text);

// A type number of a dialog's list, or its first type when out of range.
inline int ValidFileType(int type, int count) {
    return type >= 1 && type <= count ? type : 1;
}

// Gives the table its new size; the fields and names are written by the
// placing pass, which also empties what it does not reach. Cells keep their
// storage, so a second import of the same size allocates little.
void PrepareTable(TCellTable& table, int cols, int rows);
