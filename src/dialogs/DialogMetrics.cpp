#include "dialogs/DialogMetrics.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace {
// The desktop font the layouts were drawn with.
constexpr double kDesignPointSize = 9.0;
double FontScale_ = 0;
} // namespace

double FontScale() {
    if (FontScale_ <= 0) {
        // The application font is the desktop's until a window sets its own;
        // every window here sets its own on itself, never on the application.
        const QFont desktop = QApplication::font();
        double points = desktop.pointSizeF();
        if (points <= 0) { // given in pixels
            const QScreen* screen = QGuiApplication::primaryScreen();
            points = desktop.pixelSize() * 72.0 / (screen ? screen->logicalDotsPerInchY() : 96.0);
        }
        FontScale_ = std::max(1.0, points / kDesignPointSize);
    }
    return FontScale_;
}

void ResetFontScale() {
    FontScale_ = 0;
}

double DialogScale(int designPpi) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return dpi / designPpi * FontScale();
}

int DialogScaled(int px, int designPpi) {
    return static_cast<int>(std::lround(px * DialogScale(designPpi)));
}

QFont DialogFont(double pixelHeight, int designPpi, bool bold) {
    const QString classic = QStringLiteral("MS Sans Serif");
    QFont font = QFontDatabase::hasFamily(classic)
                     ? QFont(classic)
                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Points follow the screen's density by themselves.
    font.setPointSizeF(pixelHeight * 72.0 / designPpi * FontScale());
    font.setBold(bold);
    return font;
}

void CentreOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame = window.frameGeometry().size();
    window.move(area.x() + (area.width() - frame.width()) / 2,
                area.y() + (area.height() - frame.height()) / 2);
}

TDialogPlacer::TDialogPlacer(const QWidget& placer, int designPpi)
    : Scale_(placer.logicalDpiY() / static_cast<double>(designPpi) * FontScale()) {}

int TDialogPlacer::Px(int v) const {
    return static_cast<int>(std::lround(v * Scale_));
}

void TDialogPlacer::Place(QWidget* w, int left, int top, int width, int height) const {
    w->setGeometry(Px(left), Px(top), Px(width), Px(height));
}

void TDialogPlacer::PlaceText(QWidget* w, int left, int top, int width, int height) const {
    w->setGeometry(Px(left), Px(top), std::max(Px(width), w->sizeHint().width()),
                   std::max(Px(height), w->sizeHint().height()));
}

namespace {
// Where a window of frame size frame lies nearest to at, wholly in area
// (at its top left where it is larger).
QPoint Within(const QRect& area, QPoint at, const QSize& frame) {
    return {
        std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())),
        std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()))};
}

const QScreen* ScreenOf(const QWidget& window) {
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}
} // namespace

void CentreOnParent(QWidget& window) {
    const QWidget* parent = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    if (parent && !parent->isVisible())
        parent = nullptr;
    const QScreen* screen = ScreenOf(parent ? *parent : window);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QPoint centre = parent ? parent->frameGeometry().center() : area.center();
    // A window not shown yet has no frame: it will get one like its parent's.
    QSize frame = window.frameGeometry().size();
    if (parent && frame == window.size())
        frame += parent->frameGeometry().size() - parent->size();
    window.move(Within(area, centre - QPoint(frame.width() / 2, frame.height() / 2), frame));
}

void KeepOnScreen(QWidget& window) {
    if (const QScreen* screen = ScreenOf(window)) {
        const QRect frame = window.frameGeometry();
        const QPoint at = Within(screen->availableGeometry(), frame.topLeft(), frame.size());
        if (at != frame.topLeft())
            window.move(at);
    }
}
