// Opening and saving a full table (5000 records by 20 fields), beside
// reading or writing the same number of bytes raw.

#include <QFile>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "BenchSupport.h"
#include "document/Document.h"
#include "files/AnsiText.h"
#include "files/AtomicFile.h"
#include "pdb/DatabaseFile.h"
#include "pdb/DatabaseLayout.h"
#include "pdb/FileStamp.h"
#include "recovery/RecoveryStore.h"

namespace {

// A folder for the benchmark files, removed at exit.
struct TBenchFolder {
    // The random suffix keeps two runs at the same time out of each other's files. Being a member
    // initializer, the path is set before the constructor body creates the folder.
    std::filesystem::path Path = std::filesystem::temp_directory_path() /
                                 ("velmo-bench-" + std::to_string(std::random_device()()));
    TBenchFolder() { std::filesystem::create_directories(Path); }
    ~TBenchFolder() {
        // With an error code passed in, remove_all reports a failure there instead of throwing,
        // and an exception leaving a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(Path, ec);
    }
} Folder;

const std::filesystem::path& BenchFolder() {
    return Folder.Path;
}

// A table of 5000 records by 20 fields, every cell cellLen characters.
TDocument FullTable(int cellLen) {
    TDocument doc;
    TCellTable& t = doc.Table;
    // One column more than the fields, for the record numbers in column 0, and one row more than
    // the records, for the field names in row 0.
    t.SetColCount(21);
    t.SetRowCount(5001);
    t.SetColWidth(0, 34);
    // Seeding with the length makes the table repeatable: each call with the same cellLen gives
    // the same cells, so Save writes the same table that FullTableFile puts on disk.
    std::mt19937 rng(cellLen);
    for (int c = 1; c <= 20; ++c) {
        t.SetColWidth(c, 60);
        t.SetCell(c, 0, "Field " + std::to_string(c));
    }
    for (int r = 1; r <= 5000; ++r) {
        t.SetCell(0, r, RecordNumberText(r));
        for (int c = 1; c <= 20; ++c) {
            std::string s(cellLen, ' ');
            for (char& ch : s)
                ch = static_cast<char>('a' + rng() % 26);
            t.SetCell(c, r, std::move(s));
        }
    }
    doc.SetDatabaseName("Bench");
    return doc;
}

// The file of a full table, written once.
const std::string& FullTableFile(int cellLen) {
    // There is room for two lengths: 20 takes slot 0 and any other length slot 1. A third length
    // would be handed the file of the second, so it needs a slot of its own. A path that is not
    // empty marks the file as already made.
    static std::string paths[2];
    std::string& path = paths[cellLen == 20 ? 0 : 1];
    if (path.empty()) {
        path = (BenchFolder() / ("open" + std::to_string(cellLen) + ".pdb")).string();
        TDocument doc = FullTable(cellLen);
        TQuietPort port;
        SaveDatabase(doc, port, path);
    }
    return path;
}

// Bytes the allocator counts as in use. Without glibc it is 0 both times, so table_MB then shows
// 0.
std::size_t HeapInUse() {
#if defined(__GLIBC__)
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

// Opens the file once untimed to take the memory counters, then over and over in the timed loop.
// Both parts share one port, so a message box in either one fails the benchmark.
void Open(benchmark::State& state, int cellLen) {
    const std::string& path = FullTableFile(cellLen);
    const auto fileSize = std::filesystem::file_size(path);
    TQuietPort port;
    TNoWindowHooks hooks;
    {
        // What the table costs in memory, opened into a fresh document.
        const std::size_t before = HeapInUse();
        // Allocated after the first reading, so the document object itself is counted with its
        // table. It is freed at the end of the block, before the timed loop.
        auto doc = std::make_unique<TDocument>();
        OpenDatabase(*doc, port, hooks, path);
        const std::size_t after = HeapInUse();
        state.counters["table_MB"] = double(after - before) / 1e6;
        state.counters["file_MB"] = double(fileSize) / 1e6;
    }
    // One document serves all the passes: from the second on, the file is opened into a document
    // that already holds the table.
    TDocument doc;
    for (auto _ : state) {
        OpenDatabase(doc, port, hooks, path);
        benchmark::DoNotOptimize(doc.Table.Cells(20, 5000).data());
    }
    if (port.Boxes != 0 || doc.Table.RowCount() != 5001)
        state.SkipWithError("the file did not open");
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(fileSize));
}

void OpenBaseline(benchmark::State& state, int cellLen) {
    const std::string& path = FullTableFile(cellLen);
    const auto fileSize = static_cast<qint64>(std::filesystem::file_size(path));
    for (auto _ : state) {
        // Opening the file and allocating the buffer are part of each timed pass. Unbuffered keeps
        // Qt's own buffer out of the way, and new char[] leaves the memory unfilled, so no time
        // goes into clearing it.
        QFile file(PathToQString(path));
        file.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        std::unique_ptr<char[]> buffer(new char[fileSize]);
        qint64 got = file.read(buffer.get(), fileSize);
        benchmark::DoNotOptimize(buffer.get());
        // A failed open ends up here too, since read then returns -1.
        if (got != fileSize)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * fileSize);
}

void Save(benchmark::State& state, int cellLen) {
    TDocument doc = FullTable(cellLen);
    doc.SetFileName((BenchFolder() / ("save" + std::to_string(cellLen) + ".pdb")).string());
    TQuietPort port;
    for (auto _ : state) {
        // Marked again before each save, so that every pass starts from a document with unsaved
        // changes.
        doc.SetModified(true);
        if (!SaveDatabase(doc, port, ""))
            state.SkipWithError("save failed");
    }
    // The size is read after the loop, when the file has been written.
    state.SetBytesProcessed(std::int64_t(state.iterations()) *
                            std::int64_t(std::filesystem::file_size(doc.FileName())));
}

void SaveBaseline(benchmark::State& state, int cellLen) {
    // FullTableFile writes its file here if no benchmark has needed it yet, which stays outside
    // the timed loop.
    const auto size = static_cast<qint64>(std::filesystem::file_size(FullTableFile(cellLen)));
    const std::string bytes(static_cast<std::size_t>(size), 'x');
    const QString path =
        PathToQString((BenchFolder() / ("raw" + std::to_string(cellLen) + ".pdb")).string());
    for (auto _ : state) {
        // The file is closed by its destructor within the pass. No sync is asked for, so the
        // NoSync saves are the closer comparison.
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        if (file.write(bytes.data(), size) != size)
            state.SkipWithError("short write");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * size);
}

void BM_Open20(benchmark::State& s) {
    Open(s, 20);
}
void BM_Open20_Baseline(benchmark::State& s) {
    OpenBaseline(s, 20);
}
void BM_Open199(benchmark::State& s) {
    Open(s, 199);
}
void BM_Open199_Baseline(benchmark::State& s) {
    OpenBaseline(s, 199);
}
void BM_Save20(benchmark::State& s) {
    Save(s, 20);
}
// The same saves without waiting for the disk: what the sync costs.
void BM_Save20_NoSync(benchmark::State& s) {
    // The switch is static and so holds for the whole process. It must be turned on again
    // afterwards, or the saves that run later, such as BM_Save199, would be timed without the sync
    // as well.
    TAtomicFile::SetSyncForTesting(false);
    Save(s, 20);
    TAtomicFile::SetSyncForTesting(true);
}
void BM_Save20_Baseline(benchmark::State& s) {
    SaveBaseline(s, 20);
}
void BM_Save199(benchmark::State& s) {
    Save(s, 199);
}
void BM_Save199_NoSync(benchmark::State& s) {
    TAtomicFile::SetSyncForTesting(false);
    Save(s, 199);
    TAtomicFile::SetSyncForTesting(true);
}
void BM_Save199_Baseline(benchmark::State& s) {
    SaveBaseline(s, 199);
}

// The recovery copy. What the editor does on its own thread, twice a second
// at most while the table has unsaved changes: build the copy and compare
// it with the one written last; beside it the bare database writer into
// bytes. The write itself, on the store's worker, beside Save.
void BM_RecoveryCopyBuild20(benchmark::State& state) {
    const TDocument doc = FullTable(20);
    // Built with a fixed time while the loop uses the current one: the comparison must pass over
    // the time stamp for the copies to count as the same.
    const std::string last = BuildRecoveryCopy(doc, TDateTime{1});
    for (auto _ : state) {
        const std::string copy = BuildRecoveryCopy(doc, NowLocal());
        if (!SameRecoveryContents(copy, last))
            state.SkipWithError("the copies differ");
    }
}
void BM_RecoveryCopyBuild20_Baseline(benchmark::State& state) {
    const TDocument doc = FullTable(20);
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildDatabaseFile(doc.Table, doc.DatabaseName(), 0).size());
}
void BM_RecoveryCopyWrite20(benchmark::State& state) {
    const TDocument doc = FullTable(20);
    // Built once before the loop, so that only the writing is timed.
    const std::string copy = BuildRecoveryCopy(doc, NowLocal());
    TRecoveryStore store((BenchFolder() / "recovery").string());
    for (auto _ : state) {
        store.Write(copy);
        // Flush belongs to the timed pass: the write is done on the worker, and its outcome is
        // known only here.
        if (!store.Flush())
            state.SkipWithError("write failed");
    }
    store.Remove();
}
// What remembering the file costs at each open and save: reading it back
// and hashing it, beside the bare read.
void BM_FileStamp20(benchmark::State& state) {
    const std::string& path = FullTableFile(20);
    for (auto _ : state)
        benchmark::DoNotOptimize(StampOfFile(path).Hash);
}

// The benchmark functions have internal linkage, so they are registered in this file; main then
// runs those the command line selects.
BENCHMARK(BM_RecoveryCopyBuild20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecoveryCopyBuild20_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecoveryCopyWrite20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileStamp20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open20_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open199)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open199_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save20_NoSync)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save20_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save199)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save199_NoSync)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save199_Baseline)->Unit(benchmark::kMillisecond);

} // namespace
