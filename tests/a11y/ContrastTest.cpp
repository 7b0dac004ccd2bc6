// The grid's colours under the default, a dark and a high-contrast palette:
// every text drawn keeps 4.5:1, the lines stay in sight, and the default
// palette draws as it always did.
#include <QStyle>
#include <QStyleOption>

#include "../app/MainWindowFixture.h"
#include "widgets/Contrast.h"

namespace {

QPalette DarkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Dark, QColor(0x23, 0x23, 0x23));
    p.setColor(QPalette::Mid, QColor(0x2C, 0x2C, 0x2C));
    return p;
}

// Black everywhere, white text, the selection cyan with black text.
QPalette HighContrastPalette() {
    QPalette p;
    for (QPalette::ColorRole role :
         {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Dark, QPalette::Mid,
          QPalette::Shadow, QPalette::Light, QPalette::Midlight, QPalette::AlternateBase})
        p.setColor(role, Qt::black);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, Qt::white);
    p.setColor(QPalette::Highlight, QColor(0x1A, 0xEB, 0xFF));
    p.setColor(QPalette::HighlightedText, Qt::black);
    return p;
}

TEST(ContrastRatio, KnownPairs) {
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
    // The program's blue under white and under black.
    EXPECT_NEAR(ContrastRatio(QColor(0x00, 0x70, 0xC0), Qt::white), 5.1, 0.05);
    EXPECT_NEAR(ContrastRatio(QColor(0x00, 0x70, 0xC0), Qt::black), 4.1, 0.05);
}

class ContrastTest : public MainWindowTest,
                     public ::testing::WithParamInterface<std::pair<const char*, QPalette>> {
protected:
    QColor StyleGridColour(const QPalette& palette) {
        QStyleOption option;
        option.palette = palette;
        return QColor::fromRgba(static_cast<QRgb>(
            QApplication::style()->styleHint(QStyle::SH_Table_GridLineColor, &option)));
    }
};

TEST_P(ContrastTest, TextsReadAndLinesShow) {
    const QPalette& palette = GetParam().second;
    const TFillAndText current = CurrentHeaderColours(palette);
    EXPECT_GE(ContrastRatio(current.Fill, current.Text), kTextContrast);
    EXPECT_GE(ContrastRatio(palette.color(QPalette::Button), palette.color(QPalette::ButtonText)),
              kTextContrast);
    EXPECT_GE(ContrastRatio(palette.color(QPalette::Base), palette.color(QPalette::Text)),
              kTextContrast);
    const QColor line = GridLineColour(palette, StyleGridColour(palette));
    EXPECT_GE(ContrastRatio(line, palette.color(QPalette::Base)), 1.5);
    if (std::string(GetParam().first) != "default") { // the style's own line is lost there
        EXPECT_GE(ContrastRatio(line, palette.color(QPalette::Base)), kTextContrast);
    }

    // What the grid draws: the current field's header and a grid line.
    OpenTable(3, 3);
    Grid().setPalette(palette);
    Grid().viewport()->repaint();
    const QImage header = Grid().horizontalHeader()->grab().toImage();
    const int right = Grid().horizontalHeader()->sectionViewportPosition(0) +
                      Grid().horizontalHeader()->sectionSize(0);
    EXPECT_EQ(header.pixelColor(right - 4, header.height() - 4), current.Fill);
    if (const char* dir = std::getenv("VELMO_SHOT_DIR"))
        Window->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/palette-") +
                            QString::fromLatin1(GetParam().first).replace(QLatin1Char(' '), '-') +
                            QStringLiteral(".png"));
    const QImage cells = Grid().viewport()->grab().toImage();
    const QRect cell = Grid().visualRect(Grid().model()->index(1, 1));
    EXPECT_EQ(cells.pixelColor(cell.right() + 1, cell.center().y()), // the line beside it
              GridLineColour(Grid().palette(), StyleGridColour(Grid().palette())));
}

INSTANTIATE_TEST_SUITE_P(Palettes, ContrastTest,
                         ::testing::Values(std::pair{"default", QPalette()},
                                           std::pair{"dark", DarkPalette()},
                                           std::pair{"high contrast", HighContrastPalette()}),
                         [](const auto& info) {
                             std::string name = info.param.first;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST_F(MainWindowTest, DefaultPaletteDrawsAsItAlwaysDid) {
    const QPalette palette;
    const TFillAndText current = CurrentHeaderColours(palette);
    EXPECT_EQ(current.Fill, QColor(0x00, 0x70, 0xC0));
    EXPECT_EQ(current.Text, palette.color(QPalette::HighlightedText));
    const QColor dark = palette.color(QPalette::Dark);
    EXPECT_EQ(GridLineColour(palette, dark), dark);
}

TEST_F(MainWindowTest, HighContrastHeadersTakeTheHighlightAndLinesTheText) {
    const QPalette palette = HighContrastPalette();
    const TFillAndText current = CurrentHeaderColours(palette);
    EXPECT_EQ(current.Fill, palette.color(QPalette::Highlight));
    EXPECT_EQ(current.Text, palette.color(QPalette::HighlightedText));
    EXPECT_EQ(GridLineColour(palette, Qt::black), palette.color(QPalette::Text));
}

} // namespace
