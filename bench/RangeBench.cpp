#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

#include "BenchSupport.h"
#include "document/CellRange.h"
#include "document/UndoHistory.h"
#include "textio/TextExchange.h"

namespace {

// 5000 records of 20 fields, every cell 20 letters and digits.
struct TRangeFixture {
    TDocument Doc;
    QString Text; // the whole range as it stands on the clipboard
    QTemporaryDir Dir;
    std::string ImportPath; // the same text behind a line of field names

    TRangeFixture() {
        std::mt19937 rng(11);
        TCellTable& t = Doc.Table;
        FillBenchTable(t, 20, 5000, [&](int, int) { return RandomLetters(rng, 20); });
        t.SetCol(1);
        t.SetRow(1);
        const std::string text = RangeToText(t, t.DataRange());
        Text = QString::fromUtf8(text);
        std::string names;
        for (int c = 1; c <= 20; ++c)
            names += t.Cells(c, 0) + (c < 20 ? "\t" : "\r\n");
        ImportPath = Dir.filePath("range.TXT").toStdString();
        QFile f(QString::fromStdString(ImportPath));
        f.open(QIODevice::WriteOnly);
        f.write(names.data(), static_cast<qint64>(names.size()));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
};

TRangeFixture& Fixture() {
    static TRangeFixture fixture;
    return fixture;
}

// Importing the same cells from a tab-separated file.
void ImportSameText(benchmark::State& state) {
    RunImportLoop(state, Fixture().ImportPath, 3);
}

} // namespace

// The clipboard's text as the window hands it over, read and put into the
// table from its first cell as one step of the undo history.
void BM_PasteRange(benchmark::State& state) {
    TRangeFixture& fx = Fixture();
    TDocument doc = fx.Doc;
    TUndoHistory history(doc);
    for (auto _ : state) {
        TUndoStep step(history, "Paste");
        const QByteArray utf8 = fx.Text.toUtf8();
        const TPasteResult result = PasteBlock(
            doc.Table, 1, 1, ReadRangeText(std::string_view(utf8.constData(), utf8.size())));
        if (result.LeftOut != 0)
            state.SkipWithError("cells left out");
        benchmark::DoNotOptimize(doc.Table.Cells(20, 5000).data());
    }
}
void BM_PasteRange_Baseline(benchmark::State& state) {
    ImportSameText(state);
}

// Both forms the clipboard gets, as the window hands them over.
void BM_CopyRange(benchmark::State& state) {
    TRangeFixture& fx = Fixture();
    const TCellRange all = fx.Doc.Table.DataRange();
    for (auto _ : state) {
        const std::string text = RangeToText(fx.Doc.Table, all);
        const std::string html = RangeToHtml(fx.Doc.Table, all);
        QString plain = QString::fromUtf8(text);
        QString table = QString::fromUtf8(html);
        benchmark::DoNotOptimize(plain.data());
        benchmark::DoNotOptimize(table.data());
    }
}
void BM_CopyRange_Baseline(benchmark::State& state) {
    ImportSameText(state);
}

BENCHMARK(BM_PasteRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteRange_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyRange_Baseline)->Unit(benchmark::kMillisecond);
