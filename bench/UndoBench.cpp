/*
 * Times undo and redo of a sort and of a column deletion on a table of 5000 records, with the sort
 * and the deletion themselves as baselines. Each benchmark builds its own TUndoBench, brings its
 * history to the point where the timed action is possible, and then lets Alternate run that action
 * timed and its opposite untimed.
 */
#include <benchmark/benchmark.h>
#include <random>

#include "BenchSupport.h"
#include "app/TableGrid.h"
#include "document/Sort.h"
#include "document/TableOps.h"
#include "document/UndoHistory.h"

namespace {

// 5000 records of 20 fields of 20 characters, shown in the grid's model so
// that its notifications are part of every figure.
struct TUndoBench {
    // Must stay the first member: Model and History are built from it.
    TDocument Doc;
    TGridModel Model{Doc.Table};
    TUndoHistory History{Doc};
    TQuietPort Port{TMsgResult::Yes};

    TUndoBench() {
        std::mt19937 rng(9);
        TCellTable t;
        FillBenchTable(t, 20, 5000, [&](int, int) { return RandomLetters(rng, 20); });
        t.SetCurrent(3, 1);
        // Moved into the existing table, because Model is already bound to Doc.Table.
        Doc.Table = std::move(t);
    }

    void Sort() {
        // The step has to be open while the change is made; it ends with the function, so a
        // baseline times the recording too.
        TUndoStep step(History, "Sort normal", false);
        History.RecordReorder([this] { return SortByColumn(Doc, Port, +1, '.'); });
    }
    void DeleteCurrentColumn() {
        TUndoStep step(History, "Delete Column");
        DeleteColumn(Doc, Port);
    }
};

// Runs f timed, then g untimed, over and over.
template <class F, class G> void Alternate(benchmark::State& state, F f, G g) {
    // g must reverse f exactly, so that each timed f starts from the same state; the caller makes
    // sure that the first f can run.
    for (auto _ : state) {
        f();
        state.PauseTiming();
        g();
        state.ResumeTiming();
    }
}

} // namespace

void BM_UndoSort(benchmark::State& state) {
    TUndoBench b;
    // Without this sort there would be nothing to undo on the first pass.
    b.Sort();
    Alternate(
        state, [&] { b.History.Undo(); }, [&] { b.History.Redo(); });
}
void BM_RedoSort(benchmark::State& state) {
    TUndoBench b;
    b.Sort();
    // Leaves the sort undone, so that the first timed call has a step to redo.
    b.History.Undo();
    Alternate(
        state, [&] { b.History.Redo(); }, [&] { b.History.Undo(); });
}
// The sort itself, each time from the same order.
void BM_UndoSort_Baseline(benchmark::State& state) {
    TUndoBench b;
    Alternate(
        state, [&] { b.Sort(); }, [&] { b.History.Undo(); });
}

void BM_UndoDeleteColumn(benchmark::State& state) {
    TUndoBench b;
    b.DeleteCurrentColumn();
    Alternate(
        state, [&] { b.History.Undo(); }, [&] { b.History.Redo(); });
}
void BM_RedoDeleteColumn(benchmark::State& state) {
    TUndoBench b;
    b.DeleteCurrentColumn();
    b.History.Undo();
    Alternate(
        state, [&] { b.History.Redo(); }, [&] { b.History.Undo(); });
}
// The deletion itself.
void BM_UndoDeleteColumn_Baseline(benchmark::State& state) {
    TUndoBench b;
    Alternate(
        state, [&] { b.DeleteCurrentColumn(); }, [&] { b.History.Undo(); });
}

BENCHMARK(BM_UndoSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedoSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoSort_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoDeleteColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedoDeleteColumn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoDeleteColumn_Baseline)->Unit(benchmark::kMillisecond);
