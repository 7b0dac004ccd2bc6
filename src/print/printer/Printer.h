#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "document/Document.h"
#include "document/UserPort.h"
#include "print/PrintLayout.h"
#include "print/render/PrintRender.h"

class QPrinter;
class QString;
class QWidget;

// Printing on a printer, through the printing system (Qt PrintSupport).

// The usable area of the printer's printable area.
TPrintArea PrinterArea(QPrinter& printer);

// True when the printer writes into a file (PDF output) rather than to a
// printer queue.
bool PrintsIntoFile(const QPrinter& printer);

// Sends the pages to the printer as PlanPrintJobs arranges them, each job
// under its title. False with errorText set when the printing platform
// fails; the jobs ended before stay with the printer. False with errorText
// empty when progress was told to stop: no job is begun after that.
bool PrintPages(QPrinter& printer, const TPrinterFonts& fonts, const std::vector<TPrintPage>& pages,
                QString& errorText, TPrintProgress* progress = nullptr);

// Lets the user choose the printer; false when cancelled.
using TChoosePrinter = std::function<bool(QPrinter&)>;
// The standard print dialog.
bool RunPrintDialog(QPrinter& printer, QWidget* parent);

// A printer for the Print command (high resolution, the system's default).
std::unique_ptr<QPrinter> MakeTablePrinter();

// The Print command: choose the printer, then print the whole table with the
// busy pointer on. A printer failure ends the command with its text in an
// error box. The printer is kept from run to run so that the choice stays;
// after a failure it is replaced by a fresh one with the same choice, since
// a failed job leaves a printer unusable. True when the pages were printed.
// With progress, the user can stop between pages; a print into a file that
// is stopped writes nothing.
bool PrintTable(const TDocument& doc, std::unique_ptr<QPrinter>& printer, TUserPort& port,
                const TChoosePrinter& choosePrinter, TPrintProgress* progress = nullptr);
