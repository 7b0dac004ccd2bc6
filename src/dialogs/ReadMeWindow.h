#pragma once

#include <QWidget>

class QPlainTextEdit;
class QStatusBar;

// The Read Me window: the user guide as fixed text. Not modal; it lives for
// the whole run and keeps its place and scroll position between showings.
class TReadMeWindow : public QWidget {
    Q_OBJECT
public:
    explicit TReadMeWindow(QWidget* parent = nullptr);

    // Shows the window, or brings it forward when it is already open.
    void ShowReadMe();

    QPlainTextEdit* Memo1;
    QStatusBar* StatusBar1;

protected:
    void showEvent(QShowEvent* event) override;
    // Escape closes the window, as it closes a dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool Placed_ = false;
};
