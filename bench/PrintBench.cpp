#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

#include "BenchSupport.h"
#include "ShapedMeasure.h"
#include "document/Document.h"

// A full table (20 fields, 5000 records) of texts that mostly need cutting.
namespace {
const TCellTable& FullTable() {
    static const TCellTable table = [] {
        TCellTable t;
        FillBenchTable(t, 20, 5000, [](int c, int r) {
            return "Record " + std::to_string(r) + " of field " + std::to_string(c);
        });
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
    const TShapedMeasure measure(fonts, device);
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

namespace {
// The whole print of a full table of 20-character cells into a PDF file,
// laying out included, by the engine given.
void PrintFullTable(benchmark::State& state, TPdfEngine engine) {
    TDocument doc;
    FillBenchTable(doc.Table, 20, 5000, [](int c, int r) {
        std::string cell;
        for (unsigned i = 0, seed = static_cast<unsigned>(c * 7919 + r); i < 20; ++i) {
            seed = seed * 1103515245u + 12345u;
            cell += "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[seed % 62];
        }
        return cell;
    });
    doc.SetDatabaseName("Bench");
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("table.pdf")).toStdString();
    TQuietPort port;
    for (auto _ : state)
        benchmark::DoNotOptimize(PrintTableToPdf(doc, path, port, engine));
}
} // namespace

static void BM_PrintTableToPdf(benchmark::State& state) {
    PrintFullTable(state, TPdfEngine::Own);
}
BENCHMARK(BM_PrintTableToPdf)->Unit(benchmark::kMillisecond);

// Drawn by Qt's PDF engine, as every print was before.
static void BM_PrintTableToPdf_QtEngine(benchmark::State& state) {
    PrintFullTable(state, TPdfEngine::Qt);
}
BENCHMARK(BM_PrintTableToPdf_QtEngine)->Unit(benchmark::kMillisecond);
