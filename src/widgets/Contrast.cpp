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

} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a), lb = Luminance(b);
    // Black and white give 1.05 / 0.05 = 21, in either order.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor AwayFrom(const QColor& colour, const QColor& other, double ratio) {
    if (ContrastRatio(colour, other) >= ratio)
        return colour;
    // Darker where the other colour is the lighter one.
    const bool darker = Luminance(other) > Luminance(colour);
    float h = 0, s = 0, l = 0, a = 0;
    colour.toHsl().getHslF(&h, &s, &l, &a);
    h = std::max(h, 0.0f); // a grey has no hue
    // In the eight bits a pixel has: the ratio holds for what is drawn.
    const auto shade = [&](double lightness) {
        return QColor(QColor::fromHslF(h, s, static_cast<float>(lightness), a).rgba());
    };
    double near = l, far = darker ? 0.0 : 1.0;
    if (ContrastRatio(shade(far), other) < ratio) {
        // Too near the end of the scale: the first shade past the other
        // colour that keeps the ratio, else the end.
        const double step = darker ? 1.0 / 256 : -1.0 / 256;
        for (double at = l; at >= 0 && at <= 1; at += step)
            if (ContrastRatio(shade(at), other) >= ratio)
                return shade(at);
        return shade(far);
    }
    // Luminance grows with lightness: halve the step to the nearest shade.
    for (int i = 0; i < 24; ++i) {
        const double mid = (near + far) / 2;
        (ContrastRatio(shade(mid), other) >= ratio ? far : near) = mid;
    }
    return shade(far);
}

TFillAndText ReadableFill(const QColor& fill, const QColor& text) {
    // Black or white keeps 4.5:1 against any text, so some shade does.
    return {AwayFrom(fill, text, kTextContrast), text};
}

TFillAndText SelectionColours(const QPalette& palette) {
    return ReadableFill(palette.color(QPalette::Highlight),
                        palette.color(QPalette::HighlightedText));
}

TFillAndText CurrentHeaderColours(const QPalette& palette) {
    const QColor text = palette.color(QPalette::HighlightedText);
    if (ContrastRatio(kOwnHeaderFill, text) >= kTextContrast)
        return {kOwnHeaderFill, text};
    return SelectionColours(palette);
}

QColor GridLineColour(const QPalette& palette, const QColor& styleColour) {
    const QColor base = palette.color(QPalette::Base);
    const QColor line = AwayFrom(styleColour, base, kLineContrast);
    return ContrastRatio(line, base) >= kLineContrast ? line : palette.color(QPalette::Text);
}

QColor FocusColour(const QPalette& palette) {
    // A tinted mark may fall on a button's lighter face or beside a box's
    // edge line; the window's text colour stands out from all of them.
    return palette.color(QPalette::WindowText);
}

QColor IndicatorLineColour(const QPalette& palette) {
    const QColor window = palette.color(QPalette::Window);
    const QColor line = AwayFrom(palette.color(QPalette::Mid), window, kLineContrast);
    return ContrastRatio(line, window) >= kLineContrast ? line
                                                        : palette.color(QPalette::WindowText);
}
