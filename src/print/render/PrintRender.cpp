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
#include <QTextLayout>
#include <cmath>
#include <map>
#include <optional>

#ifdef VELMO_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include "document/Cp1252.h"
#include "files/AnsiText.h"
#include "files/AtomicFile.h"
#include "files/OutputFile.h"
#include "print/PdfWriter.h"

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

TPrinterFonts::TPrinterFonts(QPaintDevice& device) : TPrinterFonts(device, PrintFontFamily()) {}

// The family is looked up once for both fonts: each look-up asks the font
// system again.
TPrinterFonts::TPrinterFonts(QPaintDevice& device, const QString& family)
    : Device_(device), DpiX_(device.logicalDpiX()), DpiY_(device.logicalDpiY()),
      Heading_(MakeFont(family, true, PrintMetrics::HeadingHeight)),
      Body_(MakeFont(family, false, PrintMetrics::BodyHeight)), HeadingMetrics_(Heading_, &device),
      BodyMetrics_(Body_, &device), HeadingAdvances_(Heading_, device),
      BodyAdvances_(Body_, device) {}

QFont TPrinterFonts::MakeFont(const QString& family, bool bold, int height) const {
    QFont font(family);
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
    // Beyond this (in device pixels) a beginning is wider than the room in
    // whole units, whatever follows it.
    const double past = (room + 1) * DpiX_ / 254.0;
    if (!advances.Take(text, past))
        return TTextMeasure::CutLength(font, text, room);
    const std::size_t taken = advances.TakenLength();
    if (taken == text.size() && ToUnits(advances.Advance()) <= room)
        return std::string::npos;
    return LongestFittingLength(
        taken, [&](std::size_t length) { return ToUnits(advances.TildeAdvance(length)) <= room; });
}

bool TPrinterFonts::Glyphs(TPrintFont font, const std::string& text, QGlyphRun& run) const {
    return Advances(font).Take(text) && Advances(font).Glyphs(run);
}

QList<QGlyphRun> TPrinterFonts::ShapedRuns(TPrintFont font, const std::string& text) const {
    QTextLayout layout(FromAnsi(text), Font(font), &Device_);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    QList<QGlyphRun> runs = layout.glyphRuns();
    for (QGlyphRun& r : runs) {
        QList<QPointF> at = r.positions();
        for (QPointF& p : at)
            p.ry() -= line.ascent(); // the layout's positions stand on its first line
        r.setPositions(at);
    }
    return runs;
}

bool TPrinterFonts::PlainGlyphs(TPrintFont font, const std::string& text,
                                std::vector<std::uint32_t>& ids, std::vector<double>& starts,
                                std::vector<double>& advances) const {
    return Advances(font).Take(text) && Advances(font).Glyphs(ids, starts, &advances);
}

double TPrinterFonts::Ascent(TPrintFont font) const {
    return Metrics(font).ascent();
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

// The font files that may hold the face of raw, with the index of the face
// in each: those fontconfig knows by its family and style.
std::vector<std::pair<std::string, unsigned>> FontFilesOf(const QRawFont& raw) {
    std::vector<std::pair<std::string, unsigned>> files;
#ifdef VELMO_FONTCONFIG
    FcPattern* const pattern = FcPatternCreate();
    const QByteArray family = raw.familyName().toUtf8(), style = raw.styleName().toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    if (!style.isEmpty())
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.constData()));
    FcObjectSet* const wanted = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    if (FcFontSet* const fonts = FcFontList(nullptr, pattern, wanted)) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
                FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index) == FcResultMatch)
                // The upper half numbers a variable face's instances.
                files.emplace_back(reinterpret_cast<const char*>(file),
                                   static_cast<unsigned>(index) & 0xFFFF);
        }
        FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(wanted);
    FcPatternDestroy(pattern);
#else
    (void)raw;
#endif
    return files;
}

// A font's face in the writer, added when first met. From its font file
// where that is found: the outlines are then read in place, not copied.
int PdfFace(TPdfWriter& pdf, const QRawFont& raw) {
    const QByteArray head = raw.fontTable("head");
    const std::string key = (raw.familyName() + QLatin1Char('|') + raw.styleName()).toStdString() +
                            '|' + std::to_string(raw.weight()) + '|' +
                            std::to_string(static_cast<int>(raw.style())) + '|' +
                            std::string(head.constData(), static_cast<std::size_t>(head.size()));
    const int known = pdf.FindFace(key);
    if (known >= 0)
        return known;
    const auto reverse = [raw](const std::vector<std::uint16_t>& glyphs) {
        // A glyph only shaping makes stands for the lowest character,
        // from the space up, that the face's character map gives it.
        std::map<std::uint16_t, char32_t> wanted;
        for (const std::uint16_t g : glyphs)
            wanted.emplace(g, 0);
        QList<QChar> chars;
        for (char32_t c = 0x20; c < 0x10000; ++c)
            if (c < 0xD800 || c > 0xDFFF)
                chars.push_back(QChar(static_cast<char16_t>(c)));
        QList<quint32> ids(chars.size());
        int count = static_cast<int>(ids.size());
        if (raw.glyphIndexesForChars(chars.constData(), static_cast<int>(chars.size()), ids.data(),
                                     &count))
            for (int i = 0; i < count && i < chars.size(); ++i) {
                const auto known = wanted.find(static_cast<std::uint16_t>(ids[i]));
                if (ids[i] != 0 && known != wanted.end() && known->second == 0)
                    known->second = chars[i].unicode();
            }
        std::vector<char32_t> found;
        for (const std::uint16_t g : glyphs)
            found.push_back(wanted[g]);
        return found;
    };
    const std::string_view ownHead(head.constData(), static_cast<std::size_t>(head.size()));
    for (const auto& [file, index] : FontFilesOf(raw))
        if (const std::optional<int> face = pdf.AddFaceOfFile(key, file, index, ownHead, reverse))
            return *face;
    return pdf.AddFace(
        key, [&raw](const char* tag) { return raw.fontTable(tag); }, reverse);
}

enum class TOwnPdf { Written, Stopped, NeedsQt };

// Qt's engines place glyphs on a 64th of a device pixel, cut towards zero;
// so do we, for the same pages.
double OnGrid(double pixels) {
    return std::trunc(pixels * 64.0) / 64.0;
}

// The pages as a PDF of the writer's own. NeedsQt when a text or a font is
// beyond it; then nothing is written and Qt's engine draws instead.
TOwnPdf WriteOwnPdf(const std::vector<TPrintPage>& pages, const TPrinterFonts& fonts,
                    const QPdfWriter& layout, TPrintProgress* progress, std::string& bytes) {
    if (pages.empty())
        return TOwnPdf::NeedsQt;
    // Known before the first page, so that the progress need not start over.
    for (const TPrintPage& page : pages)
        for (const TPrintText& t : page.Texts)
            if (HasControlCharacter(t.Text))
                return TOwnPdf::NeedsQt;
    // A file holds one job of all pages, under the title of the first.
    const QString title = QString::fromStdString(pages.front().Title);
    const int resolution = layout.resolution();
    const QRectF sheet = layout.pageLayout().fullRectPoints();
    const QPointF origin =
        QPointF(layout.pageLayout().paintRectPixels(resolution).topLeft()) * 72.0 / resolution;
    TPdfWriter pdf({sheet.width(), sheet.height(), origin.x(), origin.y(),
                    static_cast<double>(resolution), title, layout.creator()});
    // The first faces met (the two printing fonts, mostly), without asking
    // the writer for their key again.
    std::vector<std::pair<QRawFont, int>> faces;
    auto faceOf = [&](const QRawFont& raw) {
        for (const auto& [known, face] : faces)
            if (known == raw)
                return face;
        const int face = PdfFace(pdf, raw);
        if (faces.size() < 8)
            faces.emplace_back(raw, face);
        return face;
    };
    std::vector<std::uint32_t> ids;
    std::vector<double> starts, advances;
    std::vector<TPdfWriter::TGlyph> glyphs;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (progress && !progress->Next(static_cast<int>(p)))
            return TOwnPdf::Stopped;
        pdf.NewPage();
        for (const TPrintText& t : pages[p].Texts) {
            const double x = fonts.ToDeviceX(t.X);
            const double y = fonts.ToDeviceY(t.Y) + fonts.Ascent(t.Font);
            if (fonts.PlainGlyphs(t.Font, t.Text, ids, starts, advances)) {
                const QRawFont& raw = fonts.RawFont(t.Font);
                const int face = faceOf(raw);
                if (face < 0)
                    return TOwnPdf::NeedsQt;
                glyphs.clear();
                for (std::size_t i = 0; i < ids.size(); ++i)
                    glyphs.push_back(
                        {static_cast<std::uint16_t>(ids[i]), OnGrid(x + starts[i]), OnGrid(y),
                         Cp1252ToUnicode(static_cast<unsigned char>(t.Text[i])), advances[i]});
                pdf.AddText(face, raw.pixelSize(), glyphs);
                continue;
            }
            for (const QGlyphRun& run : fonts.ShapedRuns(t.Font, t.Text)) {
                const int face = faceOf(run.rawFont());
                if (face < 0)
                    return TOwnPdf::NeedsQt;
                const QList<quint32> runIds = run.glyphIndexes();
                const QList<QPointF> at = run.positions();
                glyphs.clear();
                for (qsizetype i = 0; i < runIds.size() && i < at.size(); ++i)
                    glyphs.push_back({static_cast<std::uint16_t>(runIds[i]), OnGrid(x + at[i].x()),
                                      OnGrid(y + at[i].y()), 0});
                pdf.AddText(face, run.rawFont().pixelSize(), glyphs);
            }
        }
    }
    bytes = pdf.Finish();
    return bytes.empty() ? TOwnPdf::NeedsQt : TOwnPdf::Written;
}

// Draws the pages with Qt's own PDF engine into pdf's buffer.
void DrawPdfWithQt(QPdfWriter& pdf, const TPrinterFonts& fonts,
                   const std::vector<TPrintPage>& pages, TPrintProgress* progress, bool& stopped,
                   QString& error) {
    QPainter painter;
    for (const TPrintJob& job : PlanPrintJobs(pages, true)) {
        pdf.setTitle(QString::fromStdString(job.Title));
        if (!painter.begin(&pdf)) {
            error = QStringLiteral("the pages could not be drawn");
            return;
        }
        for (std::size_t i = 0; i < job.Pages.size(); ++i) {
            stopped = progress && !progress->Next(static_cast<int>(job.Pages[i]));
            if (stopped)
                break;
            if (i > 0)
                pdf.newPage();
            DrawPage(painter, fonts, pages[job.Pages[i]]);
        }
        painter.end();
        if (stopped)
            return;
    }
}

} // namespace

bool PrintIntoFile(const TDocument& doc, const TPdfSetup& setup, const std::string& path,
                   TUserPort& port, TPrintProgress* progress, TPdfEngine engine) {
    QByteArray qtBytes;
    std::string ownBytes;
    QString error;
    bool stopped = false;
    {
        TBusyPointer busy(port);
        QBuffer buffer(&qtBytes);
        buffer.open(QIODevice::WriteOnly);
        {
            // Also the device the fonts measure for when Qt does not draw.
            QPdfWriter pdf(&buffer);
            pdf.setPageLayout(setup.Page);
            pdf.setResolution(setup.Resolution);
            pdf.setCreator(setup.Creator);
            const TPrinterFonts fonts(pdf);
            const auto pages =
                LayoutPrintPages(doc.Table, doc.DatabaseName(), fonts,
                                 PrintAreaFromMillimetres(pdf.widthMM(), pdf.heightMM()));
            if (progress)
                progress->Start(static_cast<int>(pages.size()));
            const TOwnPdf own = engine == TPdfEngine::Own
                                    ? WriteOwnPdf(pages, fonts, pdf, progress, ownBytes)
                                    : TOwnPdf::NeedsQt;
            stopped = own == TOwnPdf::Stopped;
            if (own == TOwnPdf::NeedsQt) {
                if (progress && engine == TPdfEngine::Own)
                    progress->Start(static_cast<int>(pages.size())); // from the first page again
                DrawPdfWithQt(pdf, fonts, pages, progress, stopped, error);
            }
            if (progress)
                progress->Finish();
        }
        if (stopped)
            return false; // the file stays as it was
        std::string why;
        const std::string_view bytes = ownBytes.empty()
                                           ? std::string_view(qtBytes.constData(), qtBytes.size())
                                           : std::string_view(ownBytes);
        bool said = false;
        if (error.isEmpty() && !WriteWholeOutputFile(path, bytes, port, why, said)) {
            if (said)
                return false;
            error = QString::fromLocal8Bit(why);
        }
    }
    if (error.isEmpty())
        return true;
    port.MessageBox(ToAnsi(QStringLiteral("Printing to %1 failed: %2.")
                               .arg(QDir::toNativeSeparators(PathToQString(path)), error)),
                    "Velmo-PC", TMsgIcon::Error, TMsgButtons::Ok);
    return false;
}

TPdfSetup TablePdfSetup() {
    return {QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(5, 5, 5, 5),
                        QPageLayout::Millimeter),
            kPdfResolution, QStringLiteral("Velmo-PC")};
}

bool PrintTableToPdf(const TDocument& doc, const std::string& pdfPath, TUserPort& port,
                     TPdfEngine engine) {
    // Straight into the file: no printer, so nothing asks the printing system.
    return PrintIntoFile(doc, TablePdfSetup(), pdfPath, port, nullptr, engine);
}
