#pragma once

#include <QFont>

class QWidget;

// Windows are laid out in pixels for a given screen density (96 or 120 pixels
// per inch) and the desktop's usual 9-point font; these turn their figures
// into this screen's pixels, grown by as much as the desktop font is larger.
double DialogScale(int designPpi);
// The desktop font's size against the design font: 1 for the usual font or
// a smaller one, 20 / 9 for a 20-point font. Read once, at the first call.
double FontScale();
// For a test that starts windows under another desktop font: read it anew.
void ResetFontScale();
int DialogScaled(int px, int designPpi);

// "MS Sans Serif" where it is installed, else the system's own font; the
// size is the character height in pixels at the design density (grown with
// the desktop font).
QFont DialogFont(double pixelHeight, int designPpi, bool bold = false);

// Places a dialog's controls, laid out in pixels at designPpi, on this screen.
class TDialogPlacer {
public:
    TDialogPlacer(const QWidget& dialog, int designPpi);
    int Px(int v) const;
    void Place(QWidget* w, int left, int top, int width, int height) const;
    // Labels and check boxes grow to their text, which this screen's font
    // may draw wider than the layout assumed.
    void PlaceText(QWidget* w, int left, int top, int width, int height) const;

private:
    double Scale_;
};

// Puts a top-level window in the middle of its screen.
void CentreOnScreen(QWidget& window);
// Puts a top-level window, sized already, over the middle of its parent's
// window (of the screen where it has none shown), and wholly on that screen.
void CentreOnParent(QWidget& window);
// Moves a top-level window as little as needed to lie wholly on its screen.
void KeepOnScreen(QWidget& window);
