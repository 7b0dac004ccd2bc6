#pragma once

#include <QColor>
#include <QPalette>

// Colours chosen so that text, lines and focus marks stay readable in any
// palette, a dark or high-contrast one included.

// The contrast ratio of two colours (1 to 21) by their relative luminance.
double ContrastRatio(const QColor& a, const QColor& b);

// The least contrast every text drawn keeps against its fill.
inline constexpr double kTextContrast = 4.5;
// The least contrast of a line or mark that carries meaning (grid lines,
// focus frames, a check box's border) against what lies beside it.
inline constexpr double kLineContrast = 3.0;

// The colour of the same hue and saturation, darkened or lightened as
// little as needed to keep ratio against other (past it, where the end of
// the scale lies too near); the darkest or lightest of them when none does.
QColor AwayFrom(const QColor& colour, const QColor& other, double ratio);

struct TFillAndText {
    QColor Fill;
    QColor Text;
};

// A fill for text: the fill itself, darkened or lightened until the text
// reads on it.
TFillAndText ReadableFill(const QColor& fill, const QColor& text);

// The selected cells: the palette's highlight pair, made readable.
TFillAndText SelectionColours(const QPalette& palette);

// The headers of the current field and record: the program's own blue under
// the palette's highlighted-text colour, or where that pair reads badly the
// palette's own highlight pair, made readable.
TFillAndText CurrentHeaderColours(const QPalette& palette);

// The grid lines: the style's own colour, darkened or lightened until it
// stands out from the cells' background.
QColor GridLineColour(const QPalette& palette, const QColor& styleColour);

// The frame that marks the control with the focus: the window's text
// colour, which stands out from the window, the buttons' faces and the
// boxes' edges.
QColor FocusColour(const QPalette& palette);

// The border of a check box or radio button against the window.
QColor IndicatorLineColour(const QPalette& palette);
