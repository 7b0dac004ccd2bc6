/*
 * Builds a read-only text box above a status bar and fills it with the guide once, in the
 * constructor. Later showings bring back the same window with its text untouched, and it is
 * centred on its first showing alone, so a place the user moved it to is kept.
 */
#include "dialogs/ReadMeWindow.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QVBoxLayout>

#include "dialogs/DialogMetrics.h"
#include "dialogs/ReadMeText.h"

namespace {
constexpr int kDesignPpi = 120;
}

TReadMeWindow::TReadMeWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Read Me"));
    setFont(DialogFont(13, kDesignPpi));
    resize(DialogScaled(452, kDesignPpi), DialogScaled(317, kDesignPpi));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setPlainText(ReadMeText());
    Memo1->setAccessibleName(QStringLiteral("Read Me"));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(DialogScaled(19, kDesignPpi));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Memo1);
    layout->addWidget(StatusBar1);
}

void TReadMeWindow::ShowReadMe() {
    // Clears just the minimized bit: show() alone would leave a minimized window minimized, while
    // a maximized one stays maximized.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TReadMeWindow::keyPressEvent(QKeyEvent* event) {
    // Escape held with a modifier such as Shift does not close the window and goes on to QWidget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TReadMeWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events also come when the window is restored, so the flag keeps those from centring it
    // again.
    if (!Placed_) {
        Placed_ = true;
        CentreOnScreen(*this);
    }
}
