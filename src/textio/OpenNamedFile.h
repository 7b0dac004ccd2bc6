#pragma once

#include <string>

#include "document/Document.h"
#include "document/UserPort.h"
#include "pdb/MainHooks.h"

// A file named at start-up or dropped on the window: a ".csv", ".txt",
// ".tsv" or ".tab" file (any case) is imported as File > Import would import
// it, as the type (and separator) SuggestedImportType gives; any other is opened as File > Open
// opens a database, the recent-file list included. True when the table was replaced.
bool OpenNamedFile(TDocument& doc, TUserPort& port, TMainHooks& hooks, const std::string& path);
