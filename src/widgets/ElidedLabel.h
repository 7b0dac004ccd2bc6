#pragma once

#include <QLabel>

// A one-line label that keeps its whole text but draws it elided in the
// middle when it does not fit, so that both ends stay in sight; the whole
// text is its tool tip. It asks for no width of its own.
class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    // The last `whole` characters (a file name and its mark) stay whole
    // while they fit beside an ellipsis: the part before them gives way
    // first.
    void SetFullText(const QString& text, int whole = 0);
    // What is drawn at the label's present width.
    QString ShownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int Whole_ = 0;
};
