#include "widgets/ReadableStyle.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <cmath>

#include "widgets/Contrast.h"

namespace {

void DrawFocusFrame(QPainter* painter, const QRect& rect, const QPalette& palette, int width) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(Qt::NoPen);
    painter->setBrush(FocusColour(palette));
    const QRect r = rect;
    painter->drawRect(QRect(r.left(), r.top(), r.width(), width));
    painter->drawRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width));
    painter->drawRect(QRect(r.left(), r.top(), width, r.height()));
    painter->drawRect(QRect(r.right() - width + 1, r.top(), width, r.height()));
    painter->restore();
}

bool Focused(const QStyleOption* option) {
    return option && option->state.testFlag(QStyle::State_HasFocus);
}

// The edge of a box or button, which the style may draw too faintly for the
// palette (black on black in a high-contrast one).
void DrawEdge(QPainter* painter, const QRect& rect, const QPalette& palette) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(IndicatorLineColour(palette));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

QString ApplicationStyleKey() {
    const QStyle* style = QApplication::style();
    while (const auto* proxy = qobject_cast<const QProxyStyle*>(style))
        style = proxy->baseStyle();
    return style ? style->name() : QString();
}

} // namespace

TReadableStyle::TReadableStyle(double indicatorScale)
    : QProxyStyle(QStyleFactory::create(ApplicationStyleKey())),
      Scale_(std::max(1.0, indicatorScale)), FocusWidth_(2) {}

int TReadableStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                const QWidget* widget) const {
    const int value = QProxyStyle::pixelMetric(metric, option, widget);
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        return static_cast<int>(std::lround(value * Scale_));
    default:
        return value;
    }
}

void TReadableStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const {
    switch (element) {
    case PE_FrameFocusRect:
        // Whether or not the keyboard moved the focus yet.
        DrawFocusFrame(painter, option->rect, option->palette, FocusWidth_);
        return;
    case PE_IndicatorCheckBox:
    case PE_IndicatorRadioButton: {
        const QPalette& pal = option->palette;
        const bool round = element == PE_IndicatorRadioButton;
        const int line = std::max(1, static_cast<int>(std::lround(Scale_)));
        const QRect r = option->rect.adjusted(0, 0, -1, -1);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, round);
        painter->setPen(QPen(IndicatorLineColour(pal), line));
        painter->setBrush(pal.color(QPalette::Base));
        const QRectF box = QRectF(r).adjusted(line / 2.0, line / 2.0, -line / 2.0, -line / 2.0);
        if (round)
            painter->drawEllipse(box);
        else
            painter->drawRect(box);
        const QColor mark = pal.color(QPalette::Text);
        if (option->state.testFlag(State_On)) {
            painter->setRenderHint(QPainter::Antialiasing, true);
            if (round) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(mark);
                const qreal inset = box.width() * 0.28;
                painter->drawEllipse(box.adjusted(inset, inset, -inset, -inset));
            } else {
                QPen pen(mark, std::max(1.5, box.width() / 7.0));
                pen.setCapStyle(Qt::RoundCap);
                pen.setJoinStyle(Qt::RoundJoin);
                painter->setPen(pen);
                const QPointF a(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
                const QPointF b(box.left() + box.width() * 0.42, box.top() + box.height() * 0.74);
                const QPointF c(box.left() + box.width() * 0.78, box.top() + box.height() * 0.28);
                painter->drawPolyline(QPolygonF{a, b, c});
            }
        } else if (option->state.testFlag(State_NoChange) && !round) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(mark);
            const qreal inset = box.width() * 0.25;
            painter->drawRect(
                box.adjusted(inset, box.height() * 0.42, -inset, -box.height() * 0.42));
        }
        painter->restore();
        return;
    }
    case PE_FrameLineEdit:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        DrawEdge(painter, option->rect, option->palette);
        if (Focused(option))
            DrawFocusFrame(painter, option->rect, option->palette, FocusWidth_);
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void TReadableStyle::drawControl(ControlElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const {
    if (element == CE_PushButton) {
        // The style's own mark of a focused button waits for the first Tab.
        QStyleOptionButton plain;
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option))
            plain = *button;
        plain.state &= ~State_HasFocus;
        QProxyStyle::drawControl(element, &plain, painter, widget);
        DrawEdge(painter, option->rect, option->palette);
        if (Focused(option))
            DrawFocusFrame(painter, option->rect.adjusted(2, 2, -2, -2), option->palette,
                           FocusWidth_);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
    // A multi-line box shows its edge and focus on its frame.
    if (element == CE_ShapedFrame && qobject_cast<const QAbstractScrollArea*>(widget)) {
        DrawEdge(painter, option->rect, option->palette);
        if (Focused(option))
            DrawFocusFrame(painter, option->rect, option->palette, FocusWidth_);
    }
}

void TReadableStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                        QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control != CC_ComboBox && control != CC_SpinBox)
        return;
    DrawEdge(painter, option->rect, option->palette);
    if (Focused(option))
        DrawFocusFrame(painter, option->rect, option->palette, FocusWidth_);
}

void TReadableStyle::SetIndicatorScale(double scale) {
    Scale_ = std::max(1.0, scale);
}

void UseReadableStyle(double indicatorScale) {
    if (auto* style = qobject_cast<TReadableStyle*>(QApplication::style()))
        style->SetIndicatorScale(indicatorScale);
    else
        QApplication::setStyle(new TReadableStyle(indicatorScale));
}
