#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/Document.h"
#include "document/UserPort.h"
#include "print/PrintLayout.h"
#include "print/render/TextAdvances.h"

class QPaintDevice;
class QPainter;

// The two printing fonts made for one paint device: "MS Sans Serif" where it
// is installed and scalable, else the system's plain sans-serif font. A
// font's height is its whole line (ascent plus descent), as a positive
// height means to the classic font mapper.
class TPrinterFonts : public TTextMeasure {
public:
    explicit TPrinterFonts(QPaintDevice& device);

    int TextWidth(TPrintFont font, const std::string& text) const override;
    std::size_t CutLength(TPrintFont font, const std::string& text, int room) const override;
    const QFont& Font(TPrintFont font) const {
        return font == TPrintFont::Heading ? Heading_ : Body_;
    }
    double Ascent(TPrintFont font) const; // in device pixels
    // The glyphs of text placed as shaping would place them, when the
    // font's advances allow it without shaping (see TTextAdvances).
    bool Glyphs(TPrintFont font, const std::string& text, QGlyphRun& run) const;
    // The glyphs of text shaped, run by run, placed from the baseline origin
    // as drawText places them; for a text without control characters, which
    // only Qt's own drawing shows as it does.
    QList<QGlyphRun> ShapedRuns(TPrintFont font, const std::string& text) const;
    // The glyphs of a text that no shaping joins, quicker: their ids,
    // starts on the baseline and advances, all in the font's raw font;
    // false otherwise.
    bool PlainGlyphs(TPrintFont font, const std::string& text, std::vector<std::uint32_t>& ids,
                     std::vector<double>& starts, std::vector<double>& advances) const;
    const QRawFont& RawFont(TPrintFont font) const { return Advances(font).RawFont(); }
    // 0.1 mm to device pixels, and back.
    double ToDeviceX(double units) const { return units * DpiX_ / 254.0; }
    double ToDeviceY(double units) const { return units * DpiY_ / 254.0; }

private:
    TPrinterFonts(QPaintDevice& device, const QString& family);
    QFont MakeFont(const QString& family, bool bold, int height) const;

    int ToUnits(double pixels) const;
    TTextAdvances& Advances(TPrintFont font) const {
        return font == TPrintFont::Heading ? HeadingAdvances_ : BodyAdvances_;
    }
    // Widths of the texts that only shaping whole can measure, kept for
    // texts that come again.
    std::unordered_map<std::string, int>& Shaped(TPrintFont font) const {
        return font == TPrintFont::Heading ? HeadingShaped_ : BodyShaped_;
    }

    const QFontMetricsF& Metrics(TPrintFont font) const {
        return font == TPrintFont::Heading ? HeadingMetrics_ : BodyMetrics_;
    }

    QPaintDevice& Device_;
    double DpiX_, DpiY_;
    QFont Heading_, Body_;
    QFontMetricsF HeadingMetrics_, BodyMetrics_;
    mutable TTextAdvances HeadingAdvances_, BodyAdvances_;
    mutable std::unordered_map<std::string, int> HeadingShaped_, BodyShaped_;
};

// The family the printed pages use.
QString PrintFontFamily();

// Shows how far a print has come and lets the user stop it between pages.
class TPrintProgress {
public:
    virtual ~TPrintProgress() = default;
    virtual void Start(int pages) = 0;
    // Before the page of that index (from 0) is drawn; false to stop there.
    virtual bool Next(int page) = 0;
    virtual void Finish() = 0;
};

// Draws one page with the painter, as it is printed.
void DrawPage(QPainter& painter, const TPrinterFonts& fonts, const TPrintPage& page);

// Who writes a PDF: the writer of our own, which falls back to Qt's engine
// for what is beyond it, or Qt's engine alone (to compare the two).
enum class TPdfEngine { Own, Qt };

// A PDF's sheet and margins, device resolution and creator.
struct TPdfSetup {
    QPageLayout Page;
    int Resolution = 0;
    QString Creator;
};
// The resolution a print into a file is laid out at, as a high-resolution
// printer writing a PDF is.
constexpr int kPdfResolution = 1200;
// A4 with 5 mm margins (a usable area of 200 by 277 mm), by the editor.
TPdfSetup TablePdfSetup();

// Printing into a file: the pages are drawn into memory and the file is
// written as any other, complete or not at all, so that a failure keeps the
// former file. With progress, the user can stop between pages; a print that
// is stopped writes nothing.
bool PrintIntoFile(const TDocument& doc, const TPdfSetup& setup, const std::string& path,
                   TUserPort& port, TPrintProgress* progress, TPdfEngine engine);

// Prints the table into a PDF file with TablePdfSetup, with no dialog and no
// printer. Errors go to the port.
bool PrintTableToPdf(const TDocument& doc, const std::string& pdfPath, TUserPort& port,
                     TPdfEngine engine = TPdfEngine::Own);
