#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMainWindow>
#include <QShortcut>
#include <QStatusBar>
#include <QTableView>
#include <vector>

// The floor for the editor's commands in the real window: a bare main window
// with a table view over a plain table of texts and a status bar, doing the
// least Qt's own way: Ctrl+V reads the clipboard's text and splits it into
// the cells, Ctrl+C puts the whole table's text on the clipboard, Insert
// adds a row at the end; the status bar shows the count at once.
//   velmo_bare_commands [ROWS COLS LENGTH]
namespace {
class TTable : public QAbstractTableModel {
public:
    TTable(int rows, int cols, int length) : Cols_(cols) {
        Cells_.assign(static_cast<std::size_t>(rows) * cols, QString(length, QLatin1Char('x')));
    }
    int rowCount(const QModelIndex& = QModelIndex()) const override {
        return static_cast<int>(Cells_.size()) / Cols_;
    }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return Cols_; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole)
            return QVariant();
        return Cells_[static_cast<std::size_t>(index.row()) * Cols_ + index.column()];
    }
    void Paste(const QString& text) {
        std::size_t at = 0;
        for (const QStringView line : QStringView(text).split(QLatin1Char('\n')))
            for (const QStringView cell : line.split(QLatin1Char('\t')))
                if (at < Cells_.size())
                    Cells_[at++] = cell.toString();
        emit dataChanged(index(0, 0), index(rowCount() - 1, Cols_ - 1));
    }
    QString Text() const {
        QString text;
        for (std::size_t i = 0; i < Cells_.size(); ++i) {
            text += Cells_[i];
            text += (i + 1) % Cols_ ? QLatin1Char('\t') : QLatin1Char('\n');
        }
        return text;
    }
    void AppendRow() {
        beginInsertRows(QModelIndex(), rowCount(), rowCount());
        Cells_.resize(Cells_.size() + Cols_);
        endInsertRows();
    }

private:
    int Cols_;
    std::vector<QString> Cells_;
};
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rows = argc > 3 ? atoi(argv[1]) : 5000, cols = argc > 3 ? atoi(argv[2]) : 20,
              length = argc > 3 ? atoi(argv[3]) : 20;
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare commands"));
    TTable table(rows, cols, length);
    auto* view = new QTableView(&window);
    view->setModel(&table);
    window.setCentralWidget(view);
    auto* status = new QLabel(&window);
    window.statusBar()->addWidget(status);
    auto showCount = [&] { status->setText(QStringLiteral("Row 1 of %1").arg(table.rowCount())); };
    showCount();
    QObject::connect(new QShortcut(QKeySequence::Paste, &window), &QShortcut::activated,
                     [&] { table.Paste(QGuiApplication::clipboard()->text()); });
    QObject::connect(new QShortcut(QKeySequence::Copy, &window), &QShortcut::activated,
                     [&] { QGuiApplication::clipboard()->setText(table.Text()); });
    QObject::connect(new QShortcut(QKeySequence(Qt::Key_Insert), &window), &QShortcut::activated,
                     [&] {
                         table.AppendRow();
                         showCount();
                     });
    window.resize(562, 395);
    window.show();
    return app.exec();
}
