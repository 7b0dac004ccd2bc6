#pragma once

#include <QFontMetricsF>
#include <QPaintDevice>
#include <cmath>
#include <string>

#include "files/AnsiText.h"
#include "print/render/PrintRender.h"

// The printing fonts measured the plain way: every text shaped whole, each
// try of a cut included. What the printing's own measure is checked and
// timed against.
class TShapedMeasure : public TTextMeasure {
public:
    TShapedMeasure(const TPrinterFonts& fonts, QPaintDevice& device)
        : Fonts_(fonts), Device_(device) {}
    int TextWidth(TPrintFont font, const std::string& text) const override {
        const QFontMetricsF metrics(Fonts_.Font(font), &Device_);
        return static_cast<int>(
            std::ceil(metrics.horizontalAdvance(FromAnsi(text)) * 254.0 / Device_.logicalDpiX()));
    }

private:
    const TPrinterFonts& Fonts_;
    QPaintDevice& Device_;
};
