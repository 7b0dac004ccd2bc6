#pragma once

#include "document/Document.h"
#include "document/TableLimits.h"
#include "document/UserPort.h"

// The row and column commands. Each acts on the current cell of the table,
// asks and refuses through the port, shows the busy pointer while it works
// and sets Modified only when it changed the table. Column 0 reads
// 0001, 0002, ... in row order afterwards.
inline constexpr int MaxRecords = kMaxRecords;
inline constexpr int MaxFields = kMaxFields;
inline constexpr int NewColumnWidth = kNewColumnWidth;

void AppendRow(TDocument& doc, TUserPort& port);
void InsertRow(TDocument& doc, TUserPort& port);
void DeleteRow(TDocument& doc, TUserPort& port);
void AppendColumn(TDocument& doc, TUserPort& port);
void InsertColumn(TDocument& doc, TUserPort& port);
void DeleteColumn(TDocument& doc, TUserPort& port);

// Rewrites column 0 after rows were moved; Modified is left to the caller.
void RenumberRecords(TDocument& doc, TUserPort& port);
