/*
 * Installs an event filter that beeps and swallows a key press or input-method commit whose text
 * IsAnsiRepresentable refuses, before the editor sees it.
 */
#include "app/AnsiKeys.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>

#include "app/Beep.h"
#include "dbfile/AnsiText.h"

namespace {

class TAnsiKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        QString text;
        if (event->type() == QEvent::KeyPress)
            text = static_cast<QKeyEvent*>(event)->text();
        else if (event->type() == QEvent::InputMethod)
            text = static_cast<QInputMethodEvent*>(event)->commitString();
        // Text starting below 32, such as Backspace (8), passes untested, as do events without
        // text.
        if (!text.isEmpty() && text.at(0).unicode() >= 32 && !IsAnsiRepresentable(text)) {
            Beep();
            return true;
        }
        return QObject::eventFilter(object, event);
    }
};

} // namespace

void InstallAnsiKeyFilter(QWidget* editor) {
    // The editor is the filter's parent and deletes it.
    editor->installEventFilter(new TAnsiKeyFilter(editor));
}
