#include "app/GridDelegate.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPainter>

#include "app/TableGrid.h"
#include "document/TableLimits.h"
#include "widgets/Accessible.h"
#include "widgets/AnsiInput.h"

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
    if (Grid)
        Grid->EditorOpening(index);
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    // Typing stops at 199 characters elsewhere; a paste takes what a cell
    // takes of any paste.
    editor->setMaxLength(static_cast<int>(kPastedCellLimit));
    MakeAnsiInput(editor); // first, so that the cell gets the held text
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
    if (line->text() != text) {
        const int pos = line->cursorPosition();
        line->setText(text);
        line->setCursorPosition(std::min(pos, static_cast<int>(text.size())));
    }
    // A screen reader takes the events of the first filling, which come
    // before the editor has the focus, for the focus having moved there
    // already, and then says nothing when it does: it is to meet the editor
    // as a new object when the focus comes.
    if (!line->isVisible())
        ForgetAccessible(line);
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
