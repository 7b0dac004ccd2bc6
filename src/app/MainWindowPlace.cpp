// Where the main window opens, and keeping it on its screen.

#include "app/MainWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include "dialogs/DialogMetrics.h"
#include "settings/WindowPlace.h"

namespace {
// How much of a restored window must lie on a screen, in each direction.
const int kGraspablePart = 32;
} // namespace

void TMainWindow::RestoreWindowPlace(const TWindowPlace& place) {
    // A place the screens have changed under (a monitor gone, a smaller
    // resolution) must not leave the window out of reach: unless a part of
    // it large enough to take hold of lies on a screen, it opens centred.
    // Either way it is no larger than that screen's free area, and it lies
    // on it whole, title bar and frame included, so that neither its menus
    // nor its status bar are out of sight.
    const QRect wanted(place.Left, place.Top, place.Width, place.Height);
    const QScreen* onto = nullptr;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect seen = screen->availableGeometry().intersected(wanted);
        if (seen.width() >= kGraspablePart && seen.height() >= kGraspablePart) {
            onto = screen;
            break;
        }
    }
    const QScreen* fit = onto ? onto : QGuiApplication::primaryScreen();
    const QRect area = fit ? fit->availableGeometry() : QRect(wanted.topLeft(), wanted.size());
    resize(wanted.size().boundedTo(area.size()));
    if (!onto) {
        FitFrame_ = size() != wanted.size();
        CentreOnScreen(*this);
        return;
    }
    move(std::clamp(wanted.x(), area.left(), area.right() - width() + 1),
         std::clamp(wanted.y(), area.top(), area.bottom() - height() + 1));
    // The frame's size is known once the window shows: then the frame, too,
    // is moved onto the screen.
    FitFrame_ = true;
}

void TMainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (std::exchange(FitFrame_, false))
        QTimer::singleShot(0, this, [this] { FitFrameIntoScreen(20); });
}

void TMainWindow::FitFrameIntoScreen(int tries) {
    const QScreen* on = screen();
    if (!on || isMaximized() || isFullScreen())
        return;
    const QRect frame = frameGeometry();
    const QSize extra = frame.size() - size();
    if (extra.isEmpty()) { // no frame known yet, or none at all
        if (tries > 1)
            QTimer::singleShot(25, this, [this, tries] { FitFrameIntoScreen(tries - 1); });
        return;
    }
    const QRect area = on->availableGeometry();
    resize(size().boundedTo(area.size() - extra));
    const QSize whole = size() + extra;
    move(
        std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() - whole.width() + 1)),
        std::clamp(frame.y(), area.top(),
                   std::max(area.top(), area.bottom() - whole.height() + 1)));
}
