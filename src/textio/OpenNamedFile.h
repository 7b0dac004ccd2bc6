#pragma once

#include <string>

#include "document/Document.h"
#include "document/UserPort.h"
#include "pdb/MainHooks.h"
#include "textio/TextGuess.h"

// A file named at start-up or dropped on the window: a text file
// (IsTextTableName) is imported as its bytes say (GuessedImport.h), what
// did not fit said in a box; any other is opened as
// File > Open opens a database, the recent-file list included. True when
// the table was replaced. A text whose separator cannot be told goes to
// previewer, when given, for the user to choose.
bool OpenNamedFile(TDocument& doc, TUserPort& port, TMainHooks& hooks, const std::string& path,
                   const TImportPreviewer* previewer = nullptr);

// True for a name that ends in ".pdb" (any case) or is a text file's: what a
// drop on the window takes.
bool IsOpenableName(const std::string& path);

// Reads the file at path ahead, for OpenNamedFile, when it is to be opened as
// a database (ReadDatabaseAhead).
void ReadNamedFileAhead(const std::string& path);
