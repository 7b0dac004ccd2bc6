/*
 * Builds tool button icons, either from the desktop's icon theme or drawn in code. ToolIcon asks
 * ThemeName for a theme name and falls back to DrawnIcon, which wraps a TDrawnIconEngine in a
 * QIcon. The engine sends paint, pixmap and scaledPixmap alike to Render, which makes a fresh
 * image, scales its painter to the 16 by 16 grid and calls Draw. Draw composes each picture from
 * Page, TextLines, Arrow, Badge, Table and direct painter calls. kInk and kPaper are state shared
 * by all icons, so Render has to set them before each Draw.
 */
#include "app/ToolIcons.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace {

// The lines and the paper follow the palette, so that the pictures read on a
// dark tool bar too; the tints are the same everywhere.
QColor kInk(0x3b, 0x42, 0x52);
// Not const, like kInk: Render overwrites both from the palette before it calls Draw, so the
// values given here never reach a picture. A new caller of Draw would have to set them first.
QColor kPaper(0xff, 0xff, 0xff);
const QColor kWhite(0xff, 0xff, 0xff);
const QColor kBlue(0x2f, 0x7d, 0xd1);
const QColor kLightBlue(0xd6, 0xe7, 0xfa);
const QColor kGreen(0x2e, 0x9e, 0x4f);
const QColor kLightGreen(0xcf, 0xef, 0xd8);
const QColor kRed(0xd9, 0x45, 0x3b);
const QColor kLightRed(0xfa, 0xd4, 0xd0);
const QColor kAmber(0xf2, 0xc1, 0x4e);
const QColor kDarkAmber(0xc9, 0x8e, 0x1c);
const QColor kGray(0x8a, 0x93, 0x9e);
const QColor kLightGray(0xe4, 0xe8, 0xec);

// All drawings are made on a 16 by 16 grid.
QPen Pen(const QColor& c, qreal w = 1.0) {
    // Round caps reach half the pen's width past both ends of a line, so a stroke 1.6 wide
    // starting at x 1.5 begins at 0.7. Coordinates near the edge of the grid have to leave room
    // for that.
    QPen p(c, w);
    p.setJoinStyle(Qt::RoundJoin);
    p.setCapStyle(Qt::RoundCap);
    return p;
}

// Outlines a sheet whose top right corner is cut off by fold, then lays the turned-down flap over
// the cut. For the New picture, r spans x 2.5 to 12.5 from y 1.5, so the cut runs from (9, 1.5) to
// (12.5, 5).
void Page(QPainter& p, const QRectF& r, qreal fold = 3.5) {
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(Pen(kInk));
    p.setBrush(kPaper);
    p.drawPath(path);
    // Left open on purpose of the stroke: filling closes the triangle by itself, and its slanted
    // side is already drawn by the page's outline.
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    p.setBrush(kLightGray);
    p.drawPath(corner);
}

// Line i lies at top + i * step, so top 10.5 with two lines gives y 10.5 and 12.5. The painter is
// left with the thin ink pen, so whatever is drawn next has to set its own.
void TextLines(QPainter& p, qreal left, qreal right, qreal top, int count, qreal step = 2.0) {
    p.setPen(Pen(kInk, 0.8));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(left, top + i * step), QPointF(right, top + i * step));
}

// Draws the shaft, then a filled triangle whose point lies 1.2 beyond to and whose base lies 3
// before it. The Import arrow, from (0.8, 8) to (7.2, 8), gets its point at (8.4, 8) and its base
// corners at (4.2, 5) and (4.2, 11). Leave room for the overshoot when placing to.
void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& c, qreal width = 2.0) {
    p.setPen(Pen(c, width));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const qreal len = std::hypot(d.x(), d.y());
    // u is the direction of unit length and n the same turned by a right angle, which lets one
    // formula serve arrows at every slant. The two points must differ, as their distance is the
    // divisor.
    const QPointF u = d / len, n(-u.y(), u.x());
    const qreal head = 3.0;
    QPainterPath tip;
    tip.moveTo(to + u * 1.2);
    tip.lineTo(to - u * head + n * head);
    tip.lineTo(to - u * head - n * head);
    tip.closeSubpath();
    p.setPen(Pen(c, 1.0));
    p.setBrush(c);
    p.drawPath(tip);
}

// The white outline sets the disc off from the picture beneath, so a badge is drawn last.
void Badge(QPainter& p, QPointF c, const QColor& fill, bool plus) {
    p.setPen(Pen(kWhite, 1.0));
    p.setBrush(fill);
    p.drawEllipse(c, 3.6, 3.6);
    p.setPen(Pen(kWhite, 1.5));
    // The strokes of the cross run diagonally, so 1.5 each way reaches about 2.1 from the centre,
    // close to the 2.0 of the plus.
    const qreal a = plus ? 2.0 : 1.5;
    if (plus) {
        p.drawLine(c + QPointF(-a, 0), c + QPointF(a, 0));
        p.drawLine(c + QPointF(0, -a), c + QPointF(0, a));
    } else {
        p.drawLine(c + QPointF(-a, -a), c + QPointF(a, a));
        p.drawLine(c + QPointF(-a, a), c + QPointF(a, -a));
    }
}

// A small table of three columns and three rows; band is the row (rows true)
// or column to tint, -1 for none.
void Table(QPainter& p, bool rows, int band, const QColor& tint) {
    // The height of 12 is a heading of 3 and three rows of 3; each column is 13 / 3 wide. Row band
    // 1 therefore covers y 7.5 to 10.5, and column band 2 starts at x 10.17, below the heading.
    const QRectF r(1.5, 1.5, 13, 12);
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setBrush(kLightBlue);
    p.drawRect(QRectF(r.left(), r.top(), r.width(), 3));
    if (band >= 0) {
        p.setBrush(tint);
        if (rows)
            p.drawRect(QRectF(r.left(), r.top() + 3 + band * 3, r.width(), 3));
        else
            p.drawRect(QRectF(r.left() + band * (r.width() / 3), r.top() + 3, r.width() / 3, 9));
    }
    // The frame and rules come after the fills, which would otherwise cover half of each line's
    // width.
    p.setPen(Pen(kInk, 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    for (int i = 1; i < 4; ++i)
        p.drawLine(QPointF(r.left(), r.top() + i * 3), QPointF(r.right(), r.top() + i * 3));
    // Two inner rules part three columns, while the loop above needs three, as the heading's lower
    // edge is one of them.
    for (int i = 1; i < 3; ++i) {
        const qreal x = r.left() + i * r.width() / 3;
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
    }
}

// Later shapes cover earlier ones, so the order of calls within a case is part of the picture. The
// helpers leave their own pen and brush on the painter, so a case sets both again before drawing a
// shape of its own after them.
void Draw(QPainter& p, TToolPicture picture) {
    switch (picture) {
    case TToolPicture::New:
        Page(p, QRectF(2.5, 1.5, 10, 13));
        Badge(p, QPointF(11.8, 11.8), kGreen, true);
        break;
    case TToolPicture::Open: {
        QPainterPath back;
        back.moveTo(1.5, 13.5);
        back.lineTo(1.5, 3);
        back.lineTo(5.5, 3);
        back.lineTo(7, 4.5);
        back.lineTo(13, 4.5);
        back.lineTo(13, 13.5);
        back.closeSubpath();
        p.setPen(Pen(kDarkAmber));
        p.setBrush(kDarkAmber.lighter(130));
        p.drawPath(back);
        QPainterPath front;
        front.moveTo(1.5, 13.5);
        front.lineTo(4, 7);
        front.lineTo(15, 7);
        front.lineTo(13, 13.5);
        front.closeSubpath();
        // Only the brush changes: the front flap keeps the dark amber outline set for the back.
        p.setBrush(kAmber);
        p.drawPath(front);
        break;
    }
    case TToolPicture::Save:
        p.setPen(Pen(kBlue.darker(140)));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
        p.setPen(Qt::NoPen);
        p.setBrush(kLightGray);
        p.drawRect(QRectF(4.5, 1.5, 7, 4.5));
        p.setBrush(kInk);
        p.drawRect(QRectF(8.5, 2.3, 1.6, 3));
        p.setBrush(kPaper);
        p.drawRect(QRectF(3.5, 8.5, 9, 6));
        TextLines(p, 5, 11, 10.5, 2);
        break;
    case TToolPicture::Install:
        p.setPen(Pen(kInk));
        p.setBrush(kGray.darker(110));
        p.drawRoundedRect(QRectF(3.5, 0.5, 9, 15), 2, 2);
        p.setBrush(kLightGreen);
        p.setPen(Pen(kInk, 0.8));
        p.drawRect(QRectF(5, 2, 6, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(kLightGray);
        for (qreal x : {5.8, 8.0, 10.2})
            p.drawEllipse(QPointF(x, 12.7), 0.9, 0.9);
        Arrow(p, QPointF(8, 2.8), QPointF(8, 7.2), kGreen, 1.6);
        break;
    case TToolPicture::Print:
        p.setPen(Pen(kInk));
        p.setBrush(kPaper);
        p.drawRect(QRectF(4, 1.5, 8, 5));
        p.setBrush(kGray);
        p.drawRoundedRect(QRectF(1, 5.5, 14, 6.5), 1.2, 1.2);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(12.5, 7.5), 0.8, 0.8);
        p.setPen(Pen(kInk));
        p.setBrush(kPaper);
        p.drawRect(QRectF(4, 9.5, 8, 5.5));
        TextLines(p, 5.5, 10.5, 11.5, 2);
        break;
    case TToolPicture::Import:
        Page(p, QRectF(5.5, 1.5, 9, 13));
        TextLines(p, 8, 12.5, 6.5, 4);
        Arrow(p, QPointF(0.8, 8), QPointF(7.2, 8), kGreen);
        break;
    case TToolPicture::Export:
        Page(p, QRectF(1.5, 1.5, 9, 13));
        TextLines(p, 3.5, 8, 6.5, 4);
        Arrow(p, QPointF(7.5, 8), QPointF(13.5, 8), kBlue);
        break;
    case TToolPicture::Cut:
        p.setPen(Pen(kInk, 1.4));
        p.drawLine(QPointF(5.6, 10.2), QPointF(11.2, 1.2));
        p.drawLine(QPointF(10.4, 10.2), QPointF(4.8, 1.2));
        p.setPen(Pen(kRed, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(4.5, 12.2), 2.4, 2.4);
        p.drawEllipse(QPointF(11.5, 12.2), 2.4, 2.4);
        break;
    case TToolPicture::Copy:
        Page(p, QRectF(1.5, 1.5, 8.5, 10), 2.5);
        // The front sheet's paper fill hides the part of the back sheet it overlaps, which is why
        // only the front one gets text lines.
        Page(p, QRectF(6, 5, 8.5, 10), 2.5);
        TextLines(p, 7.5, 12.5, 9, 3);
        break;
    case TToolPicture::Paste:
        p.setPen(Pen(kDarkAmber.darker(120)));
        p.setBrush(kDarkAmber);
        p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12.5), 1.2, 1.2);
        p.setPen(Pen(kInk, 0.8));
        p.setBrush(kLightGray);
        p.drawRoundedRect(QRectF(4, 1, 5, 3), 0.8, 0.8);
        Page(p, QRectF(6.5, 6, 8, 9.5), 2.5);
        TextLines(p, 8, 12.5, 10, 3);
        break;
    case TToolPicture::EditCell:
        Table(p, true, 1, kLightBlue.lighter(105));
        p.setPen(Pen(kInk, 0.5));
        p.setBrush(kAmber);
        {
            QPainterPath pencil;
            pencil.moveTo(14.8, 5.2);
            pencil.lineTo(9.2, 10.8);
            pencil.lineTo(7.4, 11.8);
            pencil.lineTo(8.2, 9.8);
            pencil.lineTo(13.8, 4.2);
            pencil.closeSubpath();
            p.drawPath(pencil);
        }
        p.setPen(Pen(kBlue.darker(130), 1.6));
        p.drawLine(QPointF(3.5, 8), QPointF(7, 8));
        break;
    case TToolPicture::Find:
        p.setPen(Pen(kInk, 2.4));
        // The handle goes first so that the lens covers its inner end: (10, 10) is about 4.95 from
        // the lens centre, and the lens outline reaches 4.6 + 0.8 = 5.4.
        p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
        p.setPen(Pen(kBlue, 1.6));
        p.setBrush(kLightBlue);
        p.drawEllipse(QPointF(6.5, 6.5), 4.6, 4.6);
        break;
    case TToolPicture::Replace:
        // Find's lens, smaller, over an arrow to what takes the text's place.
        p.setPen(Pen(kInk, 2.0));
        p.drawLine(QPointF(8.4, 8.4), QPointF(11, 11));
        p.setPen(Pen(kBlue, 1.4));
        p.setBrush(kLightBlue);
        p.drawEllipse(QPointF(5.5, 5.5), 3.8, 3.8);
        Arrow(p, QPointF(1.5, 14), QPointF(13.5, 14), kGreen, 1.6);
        break;
    case TToolPicture::SortNormal:
    case TToolPicture::SortReverse: {
        const bool normal = picture == TToolPicture::SortNormal;
        p.setPen(Pen(kInk, 1.6));
        for (int i = 0; i < 4; ++i) {
            // Normal gives lengths 2.5, 4.7, 6.9 and 9.1 from top to bottom; reverse gives the
            // same four the other way round. The arrow points down in both, so the bars and the
            // arrow's colour tell the two apart.
            const qreal len = normal ? 2.5 + i * 2.2 : 9.1 - i * 2.2;
            const qreal y = 2.5 + i * 3.6;
            p.drawLine(QPointF(1.5, y), QPointF(1.5 + len, y));
        }
        Arrow(p, QPointF(13, 1.5), QPointF(13, 12.5), normal ? kBlue : kGreen, 1.6);
        break;
    }
    case TToolPicture::AppendRow:
        Table(p, true, 2, kLightGreen);
        Badge(p, QPointF(12, 12), kGreen, true);
        break;
    case TToolPicture::InsertRow:
        Table(p, true, 1, kLightGreen);
        Badge(p, QPointF(12, 12), kGreen, true);
        break;
    case TToolPicture::DeleteRow:
        Table(p, true, 1, kLightRed);
        Badge(p, QPointF(12, 12), kRed, false);
        break;
    case TToolPicture::AppendColumn:
        Table(p, false, 2, kLightGreen);
        Badge(p, QPointF(12, 12), kGreen, true);
        break;
    case TToolPicture::InsertColumn:
        Table(p, false, 1, kLightGreen);
        Badge(p, QPointF(12, 12), kGreen, true);
        break;
    case TToolPicture::DeleteColumn:
        Table(p, false, 1, kLightRed);
        Badge(p, QPointF(12, 12), kRed, false);
        break;
    case TToolPicture::ReadMe: {
        p.setPen(Pen(kBlue.darker(130)));
        p.setBrush(kBlue);
        p.drawEllipse(QPointF(8, 8), 6.8, 6.8);
        p.setPen(Pen(kWhite, 1.9));
        p.setBrush(Qt::NoBrush);
        QPainterPath q;
        // The first curve arches from the left over the top to the right, the second swings back
        // to the middle at (8, 9.8); the dot below is a separate ellipse.
        q.moveTo(5.6, 6.2);
        q.cubicTo(5.6, 3.2, 10.4, 3.2, 10.4, 6.0);
        q.cubicTo(10.4, 7.8, 8, 7.8, 8, 9.8);
        p.drawPath(q);
        p.setPen(Qt::NoPen);
        p.setBrush(kWhite);
        p.drawEllipse(QPointF(8, 12.4), 1.1, 1.1);
        break;
    }
    case TToolPicture::Application:
        Table(p, true, 0, kLightBlue);
        break;
    case TToolPicture::Undo:
    case TToolPicture::Redo: {
        // A hook bent back to the left; Redo is its mirror image.
        if (picture == TToolPicture::Redo) {
            // Together these map x to 16 - x, so the arrow's point at 1.8 lands at 14.2. The
            // change stays on the painter, which does no harm because Render's painter draws a
            // single picture and then ends.
            p.translate(16, 0);
            p.scale(-1, 1);
        }
        QPainterPath hook;
        hook.moveTo(12.0, 13.5);
        hook.cubicTo(14.5, 8.0, 11.0, 5.5, 5.5, 6.0);
        p.setPen(Pen(kBlue, 2.0));
        p.setBrush(Qt::NoBrush);
        p.drawPath(hook);
        QPainterPath tip;
        tip.moveTo(1.8, 6.0);
        tip.lineTo(6.4, 2.4);
        tip.lineTo(6.4, 9.6);
        tip.closeSubpath();
        p.setPen(Pen(kBlue, 1.0));
        p.setBrush(kBlue);
        p.drawPath(tip);
        break;
    }
    }
}

// Keeps only which picture to draw and whose palette to use, no pixels, so a palette change shows
// at the next request without any notice to the engine.
class TDrawnIconEngine : public QIconEngine {
public:
    TDrawnIconEngine(TToolPicture picture, const QWidget* inkFrom)
        : Picture_(picture), InkFrom_(inkFrom) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        // The image is made in device pixels and drawn into the logical rect: on a device of ratio
        // 2, a rect of 16 by 16 gets 32 by 32 pixels and stays sharp.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QImage image = Render(rect.size(), dpr, mode);
        painter->drawImage(rect, image);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        QPixmap pm = QPixmap::fromImage(Render(size, scale, mode));
        // Render has already multiplied the size by scale, and the ratio tells Qt so: size 16 at
        // scale 2 is 32 pixels wide but is laid out as 16.
        pm.setDevicePixelRatio(scale);
        return pm;
    }

    // The copy follows the same widget; neither engine owns it.
    QIconEngine* clone() const override { return new TDrawnIconEngine(Picture_, InkFrom_); }
    QString key() const override { return QStringLiteral("VelmoDrawnIcon"); }

private:
    QImage Render(const QSize& size, qreal scale, QIcon::Mode mode) const {
        // Drawn anew each time, in the colours the palette has now.
        const QPalette palette = InkFrom_ ? InkFrom_->palette() : QGuiApplication::palette();
        // Only Disabled has colours of its own; the other modes, Selected among them, are drawn as
        // Active.
        const auto group = mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
        kInk = palette.color(group, QPalette::ButtonText);
        kPaper = palette.color(group, QPalette::Base);
        const QSize px = (QSizeF(size) * scale).toSize();
        QImage image(px, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the drawings leave much of the square
        // untouched.
        image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixels are changed directly below and
            // before the image is returned.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            const qreal side = std::min(px.width(), px.height());
            // Centres the largest square that fits: 48 by 32 pixels give a side of 32, a shift of
            // 8 to the right and a scale of 2. The shift must come before the scale, as it is
            // counted in pixels.
            p.translate((px.width() - side) / 2.0, (px.height() - side) / 2.0);
            p.scale(side / 16.0, side / 16.0);
            Draw(p, Picture_);
        }
        if (mode == QIcon::Disabled) {
            // The tints go grey; the lines keep the palette's disabled ink.
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb c = line[x];
                    const int g = qGray(c);
                    line[x] = qRgba(g, g, g, qAlpha(c)); // premultiplied: grey within alpha
                }
            }
        }
        return image;
    }

    TToolPicture Picture_;
    // Becomes null when the widget is destroyed, so an icon that outlives it turns to the
    // application's palette instead of a dangling pointer.
    QPointer<const QWidget> InkFrom_;
};

// Gives the icon name to look up in the theme, or null for a picture that is always our own
// drawing. A new picture lands in the default branch until it gets a case here.
const char* ThemeName(TToolPicture picture) {
    switch (picture) {
    case TToolPicture::New:
        return "document-new";
    case TToolPicture::Open:
        return "document-open";
    case TToolPicture::Save:
        return "document-save";
    case TToolPicture::Print:
        return "document-print";
    case TToolPicture::Cut:
        return "edit-cut";
    case TToolPicture::Copy:
        return "edit-copy";
    case TToolPicture::Paste:
        return "edit-paste";
    case TToolPicture::Find:
        return "edit-find";
    case TToolPicture::Replace:
        return "edit-find-replace";
    case TToolPicture::ReadMe:
        return "help-contents";
    case TToolPicture::Undo:
        return "edit-undo";
    case TToolPicture::Redo:
        return "edit-redo";
    default:
        // The table pictures have no common theme names; ours keep them alike.
        return nullptr;
    }
}

} // namespace

// The QIcon takes ownership of the engine and deletes it with its last copy; inkFrom stays the
// caller's.
QIcon DrawnIcon(TToolPicture picture, const QWidget* inkFrom) {
    return QIcon(new TDrawnIconEngine(picture, inkFrom));
}

namespace {
bool DesktopHasIconTheme() {
    // hicolor is what Qt falls back to when the desktop names no theme; it
    // holds programs' own icons, not a set of tool pictures, and searching
    // it would cost every start a few milliseconds for nothing.
    const QString theme = QIcon::themeName();
    return !theme.isEmpty() && theme != QLatin1String("hicolor");
}
} // namespace

// The name is tested first because it may be null, and the theme is searched only when there is
// one worth searching. A theme icon brings its own colours, so inkFrom matters only for the
// drawing.
QIcon ToolIcon(TToolPicture picture, const QWidget* inkFrom) {
    const char* name = ThemeName(picture);
    if (name && DesktopHasIconTheme() && QIcon::hasThemeIcon(QLatin1String(name)))
        return QIcon::fromTheme(QLatin1String(name));
    return DrawnIcon(picture, inkFrom);
}
