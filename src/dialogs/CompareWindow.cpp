/*
 * Shows the differences between two tables as a list under a one-line summary. Compare gets the
 * changes from DiffTables, turns them into rows of four strings and hands these to TChangeModel,
 * which the table view reads. The rows hold their own text, so neither table is needed once
 * Compare returns. Each further call replaces the whole list.
 */
#include "dialogs/CompareWindow.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <array>
#include <vector>

#include "dialogs/DialogMetrics.h"
#include "document/TableDiff.h"
#include "files/AnsiText.h"

namespace {
// This window's figures are for 120 pixels per inch, so they must go through DialogScaled or
// DialogFont with this value.
constexpr int kDesignPpi = 120;

// Puts a whole record on one line for the rows of added and removed records. Column 0 is left out,
// as the fields start at column 1.
QString RecordCells(const TCellTable& t, int r) {
    QStringList cells;
    for (int c = 1; c < t.ColCount(); ++c)
        cells << FromAnsi(t.Cells(c, r));
    return cells.join(QStringLiteral(" | "));
}

// "7" where both tables call it so, else "7 / 8", "12 / -", "- / 11".
QString Numbers(int a, int b) {
    // Zero means the table has no such record. The test for a keeps two zeros from being shown as
    // a plain "0"; they would give "- / -".
    if (a && a == b)
        return QString::number(a);
    const QString none = QStringLiteral("-");
    return (a ? QString::number(a) : none) + QStringLiteral(" / ") +
           (b ? QString::number(b) : none);
}
// A table's name, with the column that shows it unless the name says so.
QString Side(const QString& name, const char* column) {
    const QString said = QLatin1String(column);
    // The case is ignored, so a table called "This table" does not become "This table (this
    // table)".
    return name.compare(said, Qt::CaseInsensitive) == 0 ? name
                                                        : name + QStringLiteral(" (") + said + u')';
}
} // namespace

// A read-only, flat model of finished strings: record, field, our value, their value. All
// formatting is done beforehand in Compare, so data only looks up.
class TChangeModel : public QAbstractTableModel {
public:
    using TRow = std::array<QString, 4>;
    explicit TChangeModel(QObject* parent) : QAbstractTableModel(parent) {}

    void SetRows(std::vector<TRow> rows) {
        // The reset makes attached views drop their old indexes and selection; the rows must not
        // change outside this pair of calls.
        beginResetModel();
        Rows_ = std::move(rows);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // A valid parent means a cell, and cells have no children here.
        return parent.isValid() ? 0 : static_cast<int>(Rows_.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : 4;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // The tooltip repeats the cell's text, which lets the user read values too long for their
        // column.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return QVariant();
        return Rows_[static_cast<std::size_t>(index.row())]
                    [static_cast<std::size_t>(index.column())];
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QVariant();
        static const char* const kNames[] = {"Record", "Field", "This table", "The other"};
        return section >= 0 && section < 4 ? QString::fromLatin1(kNames[section]) : QVariant();
    }

private:
    std::vector<TRow> Rows_;
};

TCompareWindow::TCompareWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("CompareWindow"));
    setFont(DialogFont(13, kDesignPpi));
    auto* layout = new QVBoxLayout(this);

    Summary = new QLabel(this);
    Summary->setObjectName(QStringLiteral("Summary"));
    Summary->setWordWrap(true);
    layout->addWidget(Summary);

    // Created before the view that uses it, and owned by the window like the other children.
    Model_ = new TChangeModel(this);
    Changes = new QTableView(this);
    Changes->setObjectName(QStringLiteral("Changes"));
    Changes->setAccessibleName(QStringLiteral("Changes"));
    Changes->setModel(Model_);
    Changes->verticalHeader()->hide();
    Changes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Changes->setSelectionBehavior(QAbstractItemView::SelectRows);
    Changes->setSelectionMode(QAbstractItemView::SingleSelection);
    Changes->setTabKeyNavigation(false); // Tab goes on to Close
    Changes->setWordWrap(false);
    Changes->horizontalHeader()->setStretchLastSection(true);
    // A long list is measured by its first rows only.
    Changes->horizontalHeader()->setResizeContentsPrecision(200);
    Summary->setBuddy(Changes);
    layout->addWidget(Changes, 1);

    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(CloseButton);
    layout->addLayout(row);

    resize(DialogScaled(640, kDesignPpi), DialogScaled(400, kDesignPpi));
}

// Counts listed rows, not changed records: a record with three changed cells counts as three. It
// is 0 before the first Compare.
int TCompareWindow::ChangeCount() const {
    return Model_->rowCount();
}

void TCompareWindow::Compare(const TCellTable& ours, const QString& oursName,
                             const TCellTable& theirs, const QString& theirsName) {
    setWindowTitle(QStringLiteral("Compare with ") + theirsName);
    const TTableDiff diff = DiffTables(ours, theirs);
    std::vector<TChangeModel::TRow> rows;
    const QString none = QStringLiteral("(none)");
    const QString fields = QStringLiteral("fields");
    for (const TTableChange& c : diff.Changes) {
        switch (c.Kind) {
        case TChangeKind::FieldRenamed:
            // The field goes by its number here, since its name is the very thing that changed.
            rows.push_back({fields, QStringLiteral("%1 (name)").arg(c.FieldA), FromAnsi(c.Old),
                            FromAnsi(c.New)});
            break;
        case TChangeKind::FieldMoved:
            // Here Old is the field's name, and the two values are its column numbers in each
            // table.
            rows.push_back({fields, FromAnsi(c.Old) + QStringLiteral(" (place)"),
                            QString::number(c.FieldA), QString::number(c.FieldB)});
            break;
        case TChangeKind::FieldWidth:
            // Row 0 holds the field names, so this looks up the name of the field whose width
            // differs.
            rows.push_back({fields, FromAnsi(ours.Cells(c.FieldA, 0)) + QStringLiteral(" (width)"),
                            FromAnsi(c.Old), FromAnsi(c.New)});
            break;
        case TChangeKind::FieldRemoved:
            rows.push_back({fields, FromAnsi(c.Old), FromAnsi(c.Old), none});
            break;
        case TChangeKind::FieldAdded:
            rows.push_back({fields, FromAnsi(c.New), none, FromAnsi(c.New)});
            break;
        case TChangeKind::RecordRemoved:
            // The zero stands for the missing side: record 12 removed reads "12 / -".
            rows.push_back({Numbers(c.RecordA, 0), QStringLiteral("(whole record)"),
                            RecordCells(ours, c.RecordA), none});
            break;
        case TChangeKind::RecordAdded:
            rows.push_back({Numbers(0, c.RecordB), QStringLiteral("(whole record)"), none,
                            RecordCells(theirs, c.RecordB)});
            break;
        case TChangeKind::RecordChanged:
            // One change can give several rows, all with the same record numbers.
            for (const TCellChange& cell : c.Cells)
                rows.push_back({Numbers(c.RecordA, c.RecordB), FromAnsi(cell.Field),
                                FromAnsi(cell.Old), FromAnsi(cell.New)});
            break;
        }
    }
    // Must be taken before the rows are moved into the model.
    const int count = static_cast<int>(rows.size());
    const QString from = Side(oursName, "this table"), to = Side(theirsName, "the other");
    Model_->SetRows(std::move(rows));
    Summary->setText(
        count == 0   ? QStringLiteral("%1 and %2 hold the same table.").arg(oursName, theirsName)
        : count == 1 ? QStringLiteral("1 change from %1 to %2:").arg(from, to)
                     : QStringLiteral("%1 changes from %2 to %3:").arg(count).arg(from, to));
    // Lets a screen reader speak the summary when the focus lands on the list.
    Changes->setAccessibleDescription(Summary->text());
    Changes->resizeColumnsToContents();
    // With no rows there is no cell to make current.
    if (count > 0)
        Changes->setCurrentIndex(Model_->index(0, 0));
    Changes->setFocus();
}
