#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

#include "dbfile/AnsiText.h"

#include "print/render/PrintRender.h"

// A full table (20 fields, 5000 records) of texts that mostly need cutting.
namespace {
const TCellTable& FullTable() {
    static const TCellTable table = [] {
        TCellTable t;
        t.SetColCount(21);
        t.SetRowCount(5001);
        t.SetColWidth(0, 34);
        for (int c = 1; c <= 20; ++c) {
            t.SetColWidth(c, 60);
            t.SetCell(c, 0, "Field " + std::to_string(c));
            for (int r = 1; r <= 5000; ++r)
                t.SetCell(c, r, "Record " + std::to_string(r) + " of field " + std::to_string(c));
        }
        WriteRecordNumbers(t);
        return t;
    }();
    return table;
}

// Widths as a fixed-pitch font would give them: what the layout costs on
// its own, without measuring real glyphs.
class TPitchMeasure : public TTextMeasure {
public:
    int TextWidth(TPrintFont, const std::string& text) const override {
        return 15 * static_cast<int>(text.size());
    }
};

// The printing fonts measured by shaping every text whole, each try of the
// cut included: the measuring the pair sums replace.
class TShapeEachMeasure : public TTextMeasure {
public:
    explicit TShapeEachMeasure(const TPrinterFonts& fonts, QPaintDevice& device)
        : Fonts_(fonts), Device_(device) {}
    int TextWidth(TPrintFont font, const std::string& text) const override {
        const QFontMetricsF metrics(Fonts_.Font(font), &Device_);
        return static_cast<int>(
            std::ceil(metrics.horizontalAdvance(FromAnsi(text)) * 254.0 / Device_.logicalDpiX()));
    }

private:
    const TPrinterFonts& Fonts_;
    QPaintDevice& Device_;
};
} // namespace

static void BM_LayoutPrintPages(benchmark::State& state) {
    QTemporaryDir dir;
    QPdfWriter device(dir.filePath(QStringLiteral("bench.pdf")));
    device.setResolution(1200);
    for (auto _ : state) {
        const TPrinterFonts fonts(device); // as each print starts with no width known
        benchmark::DoNotOptimize(LayoutPrintPages(FullTable(), "Bench", fonts, {2000, 2770}));
    }
}
BENCHMARK(BM_LayoutPrintPages)->Unit(benchmark::kMillisecond);

static void BM_LayoutPrintPages_Baseline(benchmark::State& state) {
    const TPitchMeasure measure;
    for (auto _ : state)
        benchmark::DoNotOptimize(LayoutPrintPages(FullTable(), "Bench", measure, {2000, 2770}));
}
BENCHMARK(BM_LayoutPrintPages_Baseline)->Unit(benchmark::kMillisecond);

static void BM_LayoutPrintPages_ShapeEach(benchmark::State& state) {
    QTemporaryDir dir;
    QPdfWriter device(dir.filePath(QStringLiteral("bench.pdf")));
    device.setResolution(1200);
    const TPrinterFonts fonts(device);
    const TShapeEachMeasure measure(fonts, device);
    for (auto _ : state)
        benchmark::DoNotOptimize(LayoutPrintPages(FullTable(), "Bench", measure, {2000, 2770}));
}
BENCHMARK(BM_LayoutPrintPages_ShapeEach)->Unit(benchmark::kMillisecond);

namespace {
// Dropping one character at a time before the "~", as the rule reads.
std::string CutOneByOne(const TTextMeasure& measure, int maxWidth, std::string text) {
    if (measure.TextWidth(TPrintFont::Body, text) <= maxWidth - PrintMetrics::CutReserve)
        return text;
    text += '~';
    while (text.size() >= 2 &&
           measure.TextWidth(TPrintFont::Body, text) > maxWidth - PrintMetrics::CutReserve)
        text.erase(text.size() - 2, 1);
    return text;
}

template <class Cut> void CutAllCells(benchmark::State& state, Cut cut) {
    QTemporaryDir dir;
    QPdfWriter device(dir.filePath(QStringLiteral("bench.pdf")));
    device.setResolution(1200);
    const TPrinterFonts fonts(device);
    const TCellTable& t = FullTable();
    for (auto _ : state)
        for (int r = 1; r < t.RowCount(); ++r)
            for (int c = 1; c < t.ColCount(); ++c)
                benchmark::DoNotOptimize(cut(fonts, PrintColumnWidth(t, c), t.Cells(c, r)));
}
} // namespace

// Cutting every cell of a full table to its column with the real body font.
static void BM_CutToWidth(benchmark::State& state) {
    CutAllCells(state, [](const TTextMeasure& m, int w, const std::string& s) {
        return CutToWidth(m, TPrintFont::Body, w, s);
    });
}
BENCHMARK(BM_CutToWidth)->Unit(benchmark::kMillisecond);

static void BM_CutToWidth_Baseline(benchmark::State& state) {
    CutAllCells(state, CutOneByOne);
}
BENCHMARK(BM_CutToWidth_Baseline)->Unit(benchmark::kMillisecond);
