#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/QtUserPort.h"

TEST(QtUserPort, FilterBecomesQtNameFilters) {
    EXPECT_EQ(ConvertFileFilter("Velmo database (*.pdb)|*.pdb|All Files (*.*)|*.*"),
              (QStringList{"Velmo database (*.pdb)", "All Files (*.*)"}));
    EXPECT_EQ(ConvertFileFilter("Text|*.csv;*.txt|Backup|*.pd_"),
              (QStringList{"Text (*.csv *.txt)", "Backup (*.pd_)"}));
    EXPECT_TRUE(ConvertFileFilter("").isEmpty());
}

TEST(QtUserPort, DefaultExtensionOnlyForNamesWithout) {
    EXPECT_EQ(WithDefaultExtension("/a/b", "pdb"), "/a/b.pdb");
    EXPECT_EQ(WithDefaultExtension("/a.d/b.txt", "pdb"), "/a.d/b.txt");
    EXPECT_EQ(WithDefaultExtension("/a.d/b", "pdb"), "/a.d/b.pdb");
    EXPECT_EQ(WithDefaultExtension("/a/b", ""), "/a/b");
}

TEST(QtUserPort, MessageBoxShowsIconButtonsDefaultAndLines) {
    struct Case {
        TMsgIcon Icon;
        TMsgButtons Buttons;
        TMsgResult Default;
        QMessageBox::Icon QtIcon;
        QMessageBox::StandardButtons QtButtons;
        QMessageBox::StandardButton QtDefault, Press;
        TMsgResult Answer;
    } cases[] = {
        {TMsgIcon::Warning, TMsgButtons::YesNo, TMsgResult::Yes, QMessageBox::Warning,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No, TMsgResult::No},
        {TMsgIcon::Error, TMsgButtons::Ok, TMsgResult::Ok, QMessageBox::Critical, QMessageBox::Ok,
         QMessageBox::Ok, QMessageBox::Ok, TMsgResult::Ok},
        {TMsgIcon::Question, TMsgButtons::OkCancel, TMsgResult::Cancel, QMessageBox::Question,
         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, QMessageBox::Ok,
         TMsgResult::Ok},
    };
    TQtUserPort port;
    for (const Case& c : cases) {
        QMessageBox* seen = nullptr;
        QString title, text;
        QMessageBox::Icon icon{};
        QMessageBox::StandardButtons buttons{};
        QMessageBox::StandardButton def{};
        QTimer::singleShot(0, [&] {
            seen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!seen)
                return;
            title = seen->windowTitle();
            text = seen->text();
            icon = seen->icon();
            buttons = seen->standardButtons();
            def = seen->standardButton(seen->defaultButton());
            seen->button(c.Press)->click();
        });
        const TMsgResult r =
            port.MessageBox("first\rsecond \xB4", "Caption", c.Icon, c.Buttons, c.Default);
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(title, "Caption");
        EXPECT_EQ(text, QString::fromUtf8("first\nsecond ´"));
        EXPECT_EQ(icon, c.QtIcon);
        EXPECT_EQ(buttons, c.QtButtons);
        EXPECT_EQ(def, c.QtDefault);
        EXPECT_EQ(r, c.Answer);
    }
}
