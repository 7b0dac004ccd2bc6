#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cmath>
#include <fstream>
#include <map>

#include "BenchSupport.h"
#include "ShapedMeasure.h"
#include "document/Document.h"
#include "print/PagePacker.h"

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
// A full table of cells of length random letters and digits.
const TDocument& LetterTable(int length) {
    static std::map<int, TDocument> tables;
    TDocument& doc = tables[length];
    if (doc.Table.RowCount() > 1)
        return doc;
    FillBenchTable(doc.Table, 20, 5000, [length](int c, int r) {
        std::string cell;
        for (unsigned i = 0, seed = static_cast<unsigned>(c * 7919 + r); i < unsigned(length);
             ++i) {
            seed = seed * 1103515245u + 12345u;
            cell += "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[seed % 62];
        }
        return cell;
    });
    doc.SetDatabaseName("Bench");
    return doc;
}

// The whole print of a full table into a PDF file, laying out included, by
// the engine given.
void PrintFullTable(benchmark::State& state, TPdfEngine engine, int length = 20) {
    const TDocument& doc = LetterTable(length);
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("table.pdf")).toStdString();
    TQuietPort port;
    for (auto _ : state)
        benchmark::DoNotOptimize(PrintTableToPdf(doc, path, port, engine));
}

// The page streams of a full table of 20-character cells as our writer
// gives them, unpacked again from its file.
const std::vector<std::string>& PageStreams() {
    static const std::vector<std::string> streams = [] {
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("table.pdf")).toStdString();
        TQuietPort port;
        PrintTableToPdf(LetterTable(20), path, port, TPdfEngine::Own);
        std::ifstream in(path, std::ios::binary);
        const std::string pdf{std::istreambuf_iterator<char>(in), {}};
        std::vector<std::string> found;
        for (std::size_t at = 0; (at = pdf.find("<< /Length ", at)) != std::string::npos;) {
            const std::size_t length = std::stoul(pdf.substr(at + 11, 12));
            const std::size_t data = pdf.find("stream\n", at) + 7;
            std::string plain(8 << 20, '\0');
            uLongf size = plain.size();
            if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &size,
                           reinterpret_cast<const Bytef*>(pdf.data() + data), length) == Z_OK &&
                plain.compare(0, 2, "q\n") == 0) {
                plain.resize(size);
                found.push_back(std::move(plain));
            }
            at = data + length;
        }
        return found;
    }();
    return streams;
}

// Packing every page stream on one thread; the bytes they come to, and
// those as a share of zlib's default level.
template <class Pack> void PackPageStreams(benchmark::State& state, Pack pack) {
    const auto& streams = PageStreams();
    std::size_t bytes = 0, zlibDefault = 0;
    for (const std::string& s : streams) {
        uLongf size = compressBound(s.size());
        std::string out(size, '\0');
        compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(s.data()), s.size(), Z_DEFAULT_COMPRESSION);
        zlibDefault += size;
    }
    for (auto _ : state) {
        bytes = 0;
        for (const std::string& s : streams)
            bytes += pack(s);
    }
    state.counters["pages"] = static_cast<double>(streams.size());
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["of_zlib6"] = static_cast<double>(bytes) / static_cast<double>(zlibDefault);
}
} // namespace

// zlib's levels, as qCompress packed the pages before (level 6).
static void BM_PackPageStreams_Zlib(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    std::string out;
    PackPageStreams(state, [&](const std::string& s) {
        uLongf size = compressBound(s.size());
        out.resize(size);
        compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(s.data()), s.size(), level);
        return size;
    });
}
BENCHMARK(BM_PackPageStreams_Zlib)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);

static void BM_PackPageStreams_Libdeflate(benchmark::State& state) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(static_cast<int>(state.range(0)));
    std::string out;
    PackPageStreams(state, [&](const std::string& s) {
        out.resize(libdeflate_zlib_compress_bound(c, s.size()));
        return libdeflate_zlib_compress(c, s.data(), s.size(), out.data(), out.size());
    });
    libdeflate_free_compressor(c);
}
BENCHMARK(BM_PackPageStreams_Libdeflate)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);

// What the writer uses.
static void BM_PackPageStreams_Writer(benchmark::State& state) {
    PackPageStreams(state, [](const std::string& s) { return DeflateStream(s).size(); });
}
BENCHMARK(BM_PackPageStreams_Writer)->Unit(benchmark::kMillisecond);

static void BM_PrintTableToPdf(benchmark::State& state) {
    PrintFullTable(state, TPdfEngine::Own);
}
BENCHMARK(BM_PrintTableToPdf)->Unit(benchmark::kMillisecond);

// Drawn by Qt's PDF engine, as every print was before.
static void BM_PrintTableToPdf_QtEngine(benchmark::State& state) {
    PrintFullTable(state, TPdfEngine::Qt);
}
BENCHMARK(BM_PrintTableToPdf_QtEngine)->Unit(benchmark::kMillisecond);

// The same pages from cells of 199 characters, cut to the same columns:
// within a little of the 20-character ones above.
static void BM_PrintTableToPdf_LongCells(benchmark::State& state) {
    PrintFullTable(state, TPdfEngine::Own, 199);
}
BENCHMARK(BM_PrintTableToPdf_LongCells)->Unit(benchmark::kMillisecond);
