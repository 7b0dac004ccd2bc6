#include <QIcon>
#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>

#include "TempDir.h"
#include "app/ToolIcons.h"

// A tool button takes the desktop theme's picture where the theme has one,
// and our drawing where it has none or the desktop names no theme (hicolor,
// Qt's fallback, is no set of tool pictures even when a program left one
// there).
TEST(ToolIconTest, ThemePictureOnlyFromAThemeTheDesktopNames) {
    TTempDir dir;
    for (const char* theme : {"Desk", "hicolor"}) {
        const std::filesystem::path folder = dir.Path() / theme;
        std::filesystem::create_directories(folder / "16x16/actions");
        WriteFileBytes((folder / "index.theme").string(),
                       std::string("[Icon Theme]\nName=") + theme +
                           "\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\n"
                           "Type=Fixed\n");
        QImage picture(16, 16, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(
            QString::fromStdString((folder / "16x16/actions/document-new.png").string())));
    }
    const QStringList paths = QIcon::themeSearchPaths();
    const QString named = QIcon::themeName();
    QIcon::setThemeSearchPaths({QString::fromStdString(dir.Path().string())});

    const struct {
        const char* Theme;
        TToolPicture Picture;
        bool FromTheme;
    } cases[] = {
        {"Desk", TToolPicture::New, true},
        {"Desk", TToolPicture::Open, false},      // not in the theme
        {"Desk", TToolPicture::AppendRow, false}, // no theme name at all
        {"hicolor", TToolPicture::New, false},
        {"", TToolPicture::New, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Theme) + " " + std::to_string(static_cast<int>(c.Picture)));
        QIcon::setThemeName(QString::fromLatin1(c.Theme));
        const QIcon icon = ToolIcon(c.Picture);
        EXPECT_EQ(!icon.name().isEmpty(), c.FromTheme);
        const QImage shown = icon.pixmap(16, 16).toImage();
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.pixelColor(8, 8) == QColor(Qt::red), c.FromTheme);
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(named);
}
