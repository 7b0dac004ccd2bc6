#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include "widgets/CellText.h"

namespace {

// A cell's text drawn as the grid draws it: from the left, one line, into a
// clip of the cell's width.
QImage Drawn(const QString& text, const QFont& font, int width) {
    QImage image(width, 24, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.setClipRect(QRect(0, 0, width, 24));
    painter.drawText(QRect(2, 2, width + 4096, 24),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    return image;
}

// What is cut off is never what shows: the cell looks the same drawn from
// the start alone, whatever its characters' widths, pairs and ligatures.
TEST(TextReachingPast, ShowsWhatTheWholeTextShows) {
    const struct {
        const char* What;
        QString Text;
        bool Cut; // long enough to lose its end
    } cases[] = {
        {"narrow letters", QString(199, QLatin1Char('i')), true},
        {"wide letters", QString(199, QLatin1Char('W')), true},
        {"kerned pairs", QStringLiteral("AVAWAVATAYLTVAWAVAP.").repeated(10), true},
        {"ligatures", QStringLiteral("office affluent fjord ").repeated(9), true},
        {"words and digits", QStringLiteral("r0001c01 Caf\u00e9 na\u00efve 12 345 ").repeated(8),
         true},
        {"short", QStringLiteral("Ann"), false},
        {"a tab early on", QStringLiteral("a\tb").repeated(60), false},
        {"a soft hyphen early on", QStringLiteral("ab\u00adcd").repeated(40), false},
    };
    QFont font;
    font.setPixelSize(13);
    const QFontMetrics metrics(font);
    for (const auto& c : cases) {
        for (const int width : {10, 60, 184}) {
            SCOPED_TRACE(std::string(c.What) + ", " + std::to_string(width) + " px");
            const QString start = TextReachingPast(c.Text, metrics, width);
            EXPECT_TRUE(c.Text.startsWith(start));
            EXPECT_EQ(start.size() < c.Text.size(), c.Cut);
            EXPECT_EQ(Drawn(start, font, width), Drawn(c.Text, font, width));
        }
    }
}

} // namespace
