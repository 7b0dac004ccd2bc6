#include "dialogs/RecordView.h"

#include <QAccessible>
#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/DialogMetrics.h"
#include "document/TableLimits.h"
#include "files/AnsiText.h"
#include "widgets/Accessible.h"
#include "widgets/AnsiInput.h"
#include "widgets/Beep.h"

namespace {
const int kDesignPpi = 120;

// A field's name as its box's label: an '&' of the name is no access key;
// a field without a name is called by its number.
QString LabelText(const std::string& name, int c) {
    if (name.empty())
        return QStringLiteral("Field %1").arg(c);
    QString text = FromAnsi(name);
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}
} // namespace

TRecordView::TRecordView(TDocument& doc, TUndoHistory& history, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      Doc_(doc), History_(history) {
    setObjectName(QStringLiteral("RecordView"));
    setWindowTitle(QStringLiteral("Record View"));
    setFont(DialogFont(13, kDesignPpi));
    setModal(false);

    auto* layout = new QVBoxLayout(this);
    Place_ = new QLabel(this);
    Place_->setObjectName(QStringLiteral("L_Record"));
    layout->addWidget(Place_);

    Scroll_ = new QScrollArea(this);
    Scroll_->setObjectName(QStringLiteral("Fields"));
    Scroll_->setWidgetResizable(true);
    Scroll_->setFrameShape(QFrame::NoFrame);
    Scroll_->setFocusPolicy(Qt::NoFocus);
    Fields_ = new QWidget(Scroll_);
    auto* form = new QFormLayout(Fields_);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    Scroll_->setWidget(Fields_);
    layout->addWidget(Scroll_, 1);

    auto* buttons = new QHBoxLayout;
    B_Previous = new QPushButton(QStringLiteral("&Previous"), this);
    B_Previous->setObjectName(QStringLiteral("B_Previous"));
    B_Next = new QPushButton(QStringLiteral("&Next"), this);
    B_Next->setObjectName(QStringLiteral("B_Next"));
    for (QPushButton* b : {B_Previous, B_Next}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(B_Previous, &QPushButton::clicked, this, [this] { GoTo(Row_ - 1); });
    connect(B_Next, &QPushButton::clicked, this, [this] { GoTo(Row_ + 1); });

    Doc_.AddObserver(this);
}

TRecordView::~TRecordView() {
    Doc_.RemoveObserver(this);
    EndTyping();
}

QLineEdit* TRecordView::Box(int c) const {
    return c >= 1 && c <= static_cast<int>(Boxes_.size()) ? Boxes_[c - 1] : nullptr;
}

void TRecordView::ShowBeside(QWidget* window) {
    if (!isVisible()) {
        Refresh();
        const QScreen* screen = window->screen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        const QRect main = window->frameGeometry();
        const int width =
            std::min(area.width(), std::max(sizeHint().width(), DialogScaled(320, kDesignPpi)));
        const int height =
            std::min(area.height(), std::max(main.height(), minimumSizeHint().height()));
        resize(width, height);
        // Right of the window, else left of it, else at the screen's right edge.
        int x = main.right() + 1;
        if (x + width > area.right() + 1) {
            x = main.left() - width;
            if (x < area.left())
                x = area.right() + 1 - width;
        }
        move(x, std::clamp(main.top(), area.top(), area.bottom() + 1 - height));
        show();
    }
    raise();
    activateWindow();
    if (QLineEdit* box = Box(Doc_.Table.Col()))
        box->setFocus(Qt::OtherFocusReason);
}

void TRecordView::EndTyping() {
    if (!Typing_)
        return;
    Typing_ = false;
    History_.EndStep();
}

void TRecordView::Refresh() {
    const TCellTable& t = Doc_.Table;
    const int fields = std::max(0, t.ColCount() - 1);
    auto* form = static_cast<QFormLayout*>(Fields_->layout());
    const bool reshaped = static_cast<int>(Boxes_.size()) != fields;
    while (static_cast<int>(Boxes_.size()) > fields) {
        form->removeRow(form->rowCount() - 1);
        Boxes_.pop_back();
        Labels_.pop_back();
    }
    while (static_cast<int>(Boxes_.size()) < fields) {
        const int c = static_cast<int>(Boxes_.size()) + 1;
        auto* label = new QLabel(Fields_);
        auto* box = new QLineEdit(Fields_);
        box->setObjectName(QStringLiteral("E_Field%1").arg(c));
        MakeAnsiInput(box);   // first, so that the cell gets the held text
        label->setBuddy(box); // the label names the box for a screen reader
        box->installEventFilter(this);
        connect(box, &QLineEdit::textEdited, this, [this, c] { BoxEdited(c); });
        form->addRow(label, box);
        Labels_.push_back(label);
        Boxes_.push_back(box);
    }
    for (int c = 1; c <= fields; ++c) {
        const QString text = LabelText(t.Cells(c, 0), c);
        if (Labels_[c - 1]->text() != text)
            Labels_[c - 1]->setText(text);
    }
    // The boxes take their places now, not at the next turn of the event
    // loop: the view may be about to be measured and shown.
    if (reshaped) {
        form->activate();
        layout()->activate();
    }
    ShowTexts();
}

void TRecordView::ShowTexts() {
    const TCellTable& t = Doc_.Table;
    const int records = std::max(0, t.RowCount() - 1);
    Row_ = std::clamp(t.Row(), records > 0 ? 1 : 0, records);
    const QString place = QStringLiteral("Record %1 of %2").arg(Row_).arg(records);
    Place_->setText(place);
    Showing_ = true;
    for (int c = 1; c <= static_cast<int>(Boxes_.size()); ++c) {
        QLineEdit* box = Boxes_[c - 1];
        const QString text = Row_ > 0 ? FromAnsi(t.Cells(c, Row_)) : QString();
        if (box->text() != text)
            box->setText(text);
        box->setReadOnly(Doc_.ReadOnly()); // a read-only view is looked at only
        // Read after the box's name and text: where it stands.
        box->setAccessibleDescription(place);
    }
    Showing_ = false;
}

void TRecordView::CellsChanged(const TCellRange& range) {
    if (!isVisible())
        return;
    if (range.Top <= 0)
        Refresh(); // a field's name
    else if (range.Top <= Row_ && Row_ <= range.Bottom)
        ShowTexts();
}

void TRecordView::CurrentCellChanged(int, int) {
    if (!isVisible())
        return;
    const TCellTable& t = Doc_.Table;
    if (t.Row() != Row_) {
        EndTyping();
        ShowTexts();
    }
    // The field the grid made current is the box the view takes up.
    QLineEdit* box = Box(t.Col());
    if (box && !Showing_ && !box->hasFocus())
        box->setFocus(Qt::OtherFocusReason);
}

void TRecordView::GoTo(int row) {
    const TCellTable& t = Doc_.Table;
    row = std::clamp(row, 1, std::max(1, t.RowCount() - 1));
    if (row == Row_ || t.RowCount() < 2)
        return;
    EndTyping();
    QWidget* focus = focusWidget();
    Doc_.Table.SetRow(row);
    // A box that took the focus from a button is read by its focus event.
    if (focusWidget() == focus)
        TellRecord();
}

void TRecordView::TellRecord() {
    const auto box = std::find(Boxes_.begin(), Boxes_.end(), focusWidget());
    if (!QAccessible::isActive() || box == Boxes_.end())
        return;
    // The box keeps the focus but shows another record. A reader reads no
    // focus event of the object it already has in focus (Orca), so it meets
    // the box as a new one: its field, its text, the record as description.
    ForgetAccessible(*box);
    QAccessibleEvent event(*box, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

bool TRecordView::StepKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    const TCellTable& t = Doc_.Table;
    if (mods == Qt::NoModifier && key.key() == Qt::Key_PageUp)
        GoTo(Row_ - 1);
    else if (mods == Qt::NoModifier && key.key() == Qt::Key_PageDown)
        GoTo(Row_ + 1);
    else if (mods == Qt::ControlModifier && key.key() == Qt::Key_Home)
        GoTo(1);
    else if (mods == Qt::ControlModifier && key.key() == Qt::Key_End)
        GoTo(t.RowCount() - 1);
    else
        return false;
    return true;
}

void TRecordView::keyPressEvent(QKeyEvent* event) {
    if (StepKey(*event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TRecordView::BoxKey(int c, const QKeyEvent& key) {
    if (StepKey(key))
        return true;
    // As in the grid: no more than the limit can be typed into a cell.
    const int code = KeyCharCode(key);
    if (code > 27 && Boxes_[c - 1]->text().size() >= static_cast<qsizetype>(kCellTextLimit)) {
        Beep();
        return true;
    }
    return false;
}

bool TRecordView::eventFilter(QObject* object, QEvent* event) {
    int c = 0;
    for (std::size_t i = 0; i < Boxes_.size() && !c; ++i)
        if (Boxes_[i] == object)
            c = static_cast<int>(i) + 1;
    if (!c)
        return QDialog::eventFilter(object, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Undo and Redo are the program's, not the box's own.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo))
            return true;
        break;
    }
    case QEvent::KeyPress:
        if (BoxKey(c, *static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::FocusIn:
        if (!Showing_ && Row_ >= 1 && c < Doc_.Table.ColCount())
            Doc_.Table.SetCol(c);
        break;
    case QEvent::FocusOut:
        EndTyping();
        break;
    default:
        break;
    }
    return QDialog::eventFilter(object, event);
}

void TRecordView::BoxEdited(int c) {
    TCellTable& t = Doc_.Table;
    if (Showing_ || Row_ < 1 || Row_ >= t.RowCount() || c >= t.ColCount())
        return;
    if (!Typing_ && !History_.StepOpen()) {
        // As typing in the grid: the typing into one cell is one step.
        History_.BeginStep("Typing", true, false);
        Typing_ = true;
    }
    t.SetCurrent(c, Row_);
    t.SetCell(c, Row_, ToAnsi(Boxes_[c - 1]->text()));
    Doc_.SetModified(true);
}

void TRecordView::showEvent(QShowEvent* event) {
    // Hidden, the view followed nothing: it catches up as it shows.
    if (!event->spontaneous())
        Refresh();
    QDialog::showEvent(event);
}

void TRecordView::hideEvent(QHideEvent* event) {
    EndTyping();
    QDialog::hideEvent(event);
}
