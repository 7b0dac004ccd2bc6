#include "print/render/PrintRender.h"

#include <QBuffer>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <cmath>

#include "dbfile/AnsiText.h"
#include "dbfile/AtomicFile.h"

QString PrintFontFamily() {
    const QString wanted = QStringLiteral("MS Sans Serif");
    // The classic family is often a bitmap font that cannot be drawn at
    // printer sizes; then the plain sans-serif of the system stands in.
    if (QFontDatabase::hasFamily(wanted) && QFontDatabase::isSmoothlyScalable(wanted))
        return wanted;
    QFont sans(QStringLiteral("Sans Serif"));
    sans.setStyleHint(QFont::SansSerif);
    return QFontInfo(sans).family();
}

TPrinterFonts::TPrinterFonts(QPaintDevice& device)
    : Device_(device), DpiX_(device.logicalDpiX()), DpiY_(device.logicalDpiY()),
      Heading_(MakeFont(true, PrintMetrics::HeadingHeight)),
      Body_(MakeFont(false, PrintMetrics::BodyHeight)), HeadingMetrics_(Heading_, &device),
      BodyMetrics_(Body_, &device), HeadingAdvances_(Heading_, device),
      BodyAdvances_(Body_, device) {}

QFont TPrinterFonts::MakeFont(bool bold, int height) const {
    QFont font(PrintFontFamily());
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting); // widths then scale with the size
    // Size the font so that its line (ascent plus descent) is height units.
    const double probe = 100.0;
    font.setPointSizeF(probe);
    QFontMetricsF metrics(font, &Device_);
    font.setPointSizeF(probe * ToDeviceY(height) / (metrics.ascent() + metrics.descent()));
    return font;
}

int TPrinterFonts::ToUnits(double pixels) const {
    return static_cast<int>(std::ceil(pixels * 254.0 / DpiX_));
}

int TPrinterFonts::TextWidth(TPrintFont font, const std::string& text) const {
    TTextAdvances& advances = Advances(font);
    if (advances.Take(text))
        return ToUnits(advances.Advance());
    auto& shaped = Shaped(font);
    const auto known = shaped.find(text);
    if (known != shaped.end())
        return known->second;
    const int width = ToUnits(Metrics(font).horizontalAdvance(FromAnsi(text)));
    shaped.emplace(text, width);
    return width;
}

std::size_t TPrinterFonts::CutLength(TPrintFont font, const std::string& text, int room) const {
    TTextAdvances& advances = Advances(font);
    if (!advances.Take(text))
        return TTextMeasure::CutLength(font, text, room);
    if (ToUnits(advances.Advance()) <= room)
        return std::string::npos;
    return LongestFittingLength(text.size(), [&](std::size_t length) {
        return ToUnits(advances.TildeAdvance(length)) <= room;
    });
}

bool TPrinterFonts::Glyphs(TPrintFont font, const std::string& text, QGlyphRun& run) const {
    return Advances(font).Take(text) && Advances(font).Glyphs(run);
}

double TPrinterFonts::Ascent(TPrintFont font) const {
    return Metrics(font).ascent();
}

TPrintArea PrinterArea(QPrinter& printer) {
    return PrintAreaFromMillimetres(printer.widthMM(), printer.heightMM());
}

void DrawPage(QPainter& painter, const TPrinterFonts& fonts, const TPrintPage& page) {
    painter.setPen(Qt::black);
    painter.setBackground(Qt::white);
    painter.setBackgroundMode(Qt::TransparentMode);
    TPrintFont current = TPrintFont::Heading;
    painter.setFont(fonts.Font(current));
    QGlyphRun glyphs;
    // Glyph runs where the engine writes them as glyphs; the preview records
    // each as an outline, far slower than the text itself.
    const bool runs = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf;
    for (const TPrintText& t : page.Texts) {
        if (t.Font != current) {
            current = t.Font;
            painter.setFont(fonts.Font(current));
        }
        // Qt places a text by its baseline; ours stand by their top left.
        const QPointF at(fonts.ToDeviceX(t.X), fonts.ToDeviceY(t.Y) + fonts.Ascent(current));
        if (runs && fonts.Glyphs(current, t.Text, glyphs))
            painter.drawGlyphRun(at, glyphs); // as drawText would, without shaping again
        else
            painter.drawText(at, FromAnsi(t.Text));
    }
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
        if (progress && !progress->Next(static_cast<int>(job.Pages.front())))
            return false;
        printer.setDocName(QString::fromStdString(job.Title));
        if (!painter.begin(&printer)) {
            errorText = PrinterErrorText(printer);
            return false;
        }
        for (std::size_t i = 0; i < job.Pages.size(); ++i) {
            if (i > 0 && progress && !progress->Next(static_cast<int>(job.Pages[i]))) {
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
        fresh->setOutputFormat(used.outputFormat());
    }
    fresh->setPageLayout(used.pageLayout());
    fresh->setCreator(used.creator());
    return fresh;
}
} // namespace

namespace {
// Printing into a file: the pages are drawn into memory and the file is
// written as any other, complete or not at all, so that a failure keeps the
// former file. layout gives the page, resolution and creator.
bool PrintIntoFile(const TDocument& doc, const QPrinter& layout, const std::string& path,
                   TUserPort& port, TPrintProgress* progress) {
    QByteArray bytes;
    QString error;
    bool stopped = false;
    {
        TBusyPointer busy(port);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter pdf(&buffer);
            pdf.setPageLayout(layout.pageLayout());
            pdf.setResolution(layout.resolution());
            pdf.setCreator(layout.creator());
            const TPrinterFonts fonts(pdf);
            const auto pages =
                LayoutPrintPages(doc.Table, doc.DatabaseName(), fonts,
                                 PrintAreaFromMillimetres(pdf.widthMM(), pdf.heightMM()));
            if (progress)
                progress->Start(static_cast<int>(pages.size()));
            QPainter painter;
            for (const TPrintJob& job : PlanPrintJobs(pages, true)) {
                pdf.setTitle(QString::fromStdString(job.Title));
                if (!painter.begin(&pdf)) {
                    error = QStringLiteral("the pages could not be drawn");
                    break;
                }
                for (std::size_t i = 0; i < job.Pages.size() && !stopped; ++i) {
                    stopped = progress && !progress->Next(static_cast<int>(job.Pages[i]));
                    if (stopped)
                        break;
                    if (i > 0)
                        pdf.newPage();
                    DrawPage(painter, fonts, pages[job.Pages[i]]);
                }
                painter.end();
            }
            if (progress)
                progress->Finish();
        }
        if (stopped)
            return false; // the file stays as it was
        std::string why;
        if (error.isEmpty() &&
            !WriteWholeFile(path, std::string_view(bytes.constData(), bytes.size()), why))
            error = QString::fromLocal8Bit(why);
    }
    if (error.isEmpty())
        return true;
    port.MessageBox(ToAnsi(QStringLiteral("Printing to %1 failed: %2.")
                               .arg(QDir::toNativeSeparators(PathToQString(path)), error)),
                    "Velmo-PC", TMsgIcon::Error, TMsgButtons::Ok);
    return false;
}
} // namespace

bool PrintTable(const TDocument& doc, std::unique_ptr<QPrinter>& printer, TUserPort& port,
                const TChoosePrinter& choosePrinter, TPrintProgress* progress) {
    if (!choosePrinter(*printer))
        return false;
    if (PrintsIntoFile(*printer))
        return PrintIntoFile(doc, *printer, QStringToPath(printer->outputFileName()), port,
                             progress);
    QString error;
    bool printed = false;
    {
        TBusyPointer busy(port);
        const TPrinterFonts fonts(*printer);
        const auto pages =
            LayoutPrintPages(doc.Table, doc.DatabaseName(), fonts, PrinterArea(*printer));
        if (progress)
            progress->Start(static_cast<int>(pages.size()));
        printed = PrintPages(*printer, fonts, pages, error, progress);
        if (progress)
            progress->Finish();
        if (!printed)
            printer = RenewPrinter(*printer);
    }
    if (!printed && !error.isEmpty())
        port.MessageBox(ToAnsi(error), "Velmo-PC", TMsgIcon::Error, TMsgButtons::Ok);
    return printed;
}

bool PrintTableToPdf(const TDocument& doc, const std::string& pdfPath, TUserPort& port) {
    auto printer = MakeTablePrinter();
    printer->setOutputFileName(PathToQString(pdfPath));
    printer->setOutputFormat(QPrinter::PdfFormat); // also for a name without ".pdf"
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                       QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
    printer->setCreator(QStringLiteral("Velmo-PC"));
    return PrintIntoFile(doc, *printer, pdfPath, port, nullptr);
}
