/*
 * Carries out the Print command on the printer the user chooses. A choice that names an output
 * file goes to the PDF route; otherwise the pages are laid out with fonts measured on that printer
 * and sent as jobs through one painter. On a printer queue, stopping and failing both give false,
 * but only a failure fills the error text, which decides whether a box is shown.
 */
#include "print/printer/Printer.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "files/AnsiText.h"

TPrintArea PrinterArea(QPrinter& printer) {
    return PrintAreaFromMillimetres(printer.widthMM(), printer.heightMM());
}

namespace {

// A printer's failure; printing into a file fails with the writer's words
// instead.
QString PrinterErrorText(QPrinter& printer) {
    if (printer.printerName().isEmpty())
        return QStringLiteral("No printer is available.");
    return QStringLiteral("The printer %1 reported an error.").arg(printer.printerName());
}

} // namespace

bool PrintsIntoFile(const QPrinter& printer) {
    return !printer.outputFileName().isEmpty();
}

bool PrintPages(QPrinter& printer, const TPrinterFonts& fonts, const std::vector<TPrintPage>& pages,
                QString& errorText, TPrintProgress* progress) {
    QPainter painter;
    for (const TPrintJob& job : PlanPrintJobs(pages, PrintsIntoFile(printer))) {
        // Asked before the job begins, so a stop here leaves no job open; each job must hold at
        // least one page. Three pages on a queue make jobs of page 0, 1 and 2, each asked about
        // here; one job of all three asks about 1 and 2 in the loop below.
        if (progress && !progress->Next(static_cast<int>(job.Pages.front())))
            return false;
        printer.setDocName(QString::fromStdString(job.Title));
        if (!painter.begin(&printer)) {
            errorText = PrinterErrorText(printer);
            return false;
        }
        for (std::size_t i = 0; i < job.Pages.size(); ++i) {
            if (i > 0 && progress && !progress->Next(static_cast<int>(job.Pages[i]))) {
                // Must come before end, which would otherwise complete the job.
                printer.abort(); // no half of a job
                painter.end();
                return false;
            }
            if (i > 0 && !printer.newPage()) {
                painter.end();
                errorText = PrinterErrorText(printer);
                return false;
            }
            DrawPage(painter, fonts, pages[job.Pages[i]]);
        }
        // Some failures show only once the job is closed, so its end is checked too.
        if (!painter.end() || printer.printerState() == QPrinter::Error) {
            errorText = PrinterErrorText(printer);
            return false;
        }
    }
    return true;
}

bool RunPrintDialog(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

std::unique_ptr<QPrinter> MakeTablePrinter() {
    return std::make_unique<QPrinter>(QPrinter::HighResolution);
}

namespace {
// A fresh printer with the choice of a used one.
std::unique_ptr<QPrinter> RenewPrinter(const QPrinter& used) {
    auto fresh = MakeTablePrinter();
    if (!used.printerName().isEmpty())
        fresh->setPrinterName(used.printerName());
    if (PrintsIntoFile(used)) {
        fresh->setOutputFileName(used.outputFileName());
        // Set after the file name, since a name ending in .pdf makes Qt switch the format by
        // itself.
        fresh->setOutputFormat(used.outputFormat());
    }
    fresh->setPageLayout(used.pageLayout());
    fresh->setCreator(used.creator());
    return fresh;
}
} // namespace

bool PrintTable(const TDocument& doc, std::unique_ptr<QPrinter>& printer, TUserPort& port,
                const TChoosePrinter& choosePrinter, TPrintProgress* progress) {
    if (!choosePrinter(*printer))
        return false;
    // The printer only supplies settings here and no job is begun on it, so it needs no renewal.
    if (PrintsIntoFile(*printer))
        return PrintIntoFile(
            doc, {printer->pageLayout(), printer->resolution(), printer->creator()},
            QStringToPath(printer->outputFileName()), port, progress, TPdfEngine::Own);
    QString error;
    bool printed = false;
    {
        TBusyPointer busy(port);
        // Built after the choice, as text widths depend on the chosen printer's resolution.
        const TPrinterFonts fonts(*printer);
        const auto pages =
            LayoutPrintPages(doc.Table, doc.DatabaseName(), fonts, PrinterArea(*printer));
        if (progress)
            progress->Start(static_cast<int>(pages.size()));
        printed = PrintPages(*printer, fonts, pages, error, progress);
        if (progress)
            progress->Finish();
        // Done after a stop as well, since its job may have been aborted. From here on fonts must
        // not be used: it still refers to the old printer.
        if (!printed)
            printer = RenewPrinter(*printer);
    }
    // An empty error means the user stopped, which needs no message.
    if (!printed && !error.isEmpty())
        port.MessageBox(ToAnsi(error), "Velmo-PC", TMsgIcon::Error, TMsgButtons::Ok);
    return printed;
}
