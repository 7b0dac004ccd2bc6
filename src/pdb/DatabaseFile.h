#pragma once

#include <string>
#include <vector>

#include "document/Document.h"
#include "document/UserPort.h"
#include "pdb/MainHooks.h"

// Reads the database file at path into the document and makes it the open
// table. An empty path asks with the Open dialog. Refusals are shown through
// the port; the document is left as the failed step leaves it. True when the
// table was replaced; false when stopped, cancelled or refused. A path
// given goes into the recent-file list, as a chosen one does, when
// addToRecent is set.
bool OpenDatabase(TDocument& doc, TUserPort& port, TMainHooks& hooks, const std::string& path,
                  bool addToRecent = false);

// What a database file holds, short of its cells.
struct TDatabaseSummary {
    std::string DatabaseName;
    TDateTime DatabaseDate;
    int RecordCount = 0;
    std::vector<std::string> FieldNames;
    std::vector<int> ColumnWidths; // in pixels, by field
};

// Reads the file at path with every check and refusal of OpenDatabase (the
// Open dialog aside: path is a file), but stores no cell; the document is
// not touched. True when OpenDatabase would have taken the file.
bool ReadDatabaseSummary(TUserPort& port, TMainHooks& hooks, const std::string& path,
                         TDatabaseSummary& summary);

// True for a name that ends in ".pdb", ".csv", ".txt", ".tsv" or ".tab"
// (any case): what a drop on the window takes.
bool IsOpenableName(const std::string& path);

// Writes the document as a database file. target: empty = Save, "?" = Save
// As, a path of two or more characters = exactly that path (no backup,
// FileName unchanged). True only after a complete write.
bool SaveDatabase(TDocument& doc, TUserPort& port, const std::string& target);
