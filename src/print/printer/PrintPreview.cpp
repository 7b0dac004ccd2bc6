/*
 * Shows the table's pages in Qt's preview dialog and drives a progress window that can be
 * cancelled. The dialog asks for its pages through a signal, and each request lays the table out
 * again for the printer's current set-up and paints it page by page. The progress window lives
 * from Start to Finish, with Next asked before each page is drawn.
 */
#include "print/printer/PrintPreview.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>

TProgressWindow::TProgressWindow(QWidget* parent, QString doing)
    : Parent_(parent), Doing_(std::move(doing)) {}

// Defined where QProgressDialog is a complete type, as the owning pointer must be able to delete
// it.
TProgressWindow::~TProgressWindow() = default;

void TProgressWindow::Start(int pages) {
    Pages_ = pages;
    // A second Start replaces the window, so an earlier Cancel no longer counts.
    Window_ = std::make_unique<QProgressDialog>(Parent_);
    Window_->setWindowTitle(QStringLiteral("Velmo-PC"));
    Window_->setCancelButtonText(QStringLiteral("Cancel"));
    Window_->setWindowModality(Qt::WindowModal);
    Window_->setMinimumDuration(500);
    Window_->setAutoClose(false);
    Window_->setAutoReset(false);
    Window_->setRange(0, pages);
    Window_->setValue(0);
}

bool TProgressWindow::Next(int page) {
    // Before Start and after Finish there is no window to cancel, so the work goes on.
    if (!Window_)
        return true;
    Window_->setLabelText(
        QStringLiteral("%1 page %2 of %3...").arg(Doing_).arg(page + 1).arg(Pages_));
    Window_->setValue(page); // shows the window once it is due, and takes a click on Cancel
    return !Window_->wasCanceled();
}

void TProgressWindow::Finish() {
    Window_.reset();
}

bool PreviewTable(const TDocument& doc, QPrinter& printer, TUserPort& port, QWidget* parent,
                  TPrintProgress* progress) {
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print Preview"));
    // Asked for again whenever the dialog's page set-up changes.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* into) {
        TBusyPointer busy(port);
        const TPrinterFonts fonts(*into);
        const auto pages =
            LayoutPrintPages(doc.Table, doc.DatabaseName(), fonts, PrinterArea(*into));
        if (pages.empty())
            return;
        // Printed from here, the pages go as one job.
        into->setDocName(QString::fromStdString(pages.front().Title));
        if (progress)
            progress->Start(static_cast<int>(pages.size()));
        bool stopped = false;
        QPainter painter(into);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            stopped = progress && !progress->Next(static_cast<int>(i));
            if (stopped)
                break;
            // The painter already stands on the first page when it begins.
            if (i > 0)
                into->newPage();
            DrawPage(painter, fonts, pages[i]);
        }
        painter.end();
        if (progress)
            progress->Finish();
        // Queued, so the dialog closes only after this handler has returned, with the painter
        // ended.
        if (stopped)
            QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
    });
    return dialog.exec() == QDialog::Accepted;
}
