#pragma once

#include <cstddef>

// The limits of a table and the widths a new table's columns start with.
inline constexpr int kMaxFields = 20;
inline constexpr int kMaxRecords = 5000;
// A cell's text as typed, imported and written to a file.
inline constexpr std::size_t kCellTextLimit = 199;
// A cell's text pasted whole (Paste Cell, a paste of one cell): far above
// what typing (199), the Edit Cell dialog (500) and a save (199) take of it,
// so nothing they could keep is cut, and small enough that a huge clipboard
// costs one cell no more than a moment to draw, to keep for undo and to
// copy for recovery.
inline constexpr std::size_t kPastedCellLimit = 64 * 1024;
// A field name as a file keeps it.
inline constexpr std::size_t kFieldNameLimit = 253;
// The name field of a database file holds 31 characters and a zero byte.
inline constexpr std::size_t kDatabaseNameLimit = 31;
// In pixels: the record-number column and a new field.
inline constexpr int kRecordNumberWidth = 34;
inline constexpr int kNewColumnWidth = 60;
