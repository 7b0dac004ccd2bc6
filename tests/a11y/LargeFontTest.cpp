// The windows under a large desktop font: everything grows together and no
// text is cut.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyleOption>
#include <cstdio>

#include "../app/MainWindowFixture.h"
#include "TableSupport.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/CompareWindow.h"
#include "dialogs/DialogMetrics.h"
#include "dialogs/EditCellDialog.h"
#include "dialogs/FindDialog.h"
#include "dialogs/ImportPreviewDialog.h"
#include "dialogs/NewDatabaseDialog.h"
#include "dialogs/PropertiesDialog.h"
#include "dialogs/ReadMeWindow.h"
#include "dialogs/RecordView.h"
#include "dialogs/ReplaceDialog.h"

namespace {

class LargeFontTest : public MainWindowTest {
protected:
    QFont Before_ = QApplication::font();
    void SetUp() override {}
    void Start(double points) {
        QFont desktop = QApplication::font();
        desktop.setPointSizeF(points);
        QApplication::setFont(desktop);
        ResetFontScale();
        MakeWindow();
        OpenTable(3, 3);
    }
    void TearDown() override {
        MainWindowTest::TearDown();
        QApplication::setFont(Before_);
        ResetFontScale();
    }
    std::vector<QWidget*> Windows() {
        auto* compare = Window->findChild<TCompareWindow*>();
        if (!compare) {
            compare = new TCompareWindow(Window.get());
            compare->Compare(Doc.Table, "this table", MakeDocument({{"Name"}, {"Ann"}}).Table,
                             "other.pdb");
        }
        return {Window.get(),
                compare,
                Window->findChild<TEditCellDialog*>(),
                Window->findChild<TNewDatabaseDialog*>(),
                Window->findChild<TFindDialog*>(),
                Window->findChild<TPropertiesDialog*>(),
                Window->findChild<TAboutDialog*>(),
                Window->findChild<TReadMeWindow*>(),
                Window->findChild<TReplaceDialog*>(),
                Window->findChild<TImportPreviewDialog*>(),
                Window->findChild<TRecordView*>()};
    }
    // Every text of the window that its control cuts.
    static std::vector<std::string> Cut(QWidget* window) {
        std::vector<std::string> cut;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            // A combo box's own line edit is sized by the combo box.
            if (w->window() != window || !w->isVisibleTo(window) ||
                qobject_cast<QComboBox*>(w->parentWidget()))
                continue;
            const bool text = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                              qobject_cast<QMenuBar*>(w);
            const bool box = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w);
            if (!text && !box)
                continue;
            QSize want = w->sizeHint();
            const QSize have = w->size();
            // A label that wraps needs its height for the width it has.
            const auto* label = qobject_cast<QLabel*>(w);
            if (label && label->wordWrap())
                want = QSize(0, label->heightForWidth(have.width()));
            if ((text && have.width() < want.width()) || have.height() < want.height())
                cut.push_back(window->objectName().toStdString() + "/" +
                              w->objectName().toStdString() + " " + w->metaObject()->className() +
                              " " + std::to_string(have.width()) + "x" +
                              std::to_string(have.height()) + " < " + std::to_string(want.width()) +
                              "x" + std::to_string(want.height()));
        }
        return cut;
    }
    // Shows each window; with checkCuts, every text cut is a failure.
    void ShowAll(const char* shotName, bool checkCuts = true) {
        const char* dir = std::getenv("VELMO_SHOT_DIR");
        for (QWidget* window : Windows()) {
            if (window != Window.get())
                window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            if (checkCuts)
                for (const std::string& c : Cut(window))
                    ADD_FAILURE() << c;
            if (dir)
                window->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') +
                                    QLatin1String(shotName) + QLatin1Char('-') +
                                    window->objectName() + QStringLiteral(".png"));
            if (window != Window.get())
                window->hide();
        }
    }
};

// The grid's figures in its own pixels: row height, header height, the
// record-number column and the first field.
std::vector<int> GridFigures(TTableGrid& grid) {
    return {grid.verticalHeader()->defaultSectionSize(), grid.horizontalHeader()->height(),
            grid.verticalHeader()->width(), grid.horizontalHeader()->sectionSize(0)};
}

class UsualFontTest : public LargeFontTest, public ::testing::WithParamInterface<double> {};

// The usual font, and a smaller one, which shrinks nothing.
TEST_P(UsualFontTest, KeepsTheDesign) {
    Start(GetParam());
    EXPECT_EQ(FontScale(), 1.0);
    EXPECT_EQ(GridFigures(Grid()), (std::vector<int>{20, 20, 34, 60}));
    EXPECT_EQ(Window->findChild<TNewDatabaseDialog*>()->font().pointSizeF(), 8.0);
    EXPECT_EQ(Window->findChild<TFindDialog*>()->size(),
              QSize(344, 172) * Window->logicalDpiY() / 120);
    ShowAll(GetParam() == 9 ? "default" : "small", false);
}
INSTANTIATE_TEST_SUITE_P(Points, UsualFontTest, ::testing::Values(9.0, 7.0));

// A desktop font given in pixels grows the windows by its size in points.
TEST_F(LargeFontTest, APixelSizedFontCountsByItsPoints) {
    QFont desktop = QApplication::font();
    desktop.setPixelSize(40);
    QApplication::setFont(desktop);
    ResetFontScale();
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    EXPECT_NEAR(FontScale(), 40 * 72.0 / dpi / 9.0, 1e-9);
}

TEST_F(LargeFontTest, TwentyPointsGrowEverythingAndCutNoText) {
    Start(20);
    const double scale = 20.0 / 9.0;
    EXPECT_NEAR(FontScale(), scale, 1e-9);
    EXPECT_EQ(GridFigures(Grid()), (std::vector<int>{44, 44, 76, 133}));
    // The row fits a line of the grid's text.
    EXPECT_GE(Grid().verticalHeader()->defaultSectionSize(), Grid().fontMetrics().height() + 4);
    // The table keeps its widths; only the view grows.
    EXPECT_EQ(Doc.Table.ColWidths(1), 60);
    Grid().horizontalHeader()->resizeSection(1, 200);
    EXPECT_EQ(Doc.Table.ColWidths(2), 90);
    EXPECT_NEAR(Window->findChild<TNewDatabaseDialog*>()->font().pointSizeF(), 8.0 * scale, 1e-9);
    EXPECT_GE(Window->width(), static_cast<int>(562 * scale * Window->logicalDpiY() / 120) - 1);
    // Check boxes grow with the text.
    QCheckBox* box = Window->findChild<TFindDialog*>()->CB_Find;
    QStyleOptionButton option;
    option.initFrom(box);
    EXPECT_GE(box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).width(),
              static_cast<int>(13 * scale));
    ShowAll("large");
}

} // namespace
