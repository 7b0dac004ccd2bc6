/*
 * Times row, column, sort, search and replace operations on a generated table of about 5000
 * records by 20 fields, each next to a baseline that does comparable plain work with the standard
 * library. MakeDoc builds the table from a fixed seed, so an operation and its baseline start from
 * equal data. Where an operation changes the table, the table is put back for the next pass with
 * the clock paused, so that only the operation is measured. The row and column benchmarks share
 * one baseline, a copy of every cell, while sort, search and replace have their own.
 */
#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "document/Replace.h"
#include "document/Search.h"
#include "document/Sort.h"
#include "document/TableOps.h"
#include "document/UndoHistory.h"

namespace {

// Gives 4 to 13 letters: rng() % 10 adds 0 to 9 to the base of 4.
std::string Word(std::mt19937& rng) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyABCDEFGHIJKLMNOPQRSTUVWXY";
    std::string w(4 + rng() % 10, ' ');
    // sizeof counts the closing null as well, so 51 - 1 leaves the indexes 0 to 49 for the 50
    // letters.
    for (char& ch : w)
        ch = letters[rng() % (sizeof letters - 1)];
    return w;
}

std::string Number(std::mt19937& rng) {
    // The cast to int comes before the subtraction because the generator's values are unsigned: a
    // draw of 5 gives -99995, where unsigned arithmetic would wrap to a huge number. The whole
    // part runs from -100000 to 99999, and the fraction is not padded, so 7 becomes ".7".
    return std::to_string(static_cast<int>(rng() % 200000) - 100000) + "." +
           std::to_string(rng() % 100);
}

enum class TKeys { Words, Numbers, Mixed };

// records x fields of short texts (no 'z' anywhere); column 1 holds the keys.
TDocument MakeDoc(int records, int fields, TKeys keys = TKeys::Words) {
    // The generator is local and its seed fixed, so equal arguments give an equal table at every
    // call.
    std::mt19937 rng(42);
    TDocument doc;
    TCellTable& t = doc.Table;
    FillBenchTable(t, fields, records, [&](int, int) { return Word(rng); });
    for (int r = 1; r <= records; ++r) {
        // The coin is tossed for Mixed only, since && stops before rng() otherwise; about half of
        // the mixed keys become numbers.
        bool number = keys == TKeys::Numbers || (keys == TKeys::Mixed && rng() % 2);
        t.SetCell(1, r, number ? Number(rng) : Word(rng));
    }
    t.SetCol(1);
    t.SetRow(1);
    return doc;
}

// One copy of every cell of the table, into storage of the same shape.
void CopyEveryCell(benchmark::State& state, int records, int fields) {
    TDocument doc = MakeDoc(records, fields);
    const TCellTable& t = doc.Table;
    // Row 0 and column 0 are copied too. The strings live outside the timed loop, so from the
    // second pass on the assignments can reuse their storage.
    std::vector<std::vector<std::string>> copy(t.RowCount(),
                                               std::vector<std::string>(t.ColCount()));
    for (auto _ : state) {
        for (int r = 0; r < t.RowCount(); ++r)
            for (int c = 0; c < t.ColCount(); ++c)
                copy[r][c] = t.Cells(c, r);
        // Makes the compiler treat the copy as read, or it could drop the assignments as unused.
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

// Fills a record just inserted at row r; column 0 is skipped and left to WriteRecordNumbers.
void RefillRow(TCellTable& t, int r) {
    for (int c = 1; c < t.ColCount(); ++c)
        t.SetCell(c, r, "refilled");
    WriteRecordNumbers(t, 1);
}

void RefillColumn(TCellTable& t, int c) {
    t.SetCell(c, 0, "Refilled");
    for (int r = 1; r < t.RowCount(); ++r)
        t.SetCell(c, r, "refilled");
}

} // namespace

// Insert Row needs room for one more record: 4999 records grow to 5000.
void BM_InsertRow(benchmark::State& state) {
    TDocument doc = MakeDoc(4999, 20);
    TQuietPort port(TMsgResult::Yes);
    for (auto _ : state) {
        // InsertRow is given no row, so the table's current one is set again on each pass.
        doc.Table.SetRow(1);
        InsertRow(doc, port);
        state.PauseTiming();
        // Takes the new row out again, so that each pass grows from 4999 records and not from the
        // size the last one left.
        doc.Table.RemoveRowAt(1);
        WriteRecordNumbers(doc.Table, 1);
        state.ResumeTiming();
    }
}
void BM_InsertRow_Baseline(benchmark::State& state) {
    // The copy has the grown size, 5000 records, not the 4999 that the table starts with.
    CopyEveryCell(state, 5000, 20);
}

void BM_DeleteRow(benchmark::State& state) {
    TDocument doc = MakeDoc(5000, 20);
    TQuietPort port(TMsgResult::Yes);
    for (auto _ : state) {
        doc.Table.SetRow(1);
        DeleteRow(doc, port);
        state.PauseTiming();
        // Brings the table back to 5000 records. As the current row is set to 1 again, later
        // passes delete this "refilled" record and the others stay as made.
        doc.Table.InsertRowAt(1);
        RefillRow(doc.Table, 1);
        state.ResumeTiming();
    }
}
void BM_DeleteRow_Baseline(benchmark::State& state) {
    CopyEveryCell(state, 5000, 20);
}

// Insert Column needs room for one more field: 19 fields grow to 20.
void BM_InsertColumn(benchmark::State& state) {
    TDocument doc = MakeDoc(5000, 19);
    TQuietPort port(TMsgResult::Yes);
    for (auto _ : state) {
        doc.Table.SetCol(1);
        InsertColumn(doc, port);
        state.PauseTiming();
        // Back to 19 fields, so that the next pass again grows to 20.
        doc.Table.RemoveColumnAt(1);
        state.ResumeTiming();
    }
}
void BM_InsertColumn_Baseline(benchmark::State& state) {
    CopyEveryCell(state, 5000, 20);
}

void BM_DeleteColumn(benchmark::State& state) {
    TDocument doc = MakeDoc(5000, 20);
    TQuietPort port(TMsgResult::Yes);
    for (auto _ : state) {
        doc.Table.SetCol(1);
        DeleteColumn(doc, port);
        state.PauseTiming();
        doc.Table.InsertColumnAt(1, 60);
        // Gives the new column texts, so that later passes also delete cells with content.
        RefillColumn(doc.Table, 1);
        state.ResumeTiming();
    }
}
void BM_DeleteColumn_Baseline(benchmark::State& state) {
    CopyEveryCell(state, 5000, 20);
}

namespace {

void SortBench(benchmark::State& state, TKeys keys) {
    // Kept unsorted for the whole run and copied back after each sort; without that, every pass
    // but the first would sort a column already in order.
    const TDocument original = MakeDoc(5000, 20, keys);
    TDocument doc = original;
    TQuietPort port(TMsgResult::Yes);
    for (auto _ : state) {
        SortByColumn(doc, port, +1, '.');
        state.PauseTiming();
        doc.Table = original.Table;
        state.ResumeTiming();
    }
}

// A library sort of the keys alone, as numbers or as byte strings.
template <class T> void LibrarySortBench(benchmark::State& state, TKeys keys) {
    const TDocument doc = MakeDoc(5000, 20, keys);
    // The keys are taken out and, for long double, parsed before the loop, so the baseline times
    // bare values being compared and moved, with no records carried along.
    std::vector<T> values;
    for (int r = 1; r < doc.Table.RowCount(); ++r) {
        // The branch must be chosen at compile time: a std::string cannot be pushed into a vector
        // of long double.
        if constexpr (std::is_same_v<T, long double>) {
            long double v = 0;
            ReadSortNumber(doc.Table.Cells(1, r), '.', v);
            values.push_back(v);
        } else {
            values.push_back(doc.Table.Cells(1, r));
        }
    }
    std::vector<T> work;
    for (auto _ : state) {
        state.PauseTiming();
        // The sort works in place, so each pass needs the unsorted values again.
        work = values;
        state.ResumeTiming();
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
}

} // namespace

void BM_SortNumbers(benchmark::State& state) {
    SortBench(state, TKeys::Numbers);
}
void BM_SortNumbers_Baseline(benchmark::State& state) {
    LibrarySortBench<long double>(state, TKeys::Numbers);
}
void BM_SortTexts(benchmark::State& state) {
    SortBench(state, TKeys::Words);
}
void BM_SortTexts_Baseline(benchmark::State& state) {
    LibrarySortBench<std::string>(state, TKeys::Words);
}
// Mixed keys have no consistent order for a library sort; the baseline
// sorts the same keys as plain byte strings.
void BM_SortMixed(benchmark::State& state) {
    SortBench(state, TKeys::Mixed);
}
void BM_SortMixed_Baseline(benchmark::State& state) {
    LibrarySortBench<std::string>(state, TKeys::Mixed);
}

void BM_FindNoMatch(benchmark::State& state) {
    const TDocument doc = MakeDoc(5000, 20);
    for (auto _ : state) {
        // A new state on each pass, so that no search carries on from the one before.
        TSearchState st;
        bool found = FindNextCell(doc.Table, "zzq", 0, false, st);
        benchmark::DoNotOptimize(found);
    }
}
void BM_FindNoMatch_Baseline(benchmark::State& state) {
    const TDocument doc = MakeDoc(5000, 20);
    const TCellTable& t = doc.Table;
    // Word leaves out the capital Z as well, so this exact-case search also fails in every cell
    // and runs to the end of the table.
    const std::string needle = "ZZQ";
    for (auto _ : state) {
        bool found = false;
        for (int r = 1; r < t.RowCount() && !found; ++r)
            for (int c = 1; c < t.ColCount() && !found; ++c)
                found = t.Cells(c, r).find(needle) != std::string::npos;
        benchmark::DoNotOptimize(found);
    }
}

// Replace All as the editor runs it: a two-letter text in either case in
// 5000 x 20 cells (about one cell in six holds it), recorded for Undo.
void BM_ReplaceAll(benchmark::State& state) {
    const TDocument start = MakeDoc(5000, 20);
    const TReplaceRule rule{"ab", "xyz", 0, false, false};
    TDocument doc;
    // The history is bound to doc, so each pass assigns a new table into the same object instead
    // of making another document.
    TUndoHistory history(doc);
    for (auto _ : state) {
        state.PauseTiming(); // a fresh table, outside the measure
        doc = start;
        // The recorded steps describe the table just replaced, so they must go with it; this also
        // keeps the history from growing from pass to pass.
        history.Clear();
        state.ResumeTiming();
        TReplaceCount count;
        {
            // The inner braces end the step within the timed part, so closing it counts as well;
            // count stands outside them to outlive the step.
            TUndoStep step(history, "Replace All");
            count = ReplaceAll(doc.Table, rule);
        }
        benchmark::DoNotOptimize(count);
    }
}
// The same matches replaced by the library's find, in place, with no
// announcement and nothing kept.
void BM_ReplaceAll_Baseline(benchmark::State& state) {
    const TDocument start = MakeDoc(5000, 20);
    TDocument doc;
    for (auto _ : state) {
        state.PauseTiming();
        doc = start;
        state.ResumeTiming();
        int changed = 0;
        TCellTable& t = doc.Table;
        for (int r = 1; r < t.RowCount(); ++r)
            for (int c = 1; c < t.ColCount(); ++c) {
                std::string& cell = t.CellForRewrite(c, r);
                bool any = false;
                // A match starts with an a and ends with a b, so two cannot overlap, and "xyz"
                // holds neither letter; four searches thus find the same matches as one that
                // ignores case. In "abcAB" the first needle gives "xyzcAB" and goes on at 3, past
                // the new text, and the last gives "xyzcxyz".
                for (const char* needle : {"ab", "aB", "Ab", "AB"})
                    for (std::size_t at = 0; (at = cell.find(needle, at)) != std::string::npos;
                         at += 3) {
                        cell.replace(at, 2, "xyz");
                        any = true;
                    }
                // Adds 1 for a changed cell, however many matches it had.
                changed += any;
            }
        benchmark::DoNotOptimize(changed);
    }
}

// Benchmarks are reported in the order of registration, so each baseline stands right after its
// operation.
BENCHMARK(BM_InsertRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertRow_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeleteRow)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeleteRow_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertColumn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InsertColumn_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeleteColumn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeleteColumn_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortNumbers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortNumbers_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortTexts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortTexts_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortMixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortMixed_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindNoMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindNoMatch_Baseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceAll_Baseline)->Unit(benchmark::kMicrosecond);
