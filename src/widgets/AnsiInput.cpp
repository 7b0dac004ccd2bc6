#include "widgets/AnsiInput.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>

#include "files/AnsiText.h"
#include "widgets/Beep.h"

namespace {

class TAnsiKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        QString typed;
        if (event->type() == QEvent::KeyPress)
            typed = static_cast<QKeyEvent*>(event)->text();
        else if (event->type() == QEvent::InputMethod)
            typed = static_cast<QInputMethodEvent*>(event)->commitString();
        if (RefuseUnheldKey(typed))
            return true;
        return QObject::eventFilter(object, event);
    }
};

} // namespace

bool RefuseUnheldKey(const QString& typed) {
    // Control keys carry text too, such as 8 for Backspace, and must pass. Only the first
    // character is tested for this.
    if (typed.isEmpty() || typed.at(0).unicode() < 32 || IsAnsiRepresentable(typed))
        return false;
    Beep();
    return true;
}

bool HoldPasted(QString& text) {
    if (IsAnsiRepresentable(text))
        return false;
    text = FromAnsi(ToAnsi(text));
    Beep();
    return true;
}

void MakeAnsiInput(QLineEdit* box) {
    box->installEventFilter(new TAnsiKeyFilter(box));
    // Typed characters never get here unheld; a paste, a drop or an undo may.
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString& edited) {
        QString held = edited;
        if (!HoldPasted(held))
            return;
        // The cursor stays behind the same characters (a pair of surrogates
        // becomes one "?").
        const QString before = FromAnsi(ToAnsi(box->text().left(box->cursorPosition())));
        // setText emits no textEdited, so this handler is not entered again, but it moves the
        // cursor to the end.
        box->setText(held);
        box->setCursorPosition(static_cast<int>(before.size()));
    });
}

int KeyCharCode(const QKeyEvent& event) {
    const Qt::KeyboardModifiers mods = event.modifiers();
    switch (event.key()) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Delete:
        return -1;
    default:
        break;
    }
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool alt = mods.testFlag(Qt::AltModifier);
    if (ctrl && !alt) {
        // Ctrl+A gives 1 and Ctrl+Z gives 26.
        if (event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
            return event.key() - Qt::Key_A + 1;
        return -1;
    }
    // Ctrl and Alt together go on to the text, since AltGr may arrive as that pair.
    if (alt && !ctrl)
        return -1;
    const QString text = event.text();
    if (text.isEmpty() || text.at(0).unicode() == 127)
        return -1;
    return text.at(0).unicode();
}
