// The windows' colours under the default, a dark and a high-contrast
// palette, measured on screenshots of the real windows: every text keeps
// 4.5:1 against its fill, and lines, focus marks, tool-bar pictures and
// check boxes 3:1 against what lies beside them.
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOption>

#include "../app/MainWindowFixture.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/EditCellDialog.h"
#include "dialogs/FindDialog.h"
#include "dialogs/ImportPreviewDialog.h"
#include "dialogs/NewDatabaseDialog.h"
#include "dialogs/PropertiesDialog.h"
#include "dialogs/ReadMeWindow.h"
#include "dialogs/RecordView.h"
#include "dialogs/ReplaceDialog.h"
#include "widgets/Contrast.h"

namespace {

// setColor without a group writes the active, inactive and disabled groups alike. Roles not set
// here, Light and Shadow among them, keep the default palette's colours.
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
    // Dark and Mid go black together with Base, so a grid line taken from either has a ratio of 1
    // and GridLineColour must pick another colour.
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

// The pixel of the area that stands out most from a colour: the ink of a
// text or a line drawn there.
double MostApart(const QImage& image, const QRect& area, const QColor& from) {
    double best = 1;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = std::max(best, ContrastRatio(image.pixelColor(x, y), from));
    return best;
}

TEST(ContrastRatio, KnownPairs) {
    // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance: 1.05 / 0.05 = 21 for
    // black and white, and 1, the lowest value, for equal colours.
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
    // The program's blue under white and under black.
    EXPECT_NEAR(ContrastRatio(QColor(0x00, 0x70, 0xC0), Qt::white), 5.1, 0.05);
    // The blue's luminance is near 0.154, so white gives 1.05 / 0.204, about 5.1, and black 0.204
    // / 0.05, about 4.1. White text passes 4.5 on it, black text does not.
    EXPECT_NEAR(ContrastRatio(QColor(0x00, 0x70, 0xC0), Qt::black), 4.1, 0.05);
}

// A fill too light for white text is darkened, one too dark for black text
// lightened, each as little as needed and keeping its hue.
TEST(ContrastRatio, ReadableFillShadesTheFillKeepingItsHue) {
    const struct {
        QColor Fill, Text;
        bool Shaded;
    } cases[] = {
        {QColor(0x30, 0x8C, 0xC6), Qt::white, true},  // 3.69:1 before
        {QColor(0x2A, 0x82, 0xDA), Qt::white, true},  // darkened
        {QColor(0x1A, 0x4D, 0x80), Qt::black, true},  // lightened
        {QColor(0x00, 0x70, 0xC0), Qt::white, false}, // reads already
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fill.name().toStdString() + " under " + c.Text.name().toStdString());
        const TFillAndText got = ReadableFill(c.Fill, c.Text);
        EXPECT_GE(ContrastRatio(got.Fill, got.Text), kTextContrast);
        EXPECT_LT(ContrastRatio(got.Fill, got.Text), kTextContrast + (c.Shaded ? 0.05 : 21));
        EXPECT_EQ(got.Text, c.Text);
        EXPECT_NEAR(got.Fill.hslHueF(), c.Fill.hslHueF(), 0.01);
        EXPECT_EQ(got.Fill == c.Fill, !c.Shaded);
    }
}

class ContrastTest : public MainWindowTest,
                     public ::testing::WithParamInterface<std::pair<const char*, QPalette>> {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        Window->setPalette(GetParam().second);
    }
    void Shot(QWidget* w, const char* what) {
        if (const char* dir = std::getenv("VELMO_SHOT_DIR"))
            w->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/palette-") +
                           QString::fromLatin1(GetParam().first).replace(QLatin1Char(' '), '-') +
                           QLatin1Char('-') + QLatin1String(what) + QStringLiteral(".png"));
    }
    QRect CellRect(int c, int r) { return Grid().visualRect(Grid().model()->index(r - 1, c - 1)); }
};

TEST_P(ContrastTest, CellsAndHeadersReadAndTheLinesShow) {
    OpenTable(3, 3);
    Window->resize(700, 400);
    for (int c = 1; c <= 3; ++c)
        for (int r = 1; r <= 3; ++r)
            Doc.Table.SetCell(c, r, "II");
    // Strokes wide enough to hold pixels of the ink alone, not only its
    // smoothed edges.
    QFont big = Grid().font();
    big.setPixelSize(40);
    Grid().setFont(big);
    Select(1, 1, 2, 2); // the current cell ends at (2, 2), inside the selection
    ASSERT_EQ(Doc.Table.Col(), 2);
    QApplication::processEvents();
    Shot(Window.get(), "window");
    const QImage cells = Grid().viewport()->grab().toImage();
    const auto fillOf = [&](const QRect& cell) {
        return cells.pixelColor(cell.right() - 4, cell.bottom() - 4);
    };
    // Text on its fill: a selected cell, the current one, one outside the
    // selection.
    for (const auto& [c, r] : {std::pair{1, 1}, {2, 2}, {3, 3}}) {
        SCOPED_TRACE("cell " + std::to_string(c) + "," + std::to_string(r));
        const QRect cell = CellRect(c, r);
        EXPECT_GE(MostApart(cells, cell.adjusted(2, 2, -6, -6), fillOf(cell)), kTextContrast);
    }
    // The current cell's frame against its fill, and no frame elsewhere.
    const QRect current = CellRect(2, 2);
    EXPECT_GE(
        ContrastRatio(cells.pixelColor(current.left() + 1, current.bottom() - 4), fillOf(current)),
        kTextContrast);
    const QRect other = CellRect(1, 1);
    EXPECT_EQ(cells.pixelColor(other.left() + 1, other.bottom() - 4), fillOf(other));
    // A grid line between two cells outside the selection.
    const QRect last = CellRect(3, 3);
    EXPECT_GE(ContrastRatio(cells.pixelColor(last.left() - 1, last.center().y()), fillOf(last)),
              kLineContrast);
    // Beside the cells, the window's colour.
    EXPECT_EQ(cells.pixelColor(last.right() + 20, last.center().y()),
              GetParam().second.color(QPalette::Window));
    // The header of the current field, and of another.
    QHeaderView* top = Grid().horizontalHeader();
    const QImage header = top->viewport()->grab().toImage();
    for (int section : {1, 2}) {
        const QRect r(top->sectionViewportPosition(section), 0, top->sectionSize(section),
                      header.height());
        const QColor fill = header.pixelColor(r.right() - 3, r.bottom() - 3);
        EXPECT_GE(MostApart(header, r.adjusted(2, 2, -4, -4), fill), kTextContrast) << section;
    }
}

// Every control that can take the focus shows it, from the moment its
// window opens (no Tab needed), with a mark of 3:1 against what it covers.
TEST_P(ContrastTest, EveryFocusableControlShowsItsFocus) {
    OpenTable(3, 3);
    const std::vector<QWidget*> windows = {
        Window->findChild<TEditCellDialog*>(),      Window->findChild<TNewDatabaseDialog*>(),
        Window->findChild<TFindDialog*>(),          Window->findChild<TPropertiesDialog*>(),
        Window->findChild<TAboutDialog*>(),         Window->findChild<TReadMeWindow*>(),
        Window->findChild<TImportPreviewDialog*>(), Window->findChild<TReplaceDialog*>(),
        Window->findChild<TRecordView*>()};
    for (QWidget* window : windows) {
        window->setPalette(GetParam().second);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << window->objectName().toStdString();
        Shot(window, window->objectName().toLatin1().constData());
        QWidget* first = QApplication::focusWidget();
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->focusPolicy() == Qt::NoFocus || !w->isEnabled() ||
                qobject_cast<QComboBox*>(w->parentWidget()))
                continue;
            const std::string where = window->objectName().toStdString() + "/" +
                                      w->objectName().toStdString() + " " +
                                      w->metaObject()->className();
            // A busy machine may take the window's activation away a moment.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    if (!w->hasFocus()) {
                        window->activateWindow();
                        w->setFocus();
                    }
                    return w->hasFocus();
                },
                3000))
                << where;
            const QImage focused = w->grab().toImage();
            window->setFocus(); // the window itself, no control
            QApplication::processEvents();
            ASSERT_FALSE(w->hasFocus()) << where;
            const QImage plain = w->grab().toImage();
            double mark = 1;
            for (int y = 0; y < plain.height(); ++y)
                for (int x = 0; x < plain.width(); ++x)
                    mark = std::max(
                        mark, ContrastRatio(focused.pixelColor(x, y), plain.pixelColor(x, y)));
            EXPECT_GE(mark, kLineContrast) << where << (w == first ? " (focused at opening)" : "");
        }
        window->hide();
    }
}

// The tool-bar pictures draw their lines in the palette's text colour.
TEST_P(ContrastTest, ToolBarPicturesStandOutFromTheBar) {
    OpenTable(3, 3);
    for (const char* name : {"B_Sort_normal", "B_Sort_reverse", "B_Find1", "B_Insert_Row"}) {
        auto* button = Find<QToolButton>(name);
        const QImage shot = button->grab().toImage();
        const QColor bar = shot.pixelColor(1, shot.height() / 2);
        EXPECT_GE(MostApart(shot, shot.rect(), bar), kLineContrast) << name;
    }
}

// A check box's square stands out from the window, checked or not.
TEST_P(ContrastTest, CheckBoxesStandOutFromTheWindow) {
    auto* find = Window->findChild<TFindDialog*>();
    find->setPalette(GetParam().second);
    find->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(find));
    for (QCheckBox* box : find->findChildren<QCheckBox*>()) {
        for (bool checked : {false, true}) {
            box->setChecked(checked);
            QStyleOptionButton option;
            option.initFrom(box);
            const QRect square =
                box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            const QImage shot = box->grab().toImage();
            const QColor window = GetParam().second.color(QPalette::Window);
            EXPECT_GE(MostApart(shot, square, window), kLineContrast)
                << box->objectName().toStdString() << (checked ? " checked" : "");
        }
    }
    find->hide();
}

INSTANTIATE_TEST_SUITE_P(Palettes, ContrastTest,
                         ::testing::Values(std::pair{"default", QPalette()},
                                           std::pair{"dark", DarkPalette()},
                                           std::pair{"high contrast", HighContrastPalette()}),
                         [](const auto& info) {
                             // GoogleTest allows letters, digits and underscores in these names,
                             // so "high contrast" becomes high_contrast.
                             std::string name = info.param.first;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

} // namespace
