#pragma once

#include <functional>
#include <string>

#include "cli/CommandLine.h"
#include "document/Document.h"
#include "document/UserPort.h"

// Draws the table into a PDF file; only the print helper has one, so that
// velmo itself loads no GUI library.
using TPdfPrinter = std::function<bool(const TDocument&, const std::string& pdfPath, TUserPort&)>;

// Runs a command that the command line has named (not Help or Version) as
// the editor's own command does. Print needs printPdf. The exit status: 0
// done, 1 refused or failed (the reason is on standard error).
int RunCommand(const TCliOptions& options, const TPdfPrinter& printPdf = nullptr);
