/*
 * Shows a TCellTable in a table view and turns keys, mouse and header drags into changes of that
 * table. The table counts its header row and column as 0, while the view starts at the first data
 * cell, so indexes shift by one at each crossing. The current cell and the column widths travel
 * both ways; TableChanging, ApplyingWidths_ and a comparison of the cells keep one side from
 * answering its own change. Typed text reaches the table at every key, so cancelling an edit means
 * writing the old text back.
 */
#include "app/TableGrid.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QProxyStyle>

#include "dialogs/DialogMetrics.h"
#include "document/CellRange.h"
#include "widgets/Accessible.h"
#include "widgets/AccessibleTable.h"
#include "widgets/AnsiInput.h"
#include "widgets/Contrast.h"

namespace {
// Grid lines that stay in sight on a dark background.
class TGridLineStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // The hint carries a colour as an int, so it is cast to QRgb and back. Without a widget there
    // is no palette to judge the line against, and the style's own value stands.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        const int value = QProxyStyle::styleHint(hint, option, widget, returned);
        if (hint != SH_Table_GridLineColor || !widget)
            return value;
        return static_cast<int>(
            GridLineColour(widget->palette(), QColor::fromRgba(static_cast<QRgb>(value))).rgba());
    }
};

// Null for another class leaves the object to Qt's other factories. The name is compared before
// the cast, which checks nothing itself.
QAccessibleInterface* GridAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("TTableGrid") || !object)
        return nullptr;
    return NewTableAccessible(static_cast<TTableGrid*>(object));
}
} // namespace

TTableGrid::TTableGrid(TCellTable& table, QWidget* parent)
    : QTableView(parent), Table_(table), Model_(new TGridModel(table, this)),
      Delegate_(new TGridDelegate(this)), Top_(new TGridHeader(Qt::Horizontal, this)),
      Left_(new TGridHeader(Qt::Vertical, this)), Zoom_(FontScale()) {
    Delegate_->Grid = this;
    // Its cells are read by character and word too.
    static bool readable = false;
    // The factory serves the whole process, so a second grid must not install it again.
    if (!readable) {
        QAccessible::installFactory(GridAccessibleFactory);
        readable = true;
    }
    auto* style = new TGridLineStyle;
    // setStyle does not take ownership; as a child the style is deleted with the grid.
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
        // Lets a very narrow column keep the table's width instead of being raised to the style's
        // minimum.
        h->setMinimumSectionSize(1);
        // Mouse events on a header arrive at its viewport, so eventFilter watches that and not the
        // header itself.
        h->viewport()->installEventFilter(this);
    }
    Top_->setSectionResizeMode(QHeaderView::Interactive);
    Top_->setStretchLastSection(false);
    Top_->setFixedHeight(Zoomed(20));
    Left_->setSectionResizeMode(QHeaderView::Fixed);
    Left_->setDefaultSectionSize(Zoomed(20));
    Left_->setFixedWidth(Zoomed(kRecordNumberWidth));
    // Section 0 is the table's column 1, in header row 0; the left header does the same with rows
    // in column 0.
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
    return palette.color(QPalette::Window);
}

// Reads the colour from the grid's palette and sets it as Base on the viewport's, so that applying
// it again after a theme change starts from the theme's colour and not from the last result.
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
    // An editor closed a moment ago lingers, hidden, until it is deleted.
    for (QLineEdit* editor :
         viewport()->findChildren<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
        if (!editor->isHidden())
            return editor;
    return nullptr;
}

// Commits the text and closes with NoHint, which closeEditor does not take for a cancel, so the
// text stays. Does nothing when no editor is open.
void TTableGrid::FinishEditing() {
    if (QLineEdit* editor = Editor()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// A larger desktop font draws larger text: the grid grows with it, while
// the table keeps its widths in the usual font's pixels.
int TTableGrid::Zoomed(int px) const {
    // With Zoom_ 1.25 a width of 75 gives 93.75, so 94 on the screen; SectionResized turns 94 back
    // into 75.2, so 75.
    return static_cast<int>(std::lround(px * Zoom_));
}

void TTableGrid::ApplyWidths() {
    // resizeSection reports back through SectionResized at once. Without the flag the rounded size
    // would be stored: at a Zoom_ of 0.5, 75 shows as 38 and would come back as 76.
    ApplyingWidths_ = true;
    for (int c = 1; c < Table_.ColCount(); ++c)
        Top_->resizeSection(c - 1, Zoomed(Table_.ColWidths(c)));
    Left_->setFixedWidth(Zoomed(Table_.ColCount() > 0 ? Table_.ColWidths(0) : kRecordNumberWidth));
    ApplyingWidths_ = false;
}

// Column 0 is the left header itself and not a section of the top one, so it takes a fixed width
// and needs no flag.
void TTableGrid::ApplyWidth(int c) {
    if (c == 0) {
        Left_->setFixedWidth(Zoomed(Table_.ColWidths(0)));
        return;
    }
    ApplyingWidths_ = true;
    Top_->resizeSection(c - 1, Zoomed(Table_.ColWidths(c)));
    ApplyingWidths_ = false;
}

// Brings the view to the table's current cell and reduces the selection to it. A position in the
// headers or past the end, as in a table without data cells, leaves the view alone.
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
    // When the move began in the view, its index already matches. Calling ShowCurrentCell then
    // would reduce a range being selected to one cell.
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

// True lets the key go on to the view, false swallows it. Keys without a character code, and all
// keys when no handler is set, go on.
bool TTableGrid::PassKey(const QKeyEvent& event) {
    const int code = KeyCharCode(event);
    if (code < 0 || !OnKeyPress)
        return true;
    return OnKeyPress(code, event.text());
}

// The table follows the editor at each change of its text; closeEditor relies on
// TextBeforeEditing_ to undo this.
void TTableGrid::EditorTextEdited(QLineEdit* editor, const QModelIndex& index) {
    Model_->setData(index, editor->text(), Qt::EditRole);
}

bool TTableGrid::event(QEvent* event) {
    // Text from an input method comes without a key press, so it is checked here. The handler gets
    // the first UTF-16 unit as the code and the whole string as the text; an event that commits
    // nothing yet passes unchecked.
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
    // While a cell is being edited these keys skip the switch and take the view's usual way.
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
            // Taken even when no editor opened: in a read-only grid the edit triggers turn edit()
            // down, and the key does nothing.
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
        // Sent as an event and not opened here, so the keyboard's menu reaches the same handler as
        // the mouse's.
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

// The base class is not called, so the double click does only what OnDblClick does. The first
// press of the pair has already moved the current cell.
void TTableGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick();
}

// The selection in the table's own columns and rows: view columns 0 to 2 in view row 4 become
// columns 1 to 3 in row 5. Several parts are joined into the smallest rectangle around them, and
// with nothing selected the current cell stands in.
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

// Clipped first, so that the indexes below name cells the model has; a range wholly outside the
// data changes nothing. The current cell stays where it is.
void TTableGrid::SelectRange(const TCellRange& range) {
    const TCellRange cells = ClipToData(range, Table_);
    if (cells.Empty())
        return;
    selectionModel()->select(QItemSelection(Model_->index(cells.Top - 1, cells.Left - 1),
                                            Model_->index(cells.Bottom - 1, cells.Right - 1)),
                             QItemSelectionModel::ClearAndSelect);
}

// Keeps the cell's place and text before the first key changes it. Plain numbers are kept, so
// closeEditor must check them against the table's size, which may have shrunk meanwhile.
void TTableGrid::EditorOpening(const QModelIndex& index) {
    EditedCol_ = index.column() + 1;
    EditedRow_ = index.row() + 1;
    TextBeforeEditing_ = Table_.Cells(EditedCol_, EditedRow_);
}

void TTableGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableView::closeEditor(editor, hint);
    // Escape: the cell has followed every key, so its text is put back.
    if (hint == QAbstractItemDelegate::RevertModelCache && EditedCol_ < Table_.ColCount() &&
        EditedRow_ < Table_.RowCount() && EditedCol_ >= 1 && EditedRow_ >= 1) {
        // An untouched cell is not written, so a mere Escape does not count as a change of the
        // table.
        if (Table_.Cells(EditedCol_, EditedRow_) != TextBeforeEditing_)
            Table_.SetCell(EditedCol_, EditedRow_, TextBeforeEditing_);
        if (OnEditorCancelled)
            OnEditorCancelled();
    }
    // Runs for every close, after OnEditorCancelled when the edit was cancelled.
    if (OnEditorClosed)
        OnEditorClosed();
}

// Carries the view's move to the table. While rows or columns come and go Qt may shift its current
// index by itself, and that must not override the table's own.
void TTableGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (current.isValid() && !Model_->TableChanging())
        Table_.SetCurrent(current.column() + 1, current.row() + 1);
}

void TTableGrid::SectionMoved(Qt::Orientation orientation, int, int oldVisual, int newVisual) {
    // Put the header back in model order and move the table itself instead.
    QHeaderView* header = orientation == Qt::Horizontal ? static_cast<QHeaderView*>(Top_) : Left_;
    {
        // Moving the section back would emit sectionMoved again and move the table a second time.
        // Dragging section 2 to place 0 is undone in the header and becomes MoveColumn(3, 1).
        const QSignalBlocker block(header);
        header->moveSection(newVisual, oldVisual);
    }
    const int from = oldVisual + 1, to = newVisual + 1;
    if (orientation == Qt::Horizontal) {
        // The table changes before the callback, which therefore finds the column in its new
        // place.
        Table_.MoveColumn(from, to);
        if (OnColumnMoved)
            OnColumnMoved(from, to);
    } else {
        Table_.MoveRow(from, to);
        if (OnRowMoved)
            OnRowMoved(from, to);
    }
}

// A width dragged by the user is stored in unzoomed pixels; sizes set by ApplyWidths and
// ApplyWidth are passed over.
void TTableGrid::SectionResized(int logical, int, int newSize) {
    if (ApplyingWidths_)
        return;
    Table_.SetColWidth(logical + 1, static_cast<int>(std::lround(newSize / Zoom_)));
}

// An open edit is committed, not dropped, before the triggers go. Moving fields and records is
// blocked as well, but column widths can still be dragged.
void TTableGrid::SetReadOnly(bool readOnly) {
    if (readOnly)
        FinishEditing();
    setEditTriggers(readOnly
                        ? QAbstractItemView::NoEditTriggers
                        : QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    Top_->setSectionsMovable(!readOnly);
    Left_->setSectionsMovable(!readOnly);
}
