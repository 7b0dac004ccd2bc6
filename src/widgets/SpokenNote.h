#pragma once

#include <QLabel>

// A short note for a screen reader, such as the result of a command: each
// Say shows it anew as a notification, which a screen reader reads at once
// wherever the focus is. It takes no room and draws nothing.
class TSpokenNote : public QLabel {
    Q_OBJECT
public:
    explicit TSpokenNote(QWidget* parent);
    void Say(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override {}
};
