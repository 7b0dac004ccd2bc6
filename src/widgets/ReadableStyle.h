#pragma once

#include <QProxyStyle>

// The program's look over the desktop's style, for low vision: every
// control that has the focus shows a solid frame that stands out from the
// window (from the moment a window opens, not only after the first Tab),
// and check boxes and radio buttons are drawn with lines that stand out in
// any palette, as large as the desktop font makes the text.
class TReadableStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Over a new instance of the application's style; indicators grown by
    // indicatorScale.
    explicit TReadableStyle(double indicatorScale);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
    void SetIndicatorScale(double scale);

    // The focus frame's width in pixels.
    int FocusWidth() const { return FocusWidth_; }

private:
    double Scale_;
    int FocusWidth_;
};

// The application's style becomes a readable one (once for the program; a
// later call only sets the scale).
void UseReadableStyle(double indicatorScale);
