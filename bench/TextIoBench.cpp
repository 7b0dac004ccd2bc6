/*
 * Times imports and exports of one table of 5000 records in several text formats, against
 * baselines that only move raw bytes between memory and a file. A single shared fixture makes the
 * table, writes it once to a temporary directory and keeps the bytes of that file. The import
 * benchmarks read files prepared before their loops, and the export benchmarks overwrite one
 * common output path. Each rate is worked out from the size of the fixture's first file, whatever
 * the format, so the figures compare the same table and not the length of its encoding.
 */
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>

#include "BenchSupport.h"
#include "textio/GuessedImport.h"
#include "textio/JsonLines.h"
#include "textio/TextExchange.h"

namespace {
// An address-book-like table: 20 fields of 3 to 24 characters.
TDocument MakeTable(int records) {
    // The fixed seed gives the same table, and so the same files, on each run.
    std::mt19937 rng(5);
    const char* words[] = {"Ann",           "Miller",          "Main Street", "42",    "Berlin",
                           "+49 30 123456", "ann@example.org", "Note",        "Velmo", "x"};
    TDocument doc;
    // 20 fields and column 0 for the record numbers; the extra row is row 0 with the captions.
    doc.Table.SetColCount(21);
    doc.Table.SetRowCount(records + 1);
    for (int c = 1; c <= 20; ++c)
        doc.Table.SetCell(c, 0, "Field " + std::to_string(c));
    // Cells run from 3 characters, as in "x 0", to 19: a word of 15, a space and three digits.
    for (int r = 1; r <= records; ++r)
        for (int c = 1; c <= 20; ++c)
            doc.Table.SetCell(c, r,
                              std::string(words[rng() % 10]) + " " + std::to_string(rng() % 1000));
    WriteRecordNumbers(doc.Table);
    return doc;
}

// The data shared by the benchmarks. Dir and Table are declared first and so are ready when the
// constructor's body uses them. The files live as long as Dir, which removes its directory when it
// is destroyed.
struct TFixture {
    QTemporaryDir Dir;
    TDocument Table = MakeTable(5000);
    std::string ImportPath;
    std::string ExportPath;
    std::string RawPath;
    std::string ExportedBytes;

    TFixture() {
        TQuietPort port;
        ImportPath = Dir.filePath("import.csv").toStdString();
        ExportPath = Dir.filePath("export.csv").toStdString();
        RawPath = Dir.filePath("raw.csv").toStdString();
        // The export works on a copy, so that Table stays as made for the benchmarks that follow.
        TDocument copy = Table;
        ExportTextFile(copy, port, ImportPath, 1); // 5001 lines of 20 fields
        QFile f(QString::fromStdString(ImportPath));
        f.open(QIODevice::ReadOnly);
        // Kept for two uses: the size is the byte count behind each rate, and the bytes themselves
        // are what BM_Export_Baseline writes.
        ExportedBytes = f.readAll().toStdString();
    }
};

TFixture& Fixture() {
    // Built at the first call and shared from then on. The benchmarks call this before their
    // loops, so the cost of making the table and the file stays out of the figures.
    static TFixture fixture;
    return fixture;
}

void BM_Import(benchmark::State& state) {
    TFixture& fx = Fixture();
    // The type must be the 1 that the fixture exported the file with.
    RunImportLoop(state, fx.ImportPath, 1);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fx.ExportedBytes.size()));
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);

void BM_Import_Baseline(benchmark::State& state) {
    TFixture& fx = Fixture();
    auto buffer = std::make_unique<char[]>(64 * 1024);
    for (auto _ : state) {
        // Each iteration reads the file twice but its bytes are counted once below, so the rate is
        // per file imported, as in BM_Import.
        for (int pass = 0; pass < 2; ++pass) {
            QFile f(QString::fromStdString(fx.ImportPath));
            // Unbuffered, so that the reads of 64 KiB do not pass through QFile's own buffer as
            // well.
            f.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
            // read gives 0 at the end of the file and -1 on an error; both end the pass.
            while (f.read(buffer.get(), 64 * 1024) > 0)
                benchmark::DoNotOptimize(buffer[0]);
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fx.ExportedBytes.size()));
}
BENCHMARK(BM_Import_Baseline)->Unit(benchmark::kMillisecond);

// The same table as standard csv, UTF-8.
const std::string& StandardCsv() {
    // The file is written by the first call only, and later calls just return its path. Whichever
    // import benchmark runs first makes it, so each can also run alone.
    static const std::string path = [] {
        TFixture& fx = Fixture();
        TQuietPort quiet;
        TDocument copy = fx.Table;
        const std::string p = fx.Dir.filePath("standard.csv").toStdString();
        ExportStandardText(copy, quiet, p, StandardTextDefaults(','));
        return p;
    }();
    return path;
}

// Standard csv beside the editor's type 1 above.
void BM_Import_Csv(benchmark::State& state) {
    TFixture& fx = Fixture();
    TQuietPort port;
    TNoWindowHooks hooks;
    // One document serves all passes, so from the second pass on an import meets the table that
    // the last one left.
    TDocument doc;
    const std::string& path = StandardCsv();
    for (auto _ : state) {
        TImportReport report;
        if (!ImportStandardText(doc, port, hooks, path, StandardTextDefaults(','), report))
            state.SkipWithError("import failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fx.ExportedBytes.size()));
}
BENCHMARK(BM_Import_Csv)->Unit(benchmark::kMillisecond);

// The same file with no type given: the guess, then the same reader.
void BM_Import_Csv_Guessed(benchmark::State& state) {
    TFixture& fx = Fixture();
    TQuietPort port;
    TNoWindowHooks hooks;
    TDocument doc;
    const std::string& path = StandardCsv();
    for (auto _ : state) {
        // The guess starts anew on each pass and is timed, so the difference to BM_Import_Csv is
        // the price of guessing.
        TTextGuess guess;
        TImportReport report;
        if (!ImportGuessedText(doc, port, hooks, path, TGuessedImportOptions(), guess, report))
            state.SkipWithError("import failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fx.ExportedBytes.size()));
}
BENCHMARK(BM_Import_Csv_Guessed)->Unit(benchmark::kMillisecond);

void BM_Export_Csv(benchmark::State& state) {
    TFixture& fx = Fixture();
    TQuietPort port;
    // A copy made before the loop, so the shared table is left alone and copying it is not timed.
    TDocument doc = fx.Table;
    for (auto _ : state)
        if (!ExportStandardText(doc, port, fx.ExportPath, StandardTextDefaults(',')))
            state.SkipWithError("export failed");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fx.ExportedBytes.size()));
}
BENCHMARK(BM_Export_Csv)->Unit(benchmark::kMillisecond);

void BM_Export(benchmark::State& state) {
    TFixture& fx = Fixture();
    TQuietPort port;
    TDocument doc = fx.Table;
    for (auto _ : state)
        if (!ExportTextFile(doc, port, fx.ExportPath, 1))
            state.SkipWithError("export failed");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fx.ExportedBytes.size()));
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);

// Differs from BM_Export only in the encoding passed, so the two figures show what the encoding
// costs.
void BM_Export_Utf8(benchmark::State& state) {
    TFixture& fx = Fixture();
    TQuietPort port;
    TDocument doc = fx.Table;
    for (auto _ : state)
        if (!ExportTextFile(doc, port, fx.ExportPath, 1, TTextEncoding::Utf8))
            state.SkipWithError("export failed");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fx.ExportedBytes.size()));
}
BENCHMARK(BM_Export_Utf8)->Unit(benchmark::kMillisecond);

void BM_Export_Json(benchmark::State& state) {
    TFixture& fx = Fixture();
    TQuietPort port;
    // Exports the shared table itself, without the copy that the other exports make.
    for (auto _ : state)
        if (!ExportJsonLines(fx.Table, port, fx.ExportPath))
            state.SkipWithError("export failed");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fx.ExportedBytes.size()));
}
BENCHMARK(BM_Export_Json)->Unit(benchmark::kMillisecond);

void BM_Export_Baseline(benchmark::State& state) {
    TFixture& fx = Fixture();
    for (auto _ : state) {
        QFile f(QString::fromStdString(fx.RawPath));
        // Truncate makes each pass write the file from empty, and Unbuffered hands the bytes over
        // in one piece. The file closes at the end of each iteration, so closing is timed too.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        f.write(fx.ExportedBytes.data(), static_cast<qint64>(fx.ExportedBytes.size()));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fx.ExportedBytes.size()));
}
BENCHMARK(BM_Export_Baseline)->Unit(benchmark::kMillisecond);
} // namespace
