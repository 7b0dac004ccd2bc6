#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

#include "BenchSupport.h"
#include "app/RangeClipboard.h"
#include "document/Cp1252.h"
#include "document/PasteSource.h"
#include "document/TabText.h"
#include "document/UndoHistory.h"
#include "textio/TextExchange.h"

// The clipboard's commands on a 5000 x 20 table, and on floods, as the
// window runs them: the bytes as the clipboard hands them over, into the
// table or out of it. A program other than this one owns the clipboard for
// the pastes (an in-process one on the offscreen platform: what X adds is
// measured by bench/ in the real window).
namespace {

struct TClipFixture {
    TDocument Doc;
    QByteArray Text;       // the whole table as tab-separated text
    QByteArray Text199;    // ... with cells of 199 characters
    QByteArray OfficeHtml; // an office suite's HTML of the table
    QTemporaryDir Dir;
    std::string ImportPath; // the same text behind a line of field names

    TClipFixture() {
        std::mt19937 rng(11);
        TCellTable& t = Doc.Table;
        FillBenchTable(t, 20, 5000, [&](int, int) { return RandomLetters(rng, 199); });
        Text199 = QByteArray::fromStdString(RangeToText(t, t.DataRange()));
        FillBenchTable(t, 20, 5000, [&](int, int) { return RandomLetters(rng, 20); });
        t.SetCurrent(1, 1);
        Text = QByteArray::fromStdString(RangeToText(t, t.DataRange()));
        OfficeHtml = "<!DOCTYPE html>\n<html><head><meta http-equiv=\"content-type\" "
                     "content=\"text/html; charset=utf-8\"/></head><body>\n"
                     "<table cellspacing=\"0\" border=\"0\">\n";
        for (int r = 1; r <= 5000; ++r) {
            OfficeHtml += "\t<tr>\n";
            for (int c = 1; c <= 20; ++c)
                OfficeHtml += "\t\t<td align=\"left\">" + QByteArray::fromStdString(t.Cells(c, r)) +
                              "</td>\n";
            OfficeHtml += "\t</tr>\n";
        }
        OfficeHtml += "</table>\n</body></html>\n";
        QByteArray names;
        for (int c = 1; c <= 20; ++c)
            names += QByteArray::fromStdString(t.Cells(c, 0)) + (c < 20 ? "\t" : "\r\n");
        ImportPath = Dir.filePath("range.TXT").toStdString();
        QFile f(QString::fromStdString(ImportPath));
        if (f.open(QIODevice::WriteOnly))
            f.write(names + Text);
    }
};

TClipFixture& Fixture() {
    static TClipFixture fixture;
    return fixture;
}

void Offer(const QByteArray& text, const QByteArray& html = QByteArray()) {
    auto* data = new QMimeData;
    if (!text.isNull())
        data->setData(QStringLiteral("text/plain"), text);
    if (!html.isNull())
        data->setData(QStringLiteral("text/html"), html);
    QGuiApplication::clipboard()->setMimeData(data);
}

// One Ctrl+V at the first cell, as one undo step; it must fill the table.
void PasteAtFirstCell(benchmark::State& state, TDocument& doc, TUndoHistory& history) {
    TUndoStep step(history, "Paste");
    const TClipboardFlavours clip = ReadClipboardFlavours();
    TPasteSource source = clip.Source();
    const TPasteResult result = source.PasteAt(doc.Table, 1, 1);
    if (result.LeftOut != 0 || result.Filled != doc.Table.DataRange())
        state.SkipWithError("not the whole table");
    benchmark::DoNotOptimize(doc.Table.Cells(20, 5000).data());
}

// Ctrl+V at the first cell, one step of the undo history.
void PasteLoop(benchmark::State& state, const QByteArray& text, const QByteArray& html) {
    TDocument doc = Fixture().Doc;
    TUndoHistory history(doc);
    Offer(text, html);
    for (auto _ : state) {
        PasteAtFirstCell(state, doc, history);
    }
}

long long PeakRssKb() {
    long long kb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %lld", &kb) == 1)
                break;
        std::fclose(f);
    }
    return kb;
}

} // namespace

void BM_PasteRange(benchmark::State& state) {
    PasteLoop(state, Fixture().Text, QByteArray());
}
// Importing the same cells from a tab-separated file.
void BM_PasteRange_Baseline(benchmark::State& state) {
    RunImportLoop(state, Fixture().ImportPath, 3);
}
void BM_PasteRange199(benchmark::State& state) {
    PasteLoop(state, Fixture().Text199, QByteArray());
}
// Two texts that differ in every cell pasted in turn, as a user pastes one
// table over another: every paste changes every cell and keeps an undo
// step of them (the loop above pastes the same text again from its second
// round on, which changes nothing).
void BM_PasteRange199Changed(benchmark::State& state) {
    TDocument doc = Fixture().Doc;
    TUndoHistory history(doc);
    const QByteArray texts[] = {Fixture().Text199, Fixture().Text199.toUpper()};
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Offer(texts[turn]);
        turn = 1 - turn;
        state.ResumeTiming();
        PasteAtFirstCell(state, doc, history);
    }
}
// Both flavours of an office suite: the HTML read beside the text.
void BM_PasteOfficeRange(benchmark::State& state) {
    PasteLoop(state, Fixture().Text, Fixture().OfficeHtml);
}

// Ctrl+C of the whole table: the text made, the clipboard's object built.
void BM_CopyRange(benchmark::State& state) {
    TClipFixture& fx = Fixture();
    const TCellRange all = fx.Doc.Table.DataRange();
    for (auto _ : state) {
        TRangeMimeData data(QByteArray::fromStdString(RangeToText(fx.Doc.Table, all)));
        benchmark::DoNotOptimize(data.Text().constData());
    }
}
void BM_CopyRange_Baseline(benchmark::State& state) {
    RunImportLoop(state, Fixture().ImportPath, 3);
}
// ... and its HTML, made when a program asks for it.
void BM_CopyRangeHtmlAsked(benchmark::State& state) {
    TClipFixture& fx = Fixture();
    const std::string text = RangeToText(fx.Doc.Table, fx.Doc.Table.DataRange());
    for (auto _ : state) {
        const std::string html = TabTextToHtml(text);
        benchmark::DoNotOptimize(html.data());
    }
}

// Floods: a 4 MiB HTML table of 20000 x 20 (a browser's copy of a long
// page); 150 MiB of one line for Paste Cell; 200 MiB of tab-separated
// rows for Ctrl+V. Each run once; the peak memory of the process so far
// is reported beside it (run one at a time with --benchmark_filter).
void BM_FloodHtml20000(benchmark::State& state) {
    QByteArray html = "<table>";
    for (int r = 0; r < 20000; ++r) {
        html += "<tr>";
        for (int c = 0; c < 20; ++c)
            html += "<td>r" + QByteArray::number(r) + "c" + QByteArray::number(c) + "</td>";
        html += "</tr>\n";
    }
    html += "</table>";
    TDocument doc = Fixture().Doc;
    TUndoHistory history(doc);
    Offer(QByteArray(), html);
    for (auto _ : state) {
        TUndoStep step(history, "Paste");
        const TClipboardFlavours clip = ReadClipboardFlavours();
        TPasteSource source = clip.Source();
        benchmark::DoNotOptimize(source.PasteAt(doc.Table, 1, 1).LeftOut);
    }
    state.counters["MiB"] = static_cast<double>(html.size()) / (1 << 20);
    state.counters["peakRSS_MB"] = static_cast<double>(PeakRssKb()) / 1024;
}

void BM_FloodPasteCell150MiB(benchmark::State& state) {
    TDocument doc = Fixture().Doc;
    TUndoHistory history(doc);
    Offer(QByteArray(150 << 20, 'x'));
    for (auto _ : state) {
        TUndoStep step(history, "Paste Cell");
        const TClipboardFlavours clip = ReadClipboardFlavours(false);
        doc.Table.SetCell(
            1, 1,
            Utf8ToCp1252(std::string_view(clip.Text->constData(),
                                          static_cast<std::size_t>(clip.Text->size())),
                         kPastedCellLimit));
    }
    state.counters["peakRSS_MB"] = static_cast<double>(PeakRssKb()) / 1024;
}

void BM_FloodPasteRange200MiB(benchmark::State& state) {
    QByteArray text;
    const QByteArray row = "abc\tdef\tghi\tjkl\n";
    text.reserve(200 << 20);
    while (text.size() < (200 << 20))
        text += row;
    TDocument doc = Fixture().Doc;
    TUndoHistory history(doc);
    Offer(text);
    text.clear();
    for (auto _ : state) {
        TUndoStep step(history, "Paste");
        const TClipboardFlavours clip = ReadClipboardFlavours();
        TPasteSource source = clip.Source();
        benchmark::DoNotOptimize(source.PasteAt(doc.Table, 1, 1).LeftOut);
    }
    state.counters["peakRSS_MB"] = static_cast<double>(PeakRssKb()) / 1024;
}

BENCHMARK(BM_PasteRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteRange_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteRange199)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteRange199Changed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteOfficeRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyRange_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyRangeHtmlAsked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloodHtml20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FloodPasteCell150MiB)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FloodPasteRange200MiB)->Unit(benchmark::kMillisecond)->Iterations(1);
