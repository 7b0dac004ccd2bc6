#pragma once

#include <QColor>
#include <QPalette>

// Colours the grid draws with, chosen so that text and lines stay readable
// in any palette, a dark or high-contrast one included.

// The contrast ratio of two colours (1 to 21) by their relative luminance.
double ContrastRatio(const QColor& a, const QColor& b);

// The least contrast every text drawn keeps against its fill.
inline constexpr double kTextContrast = 4.5;

struct TFillAndText {
    QColor Fill;
    QColor Text;
};

// The headers of the current field and record: the program's own blue under
// the palette's highlighted-text colour, or where that pair reads badly the
// palette's own highlight pair; text black or white where even that fails.
TFillAndText CurrentHeaderColours(const QPalette& palette);

// The grid lines: the style's own colour while it stands out from the cells'
// background at all, else the palette's text colour.
QColor GridLineColour(const QPalette& palette, const QColor& styleColour);
