#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>

#include "TempDir.h"
#include "app/QtUserPort.h"
#include "textio/TextExchange.h"

TEST(QtUserPort, FilterBecomesQtNameFilters) {
    EXPECT_EQ(ConvertFileFilter("Velmo database (*.pdb)|*.pdb|All Files (*.*)|*.*"),
#ifdef Q_OS_WIN
              (QStringList{"Velmo database (*.pdb)", "All Files (*.*)"}));
#else
              (QStringList{"Velmo database (*.pdb)", "All Files (*)"}));
#endif
    EXPECT_EQ(ConvertFileFilter("Text|*.csv;*.txt|Backup|*.pd_"),
              (QStringList{"Text (*.csv *.txt)", "Backup (*.pd_)"}));
    EXPECT_TRUE(ConvertFileFilter("").isEmpty());
}

TEST(QtUserPort, DefaultExtensionOnlyForNamesWithout) {
    EXPECT_EQ(WithDefaultExtension("/a/b", "pdb"), "/a/b.pdb");
    EXPECT_EQ(WithDefaultExtension("/a.d/b.txt", "pdb"), "/a.d/b.txt");
    EXPECT_EQ(WithDefaultExtension("/a.d/b", "pdb"), "/a.d/b.pdb");
    EXPECT_EQ(WithDefaultExtension("/a/b", ""), "/a/b");
    EXPECT_EQ(WithDefaultExtension("/a/b", "*.*"), "/a/b");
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

// A path in a box stays on one line: whole where the box can grow to hold
// it, else shortened in its middle and then whole in the details.
TEST(QtUserPort, PathInABoxIsNeverBrokenAcrossLines) {
    const struct {
        std::string Path;
        bool Wraps; // the text surely needs more than one line
        bool Elided;
    } cases[] = {
        {"/d/a.pdb", false, false},
        {"/home/someone/Documents/Palm tables/Shop inventory 2026/Books and more.pdb", true, false},
        {"/home/someone/Documents/Palm tables/2026/every record of the shop, kept for the tax "
         "office, sorted by the month of the sale and the name of the buyer/Books and more "
         "books.pdb",
         true, true},
    };
    TQtUserPort port;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        const std::string start =
            "Velmo-PC was not closed properly. Restore the unsaved changes to ";
        const std::string end = " from 12/25/26 9:55 PM?";
        QString shown, details;
        bool oneLine = false;
        int lines = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown = box->text();
            details = box->detailedText();
            // The lines as the box's label lays them out.
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            const qsizetype from = static_cast<qsizetype>(start.size());
            const qsizetype to = shown.size() - static_cast<qsizetype>(end.size());
            QTextDocument doc;
            doc.setDefaultFont(label->font());
            doc.setDocumentMargin(0);
            doc.setPlainText(shown);
            doc.setTextWidth(label->contentsRect().width());
            (void)doc.size(); // lays it out
            const QTextLayout* layout = doc.begin().layout();
            lines = layout->lineCount();
            for (int i = 0; i < lines; ++i) {
                const QTextLine line = layout->lineAt(i);
                if (line.textStart() <= from && to <= line.textStart() + line.textLength())
                    oneLine = true;
            }
            box->button(QMessageBox::Ok)->click();
        });
        port.PathMessageBox(start + c.Path + end, c.Path, "Recover", TMsgIcon::Question,
                            TMsgButtons::Ok, TMsgResult::Ok);
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_TRUE(oneLine) << shown.toStdString();
        if (c.Wraps) {
            EXPECT_GT(lines, 1) << "the box must break the text somewhere";
        }
        QString plain = shown;
        plain.remove(QChar(0x2060));
        plain.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
        EXPECT_EQ(plain.contains(QChar(0x2026)), c.Elided) << plain.toStdString();
        if (!c.Elided) {
            EXPECT_EQ(plain, QString::fromStdString(start + c.Path + end));
            EXPECT_EQ(details, "");
        } else {
            EXPECT_TRUE(plain.startsWith(QString::fromStdString(start + "/home/")));
            EXPECT_TRUE(plain.endsWith(QString::fromStdString("books.pdb" + end)));
            EXPECT_EQ(details, QString::fromStdString(c.Path));
        }
    }
}

namespace {
// The names the open dialog lists in its folder, once it has read it.
QStringList ListedNames(QFileDialog& dialog) {
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    if (!view)
        return {};
    QAbstractItemModel* model = view->model();
    if (!QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) > 0; }, 5000))
        return {};
    QStringList names;
    for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
        const QModelIndex i = model->index(r, 0, view->rootIndex());
        if (model->flags(i).testFlag(Qt::ItemIsEnabled))
            names << i.data().toString();
    }
    names.sort();
    return names;
}
} // namespace

// The Import types name their extensions in one case; a file system that
// tells cases apart must still list DATA.CSV under *.csv and notes.txt under
// *.TXT. A name given under the any-file type keeps its name.
TEST(QtUserPort, FileDialogMatchesTypesWithoutRegardToCase) {
    TTempDir dir;
    for (const char* name : {"DATA.CSV", "data.csv", "Mixed.Csv", "notes.txt", "README"})
        WriteFileBytes(dir.File(name), "a,b\r\n");
    struct Case {
        int Type;
        QStringList Listed;
        QString Pick;
    } cases[] = {
        {1, {"DATA.CSV", "Mixed.Csv", "data.csv"}, "DATA.CSV"},
        {2, {"DATA.CSV", "Mixed.Csv", "data.csv"}, "data.csv"},
        {3, {"notes.txt"}, "notes.txt"},
        // The any-file type lists names without a point, too.
        {4, {"DATA.CSV", "Mixed.Csv", "README", "data.csv", "notes.txt"}, "README"},
    };
    TQtUserPort port;
    for (const Case& c : cases) {
        TFileDialogRequest request;
        request.Title = "Import";
        request.Filter = ImportFilter();
        request.FilterIndex = c.Type;
        request.DefaultExt = ImportFileTypes[c.Type - 1].DefaultExt;
        request.InitialDir = dir.Path().string();
        request.FileMustExist = true;
        QStringList listed;
        bool ownDialog = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            ownDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
            listed = ListedNames(*dialog);
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                edit->setText(c.Pick);
            // A name the dialog would refuse (with a box of its own) cancels.
            const QStringList chosen = dialog->selectedFiles();
            if (chosen.size() == 1 && QFileInfo::exists(chosen.first()))
                static_cast<QDialog*>(dialog)->accept();
            else
                static_cast<QDialog*>(dialog)->reject();
        });
        const auto answer = port.OpenFileDialog(request);
#ifndef Q_OS_WIN
        EXPECT_TRUE(ownDialog);
#endif
        EXPECT_EQ(listed, c.Listed) << "type " << c.Type;
        ASSERT_TRUE(answer.has_value()) << "type " << c.Type;
        EXPECT_EQ(answer->Path, dir.File(c.Pick.toStdString()));
        EXPECT_EQ(answer->FilterIndex, c.Type);
    }
}

// A box with one more button: pressed, it answers Other; the box's own
// buttons and Escape answer as ever, and the next box has no such button.
TEST(QtUserPort, ChoiceBoxHasOneMoreButton) {
    TQtUserPort port;
    for (const bool pressOther : {true, false}) {
        QString caption;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            auto* other = box->findChild<QPushButton*>(QStringLiteral("OtherButton"));
            if (other)
                caption = other->text();
            if (pressOther && other)
                other->click();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        });
        const TMsgResult r = port.ChoiceBox("Restore?", "", "Recover", TMsgIcon::Question,
                                            TMsgButtons::YesNo, TMsgResult::Yes, "Show Changes");
        EXPECT_EQ(caption, "Show Changes");
        EXPECT_EQ(r, pressOther ? TMsgResult::Other : TMsgResult::No);
    }
    bool extra = true;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        extra = box->findChild<QPushButton*>(QStringLiteral("OtherButton")) != nullptr;
        box->button(QMessageBox::Ok)->click();
    });
    port.MessageBox("Plain", "Caption", TMsgIcon::None, TMsgButtons::Ok, TMsgResult::Ok);
    EXPECT_FALSE(extra);
}
