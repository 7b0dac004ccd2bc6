/*
 * Picks header and grid line colours by measured contrast. Each choice tries the preferred colour
 * first and falls back on the palette when ContrastRatio is below the limit. Colours are compared
 * by luminance alone, so alpha plays no part.
 */
#include "widgets/Contrast.h"

#include <algorithm>
#include <cmath>

namespace {

double Linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c) {
    return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

const QColor kOwnHeaderFill(0x00, 0x70, 0xC0);
// Below this a line is lost in the cells around it (black on black).
constexpr double kVisibleLine = 1.5;

QColor ReadableOn(const QColor& fill, const QColor& wanted) {
    if (ContrastRatio(fill, wanted) >= kTextContrast)
        return wanted;
    const QColor black(Qt::black), white(Qt::white);
    // The two ratios multiply to 21, so the larger is at least about 4.58 and meets kTextContrast
    // on any fill.
    return ContrastRatio(fill, black) >= ContrastRatio(fill, white) ? black : white;
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    // Black and white give 1.05 / 0.05 = 21, in either order.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TFillAndText CurrentHeaderColours(const QPalette& palette) {
    const QColor text = palette.color(QPalette::HighlightedText);
    if (ContrastRatio(kOwnHeaderFill, text) >= kTextContrast)
        return {kOwnHeaderFill, text};
    const QColor fill = palette.color(QPalette::Highlight);
    return {fill, ReadableOn(fill, text)};
}

QColor GridLineColour(const QPalette& palette, const QColor& styleColour) {
    const QColor base = palette.color(QPalette::Base);
    if (ContrastRatio(styleColour, base) >= kVisibleLine)
        return styleColour;
    return palette.color(QPalette::Text);
}
