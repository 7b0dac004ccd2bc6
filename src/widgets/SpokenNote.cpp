#include "widgets/SpokenNote.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// Read as a notification: its text is its name.
class TSpokenNoteInterface : public QAccessibleWidget {
public:
    explicit TSpokenNoteInterface(QWidget* note)
        : QAccessibleWidget(note, QAccessible::Notification) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* SpokenNoteFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("TSpokenNote") || !object->isWidgetType())
        return nullptr;
    return new TSpokenNoteInterface(static_cast<QWidget*>(object));
}

} // namespace

TSpokenNote::TSpokenNote(QWidget* parent) : QLabel(parent) {
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(SpokenNoteFactory);
        installed = true;
    }
    setObjectName(QStringLiteral("SpokenNote"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(0, 0);
    hide();
}

void TSpokenNote::Say(const QString& text) {
    // Shown again, it is read again, even when the text is the same.
    hide();
    setText(text);
    show();
}
