#include "app/TableGrid.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <climits>
#include <cmath>

#include "dbfile/AnsiText.h"
#include "dialogs/DialogMetrics.h"
#include "document/CellRange.h"
#include "document/TableLimits.h"
#include "widgets/Accessible.h"
#include "widgets/AnsiInput.h"
#include "widgets/Contrast.h"

// --- TGridModel ------------------------------------------------------------

TGridModel::TGridModel(TCellTable& table, QObject* parent)
    : QAbstractTableModel(parent), Table_(table) {
    Table_.AddObserver(this);
}

TGridModel::~TGridModel() {
    Table_.RemoveObserver(this);
}

int TGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(0, Table_.RowCount() - 1);
}

int TGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(0, Table_.ColCount() - 1);
}

QVariant TGridModel::data(const QModelIndex& index, int role) const {
    if (index.isValid() && role == Qt::AccessibleDescriptionRole)
        return CellPlace(index); // read with the cell's text
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return FromAnsi(Table_.Cells(index.column() + 1, index.row() + 1));
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || section < 0)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section + 1 < Table_.ColCount() ? FromAnsi(Table_.Cells(section + 1, 0))
                                               : QVariant();
    return section + 1 < Table_.RowCount() ? FromAnsi(Table_.Cells(0, section + 1)) : QVariant();
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool TGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const int c = index.column() + 1, r = index.row() + 1;
    std::string text = ToAnsi(value.toString());
    if (Table_.Cells(c, r) == text)
        return true;
    Table_.SetCell(c, r, std::move(text));
    if (OnCellEdited)
        OnCellEdited();
    return true;
}

void TGridModel::CellsChanged(const TCellRange& range) {
    if (range.Empty())
        return;
    if (range.Top <= 0 && range.Right >= 1)
        emit headerDataChanged(Qt::Horizontal, std::max(range.Left, 1) - 1, range.Right - 1);
    if (range.Left <= 0 && range.Bottom >= 1)
        emit headerDataChanged(Qt::Vertical, std::max(range.Top, 1) - 1, range.Bottom - 1);
    const int left = std::max(range.Left, 1), top = std::max(range.Top, 1);
    if (left <= range.Right && top <= range.Bottom)
        emit dataChanged(index(top - 1, left - 1), index(range.Bottom - 1, range.Right - 1),
                         {Qt::DisplayRole, Qt::EditRole});
}

void TGridModel::Begin(TPending kind, const std::function<bool()>& start) {
    // Counted before Qt hears of the change: its selection model moves the
    // current index off rows and columns about to go, and that move is not
    // the table's current cell.
    ++Changing_;
    if (!start()) {
        kind = TPending::Reset;
        beginResetModel();
    }
    Pending_.push_back(kind);
}

void TGridModel::End(Qt::Orientation orientation) {
    const TPending kind = Pending_.back();
    Pending_.pop_back();
    const bool rows = orientation == Qt::Vertical;
    switch (kind) {
    case TPending::Insert:
        rows ? endInsertRows() : endInsertColumns();
        break;
    case TPending::Remove:
        rows ? endRemoveRows() : endRemoveColumns();
        break;
    case TPending::Move:
        rows ? endMoveRows() : endMoveColumns();
        break;
    case TPending::Reset:
        endResetModel();
        break;
    }
    --Changing_;
    emit ShapeChanged();
}

// Table rows and columns from 1 on are the model's from 0 on; row 0 and
// column 0 come and go only with a whole new table.
void TGridModel::RowsInserting(int first, int count) {
    Begin(TPending::Insert, [&] {
        if (first >= 1)
            beginInsertRows(QModelIndex(), first - 1, first + count - 2);
        return first >= 1;
    });
}
void TGridModel::RowsInserted(int, int) {
    End(Qt::Vertical);
}
void TGridModel::RowsRemoving(int first, int count) {
    Begin(TPending::Remove, [&] {
        if (first >= 1)
            beginRemoveRows(QModelIndex(), first - 1, first + count - 2);
        return first >= 1;
    });
}
void TGridModel::RowsRemoved(int, int) {
    End(Qt::Vertical);
}
void TGridModel::RowMoving(int from, int to) {
    // Qt counts the destination before the move: one further when moving down.
    Begin(TPending::Move, [&] {
        return from >= 1 && to >= 1 &&
               beginMoveRows(QModelIndex(), from - 1, from - 1, QModelIndex(),
                             to > from ? to : to - 1);
    });
}
void TGridModel::RowMoved(int, int) {
    End(Qt::Vertical);
}
void TGridModel::ColumnsInserting(int first, int count) {
    Begin(TPending::Insert, [&] {
        if (first >= 1)
            beginInsertColumns(QModelIndex(), first - 1, first + count - 2);
        return first >= 1;
    });
}
void TGridModel::ColumnsInserted(int, int) {
    End(Qt::Horizontal);
}
void TGridModel::ColumnsRemoving(int first, int count) {
    Begin(TPending::Remove, [&] {
        if (first >= 1)
            beginRemoveColumns(QModelIndex(), first - 1, first + count - 2);
        return first >= 1;
    });
}
void TGridModel::ColumnsRemoved(int, int) {
    End(Qt::Horizontal);
}
void TGridModel::ColumnMoving(int from, int to) {
    Begin(TPending::Move, [&] {
        return from >= 1 && to >= 1 &&
               beginMoveColumns(QModelIndex(), from - 1, from - 1, QModelIndex(),
                                to > from ? to : to - 1);
    });
}
void TGridModel::ColumnMoved(int, int) {
    End(Qt::Horizontal);
}
void TGridModel::TableReplacing() {
    Begin(TPending::Reset, [this] {
        beginResetModel();
        return true;
    });
}
void TGridModel::TableReplaced() {
    End(Qt::Horizontal);
}

void TGridModel::ColumnWidthChanged(int c, int) {
    emit WidthChanged(c);
}

void TGridModel::CurrentCellChanged(int, int) {
    emit CurrentMoved();
}

// --- TGridHeader -----------------------------------------------------------

namespace {
// Beyond the last field and below the last record a header shows what the
// grid shows outside its cells, not an empty header.
class TGridHeaderStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_HeaderEmptyArea) {
            painter->fillRect(option->rect, TTableGrid::OutsideColour(option->palette));
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// Grid lines that stay in sight on a dark background.
class TGridLineStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        const int value = QProxyStyle::styleHint(hint, option, widget, returned);
        if (hint != SH_Table_GridLineColor || !widget)
            return value;
        return static_cast<int>(
            GridLineColour(widget->palette(), QColor::fromRgba(static_cast<QRgb>(value))).rgba());
    }
};
} // namespace

TGridHeader::TGridHeader(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent) {
    auto* style = new TGridHeaderStyle;
    style->setParent(this);
    setStyle(style);
}

QSize TGridHeader::sizeHint() const {
    return orientation() == Qt::Horizontal ? QSize(length(), minimumHeight())
                                           : QSize(minimumWidth(), length());
}

void TGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!OnPaintSection || !rect.isValid())
        return;
    painter->save();
    OnPaintSection(*painter, logicalIndex, rect);
    painter->restore();
}

// --- TGridDelegate ---------------------------------------------------------

void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    if (!Grid || !Grid->OnDrawCell)
        return;
    painter->save();
    Grid->OnDrawCell(*painter, index.column() + 1, index.row() + 1, option.rect,
                     option.state.testFlag(QStyle::State_Selected));
    painter->restore();
}

QWidget* TGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                     const QModelIndex& index) const {
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setMaxLength(INT_MAX); // pasted text is not held to any limit
    MakeAnsiInput(editor);         // first, so that the cell gets the held text
    NameCellEditor(editor, index);
    QPersistentModelIndex cell(index);
    TTableGrid* grid = Grid;
    connect(editor, &QLineEdit::textEdited, editor, [grid, editor, cell] {
        if (grid && cell.isValid())
            grid->EditorTextEdited(editor, cell);
    });
    return editor;
}

void TGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line)
        return;
    // The cell follows the editor; only a text that differs (a new cell, or
    // characters code page 1252 cannot hold) goes back, cursor kept.
    const QString text = index.data(Qt::EditRole).toString();
    if (line->text() == text)
        return;
    const int pos = line->cursorPosition();
    line->setText(text);
    line->setCursorPosition(std::min(pos, static_cast<int>(text.size())));
}

void TGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                 const QModelIndex& index) const {
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        model->setData(index, line->text(), Qt::EditRole);
}

bool TGridDelegate::eventFilter(QObject* object, QEvent* event) {
    if (Grid && event->type() == QEvent::KeyPress && !Grid->ForwardingKey()) {
        if (!Grid->PassKey(*static_cast<QKeyEvent*>(event)))
            return true;
    } else if (Grid && event->type() == QEvent::InputMethod && Grid->OnKeyPress) {
        const QString commit = static_cast<QInputMethodEvent*>(event)->commitString();
        if (!commit.isEmpty() && !Grid->OnKeyPress(commit.at(0).unicode(), commit))
            return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// --- TTableGrid -----------------------------------------------------------

TTableGrid::TTableGrid(TCellTable& table, QWidget* parent)
    : QTableView(parent), Table_(table), Model_(new TGridModel(table, this)),
      Delegate_(new TGridDelegate(this)), Top_(new TGridHeader(Qt::Horizontal, this)),
      Left_(new TGridHeader(Qt::Vertical, this)), Zoom_(FontScale()) {
    Delegate_->Grid = this;
    auto* style = new TGridLineStyle;
    style->setParent(this);
    setStyle(style);
    setHorizontalHeader(Top_);
    setVerticalHeader(Left_);
    setModel(Model_);
    setItemDelegate(Delegate_);

    for (TGridHeader* h : {Top_, Left_}) {
        h->setSectionsMovable(true); // dragging moves a field or a record
        h->setSectionsClickable(false);
        h->setHighlightSections(false);
        h->setMinimumSectionSize(1);
        h->viewport()->installEventFilter(this);
    }
    Top_->setSectionResizeMode(QHeaderView::Interactive);
    Top_->setStretchLastSection(false);
    Top_->setFixedHeight(Zoomed(20));
    Left_->setSectionResizeMode(QHeaderView::Fixed);
    Left_->setDefaultSectionSize(Zoomed(20));
    Left_->setFixedWidth(Zoomed(kRecordNumberWidth));
    Top_->OnPaintSection = [this](QPainter& p, int section, const QRect& rect) {
        if (OnDrawCell)
            OnDrawCell(p, section + 1, 0, rect, false);
    };
    Left_->OnPaintSection = [this](QPainter& p, int section, const QRect& rect) {
        if (OnDrawCell)
            OnDrawCell(p, 0, section + 1, rect, false);
    };
    connect(Top_, &QHeaderView::sectionMoved, this,
            [this](int l, int o, int n) { SectionMoved(Qt::Horizontal, l, o, n); });
    connect(Left_, &QHeaderView::sectionMoved, this,
            [this](int l, int o, int n) { SectionMoved(Qt::Vertical, l, o, n); });
    connect(Top_, &QHeaderView::sectionResized, this, &TTableGrid::SectionResized);
    connect(Model_, &TGridModel::WidthChanged, this, &TTableGrid::ApplyWidth);
    connect(Model_, &TGridModel::CurrentMoved, this, &TTableGrid::FollowCurrentCell);
    // New and moved columns take their widths, and the view's current cell
    // goes back to the table's, which the change may have moved.
    connect(Model_, &TGridModel::ShapeChanged, this, [this] {
        if (Model_->TableChanging())
            return;
        ApplyWidths();
        ShowCurrentCell();
    });

    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(true);
    setFocusPolicy(Qt::ClickFocus); // no tab stop between controls
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setShowGrid(true);
    setContextMenuPolicy(Qt::CustomContextMenu);

    ApplyOutsideColour();
    AnnounceCurrentCell(this);
}

QColor TTableGrid::OutsideColour(const QPalette& palette) {
    return palette.color(QPalette::HighlightedText);
}

void TTableGrid::ApplyOutsideColour() {
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, OutsideColour(palette()));
    viewport()->setPalette(pal);
}

void TTableGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        ApplyOutsideColour(); // a new theme
}

QLineEdit* TTableGrid::Editor() const {
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    return viewport()->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
}

void TTableGrid::FinishEditing() {
    if (QLineEdit* editor = Editor()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// A larger desktop font draws larger text: the grid grows with it, while
// the table keeps its widths in the usual font's pixels.
int TTableGrid::Zoomed(int px) const {
    return static_cast<int>(std::lround(px * Zoom_));
}

void TTableGrid::ApplyWidths() {
    ApplyingWidths_ = true;
    for (int c = 1; c < Table_.ColCount(); ++c)
        Top_->resizeSection(c - 1, Zoomed(Table_.ColWidths(c)));
    Left_->setFixedWidth(Zoomed(Table_.ColCount() > 0 ? Table_.ColWidths(0) : kRecordNumberWidth));
    ApplyingWidths_ = false;
}

void TTableGrid::ApplyWidth(int c) {
    if (c == 0) {
        Left_->setFixedWidth(Zoomed(Table_.ColWidths(0)));
        return;
    }
    ApplyingWidths_ = true;
    Top_->resizeSection(c - 1, Zoomed(Table_.ColWidths(c)));
    ApplyingWidths_ = false;
}

void TTableGrid::ShowCurrentCell() {
    const int c = Table_.Col(), r = Table_.Row();
    if (c < 1 || r < 1 || c >= Table_.ColCount() || r >= Table_.RowCount())
        return;
    const QModelIndex index = Model_->index(r - 1, c - 1);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void TTableGrid::FollowCurrentCell() {
    // The highlight of the headers follows the current cell.
    RepaintAll();
    if (Model_->TableChanging())
        return;
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.row() + 1 != Table_.Row() ||
        current.column() + 1 != Table_.Col())
        ShowCurrentCell();
}

void TTableGrid::RepaintAll() {
    viewport()->update();
    Top_->viewport()->update();
    Left_->viewport()->update();
}

bool TTableGrid::PassKey(const QKeyEvent& event) {
    const int code = KeyCharCode(event);
    if (code < 0 || !OnKeyPress)
        return true;
    return OnKeyPress(code, event.text());
}

void TTableGrid::EditorTextEdited(QLineEdit* editor, const QModelIndex& index) {
    Model_->setData(index, editor->text(), Qt::EditRole);
}

bool TTableGrid::event(QEvent* event) {
    if (event->type() == QEvent::InputMethod && OnKeyPress) {
        const QString commit = static_cast<QInputMethodEvent*>(event)->commitString();
        if (!commit.isEmpty() && !OnKeyPress(commit.at(0).unicode(), commit)) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        if (!PassKey(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        // The key may open the editor and be handed on to it; it has been
        // checked once already.
        ForwardingKey_ = true;
        const bool done = QTableView::event(event);
        ForwardingKey_ = false;
        return done;
    }
    return QTableView::event(event);
}

bool TTableGrid::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick &&
        (object == Top_->viewport() || object == Left_->viewport())) {
        // A double click on a header opens the dialog for the current cell
        // and never sizes a column to its contents.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && OnDblClick)
            OnDblClick();
        return true;
    }
    return QTableView::eventFilter(object, event);
}

void TTableGrid::keyPressEvent(QKeyEvent* event) {
    if (state() != QAbstractItemView::EditingState) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F2:
            // Edit the text as it is, the cursor at its end; a typed
            // character instead replaces the whole text.
            if (currentIndex().isValid() && edit(currentIndex(), EditKeyPressed, event)) {
                if (QLineEdit* editor = Editor())
                    editor->end(false);
            }
            event->accept();
            return;
        case Qt::Key_Escape:
            event->accept();
            return;
        default:
            break;
        }
    }
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // The pop-up menu's other key, as the Menu key: at the current cell.
        const QRect cell = visualRect(currentIndex());
        const QPoint at = cell.isValid() ? cell.center() : QPoint(0, 0);
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport(), &menu);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TTableGrid::mousePressEvent(QMouseEvent* event) {
    // Only the left button moves the current cell; the pop-up menu acts on
    // the current cell, and a click beside the cells changes nothing.
    if (event->button() != Qt::LeftButton || !indexAt(event->position().toPoint()).isValid()) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void TTableGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick();
}

TCellRange TTableGrid::SelectedRange() const {
    TCellRange range;
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange& part : selection) {
        const TCellRange cells{part.left() + 1, part.top() + 1, part.right() + 1,
                               part.bottom() + 1};
        range = range.Empty()
                    ? cells
                    : TCellRange{std::min(range.Left, cells.Left), std::min(range.Top, cells.Top),
                                 std::max(range.Right, cells.Right),
                                 std::max(range.Bottom, cells.Bottom)};
    }
    if (range.Empty())
        range = {Table_.Col(), Table_.Row(), Table_.Col(), Table_.Row()};
    return ClipToData(range, Table_);
}

void TTableGrid::SelectRange(const TCellRange& range) {
    const TCellRange cells = ClipToData(range, Table_);
    if (cells.Empty())
        return;
    selectionModel()->select(QItemSelection(Model_->index(cells.Top - 1, cells.Left - 1),
                                            Model_->index(cells.Bottom - 1, cells.Right - 1)),
                             QItemSelectionModel::ClearAndSelect);
}

void TTableGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableView::closeEditor(editor, hint);
    if (OnEditorClosed)
        OnEditorClosed();
}

void TTableGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (current.isValid() && !Model_->TableChanging())
        Table_.SetCurrent(current.column() + 1, current.row() + 1);
}

void TTableGrid::SectionMoved(Qt::Orientation orientation, int, int oldVisual, int newVisual) {
    // Put the header back in model order and move the table itself instead.
    QHeaderView* header = orientation == Qt::Horizontal ? static_cast<QHeaderView*>(Top_) : Left_;
    {
        const QSignalBlocker block(header);
        header->moveSection(newVisual, oldVisual);
    }
    const int from = oldVisual + 1, to = newVisual + 1;
    if (orientation == Qt::Horizontal) {
        Table_.MoveColumn(from, to);
        if (OnColumnMoved)
            OnColumnMoved(from, to);
    } else {
        Table_.MoveRow(from, to);
        if (OnRowMoved)
            OnRowMoved(from, to);
    }
}

void TTableGrid::SectionResized(int logical, int, int newSize) {
    if (ApplyingWidths_)
        return;
    Table_.SetColWidth(logical + 1, static_cast<int>(std::lround(newSize / Zoom_)));
}
