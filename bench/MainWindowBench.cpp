#include <QAbstractTableModel>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTableView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

#include "BenchSupport.h"
#include "app/MainWindow.h"
#include "app/TableGrid.h"
#include "files/AnsiText.h"
#include "palm/RegistryFile.h"
#include "pdb/DatabaseFile.h"
#include "settings/Profile.h"

namespace {

// A folder with a database of 5000 records by 20 fields, made once.
struct TBenchFiles {
    QTemporaryDir Dir;
    std::string Database;

    TBenchFiles() {
        std::mt19937 rng(7);
        TDocument doc;
        FillBenchTable(doc.Table, 20, 5000,
                       [&](int, int) { return "cell " + std::to_string(rng() % 100000); });
        doc.SetDatabaseName("Bench");
        Database = QStringToPath(Dir.filePath(QStringLiteral("Bench.pdb")));
        TQuietPort port;
        SaveDatabase(doc, port, Database);
    }
};

TBenchFiles& Files() {
    static TBenchFiles files;
    return files;
}

// The main window with the state it works with, which outlives it.
struct TBenchWindow {
    TBenchWindow(TDocument& doc, TUserPort& port)
        : State(doc, port, std::make_unique<TRegistryFile>(Files().Dir.filePath("none.reg")),
                MakeIniFileProfile(QStringToPath(Files().Dir.filePath("Velmo_PC.ini")))),
          Window(std::make_unique<TMainWindow>(State)) {}
    TMainWindow* operator->() { return Window.get(); }
    TAppState State;
    std::unique_ptr<TMainWindow> Window;
};

std::unique_ptr<TBenchWindow> MakeMainWindow(TDocument& doc, TUserPort& port) {
    return std::make_unique<TBenchWindow>(doc, port);
}

// A plain table view over the same table, for comparison.
class TPlainModel : public QAbstractTableModel {
public:
    explicit TPlainModel(const TCellTable& t) : T_(t) {}
    int rowCount(const QModelIndex& = QModelIndex()) const override { return T_.RowCount() - 1; }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return T_.ColCount() - 1; }
    QVariant data(const QModelIndex& i, int role) const override {
        return role == Qt::DisplayRole ? QVariant(FromAnsi(T_.Cells(i.column() + 1, i.row() + 1)))
                                       : QVariant();
    }

private:
    const TCellTable& T_;
};

void PageDown(QWidget* target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

} // namespace

// Start-up: the main window made, shown and painted once.
static void BM_StartUpToShown(benchmark::State& state) {
    TQuietPort port;
    for (auto _ : state) {
        TDocument doc;
        auto form = MakeMainWindow(doc, port);
        (*form)->show();
        (*form)->repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_StartUpToShown)->Unit(benchmark::kMillisecond);

// The same for an empty Qt main window of that size.
static void BM_StartUpToShown_Baseline(benchmark::State& state) {
    for (auto _ : state) {
        QMainWindow window;
        window.resize(562, 395);
        window.show();
        window.repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_StartUpToShown_Baseline)->Unit(benchmark::kMillisecond);

// A 5000 by 20 database opened as a recent file, until the window has
// painted it.
static void BM_OpenToShown(benchmark::State& state) {
    TQuietPort port;
    TDocument doc;
    auto form = MakeMainWindow(doc, port);
    (*form)->show();
    (*form)->AddRecentFile(Files().Database);
    for (auto _ : state) {
        (*form)->OpenRecentFile(0);
        (*form)->repaint();
        QApplication::processEvents();
    }
    if (doc.Table.RowCount() != 5001)
        state.SkipWithError("the table did not open");
}
BENCHMARK(BM_OpenToShown)->Unit(benchmark::kMillisecond);

// Reading the same file into a document alone.
static void BM_OpenToShown_Baseline(benchmark::State& state) {
    TQuietPort port;
    TNoWindowHooks hooks;
    TDocument doc;
    for (auto _ : state)
        OpenDatabase(doc, port, hooks, Files().Database);
}
BENCHMARK(BM_OpenToShown_Baseline)->Unit(benchmark::kMillisecond);

// Paging through the open 5000 by 20 table: one Page Down and its repaint.
static void BM_PageDown(benchmark::State& state) {
    TQuietPort port;
    TDocument doc;
    auto form = MakeMainWindow(doc, port);
    (*form)->show();
    (*form)->AddRecentFile(Files().Database);
    (*form)->OpenRecentFile(0);
    auto* grid = (*form)->findChild<TTableGrid*>(QStringLiteral("StringGrid"));
    for (auto _ : state) {
        if (doc.Table.Row() >= 4990)
            grid->setCurrentIndex(grid->model()->index(0, 0));
        PageDown(grid);
        grid->viewport()->repaint();
        grid->verticalHeader()->viewport()->repaint();
    }
}
BENCHMARK(BM_PageDown)->Unit(benchmark::kMicrosecond);

// The same on a plain table view of the same size and table.
static void BM_PageDown_Baseline(benchmark::State& state) {
    TQuietPort port;
    TNoWindowHooks hooks;
    TDocument doc;
    OpenDatabase(doc, port, hooks, Files().Database);
    TPlainModel model(doc.Table);
    QTableView view;
    view.setModel(&model);
    view.resize(562, 395);
    view.verticalHeader()->setDefaultSectionSize(20);
    view.show();
    for (auto _ : state) {
        if (view.currentIndex().row() >= 4990)
            view.setCurrentIndex(model.index(0, 0));
        PageDown(&view);
        view.viewport()->repaint();
        view.verticalHeader()->viewport()->repaint();
    }
}
BENCHMARK(BM_PageDown_Baseline)->Unit(benchmark::kMicrosecond);
