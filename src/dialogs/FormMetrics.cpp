/*
 * Converts sizes drawn for one pixel density to the density in use, and places widgets and windows
 * with them. The free functions measure the primary screen, while TFormPlacer takes its scale from
 * the form once, when it is constructed.
 */
#include "dialogs/FormMetrics.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

double FormScale(int designPpi) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen 96 is assumed, so a design at 120 gets the factor 0.8 and 25 pixels become
    // 20.
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return dpi / designPpi;
}

int FormScaled(int px, int designPpi) {
    return static_cast<int>(std::lround(px * FormScale(designPpi)));
}

QFont FormFont(double pixelHeight, int designPpi, bool bold) {
    // The family is looked up first, so that a system without it gets its own general font.
    const QString classic = QStringLiteral("MS Sans Serif");
    QFont font = QFontDatabase::hasFamily(classic)
                     ? QFont(classic)
                     : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Points follow the screen's density by themselves.
    font.setPointSizeF(pixelHeight * 72.0 / designPpi);
    font.setBold(bold);
    return font;
}

void CentreOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The available area leaves out task bars and the like.
    const QRect area = screen->availableGeometry();
    const QSize frame = window.frameGeometry().size();
    window.move(area.x() + (area.width() - frame.width()) / 2,
                area.y() + (area.height() - frame.height()) / 2);
}

TFormPlacer::TFormPlacer(const QWidget& form, int designPpi)
    : Scale_(form.logicalDpiY() / static_cast<double>(designPpi)) {}

int TFormPlacer::Px(int v) const {
    return static_cast<int>(std::lround(v * Scale_));
}

void TFormPlacer::Place(QWidget* w, int left, int top, int width, int height) const {
    w->setGeometry(Px(left), Px(top), Px(width), Px(height));
}

void TFormPlacer::PlaceText(QWidget* w, int left, int top, int width, int height) const {
    // The size hint is the lower limit, so a text wider than its scaled box is not cut off.
    w->setGeometry(Px(left), Px(top), std::max(Px(width), w->sizeHint().width()),
                   std::max(Px(height), w->sizeHint().height()));
}
