#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include <QCheckBox>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>

#include "MainWindowFixture.h"
#include "app/QtUserPort.h"
#include "dialogs/ImportPreviewDialog.h"

// Import and Export through the real main window and the real file dialog:
// the type and the name are picked in the dialog as the user does, by keys.
namespace {

// Boxes are recorded as the fake port does; the file dialogs are Qt's.
class TQtDialogsPort : public TFakeUserPort {
public:
    std::optional<TFileDialogAnswer> OpenFileDialog(const TFileDialogRequest& r) override {
        return Qt_.OpenFileDialog(r);
    }
    std::optional<TFileDialogAnswer> SaveFileDialog(const TFileDialogRequest& r) override {
        return Qt_.SaveFileDialog(r);
    }

private:
    TQtUserPort Qt_;
};

// What the dialog offered and what it had chosen once the user was done.
struct TDialogSeen {
    QStringList Types;
    QString Filter;
    bool Closed = false;
};

} // namespace

class ExchangeDialogsTest : public MainWindowTest {
protected:
    ExchangeDialogsTest() { WindowPort = &Dialogs; }
    void SetUp() override {
        MainWindowTest::SetUp();
        Dialogs.Boxes.clear(); // the notice of start-up
    }

    // On the next file dialog: the type chosen in its type box by the arrow
    // keys, the name pasted into its name field and Return pressed there.
    void PickWhenModal(const QString& type, const QString& name, TDialogSeen& seen) {
        WhenModal([type, name, &seen](QWidget* w) {
            auto* dialog = ModalAs<QFileDialog>(w);
            if (!dialog)
                return;
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!types || !edit) {
                ADD_FAILURE() << "no type box or name field: not the dialog of Qt's own";
                dialog->reject();
                return;
            }
            for (int i = 0; i < types->count(); ++i)
                seen.Types << types->itemText(i);
            const int target = types->findText(type);
            types->setFocus();
            for (int i = 0; i < types->count() && target >= 0 && types->currentIndex() != target;
                 ++i)
                QTest::keyClick(types, types->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
            seen.Filter = dialog->selectedNameFilter();
            edit->setFocus();
            // Pasted: typed key by key, each folder on the way would be
            // picked in the list too.
            edit->setText(name);
            // The dialog enables its button once it has looked the name up.
            auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
            QPushButton* ok = buttons
                                  ? buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave
                                                        ? QDialogButtonBox::Save
                                                        : QDialogButtonBox::Open)
                                  : nullptr;
            if (!ok || !QTest::qWaitFor([ok] { return ok->isEnabled(); }, 5000))
                ADD_FAILURE() << "the dialog's button stayed off for " << name.toStdString();
            QTest::keyClick(edit, Qt::Key_Return);
            seen.Closed = !dialog->isVisible();
            if (!seen.Closed)
                dialog->reject();
        });
    }

    // Once the import's preview is the modal window: f on it. Polled, for
    // it comes only after the file dialog has gone.
    static void WhenPreview(std::function<void(TImportPreviewDialog*)> f) {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, f] {
            if (auto* preview =
                    qobject_cast<TImportPreviewDialog*>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                f(preview);
            }
        });
        timer->start(10);
    }

    TQtDialogsPort Dialogs;
};

TEST_F(ExchangeDialogsTest, CsvInAndTsvOutThroughTheFileDialogs) {
    // A name that a type of the editor's own (ANSI) would read as other
    // characters, a quoted separator, the euro sign and a character that
    // code page 1252 cannot hold.
    const std::string csv = Dir.File("people.csv");
    WriteFileBytes(csv, "Name,Note\nZo\xC3\xAB,\"a,\"\"b\"\"\"\n\xE2\x82\xAC 5,\xE4\xB8\xAD\n");
    TDialogSeen in;
    PickWhenModal("CSV, UTF-8 (*.csv)", QString::fromStdString(csv), in);
    // The preview shows the guess; Return takes it, by keys only.
    QString shown;
    WhenPreview([&shown](TImportPreviewDialog* preview) {
        shown = preview->Preview->item(0, 0)->text() + "|" + preview->Preview->item(0, 1)->text() +
                "|" + preview->C_Separator->currentText();
        QTest::keyClick(preview->C_Encoding, Qt::Key_Return);
    });
    Action("Import1")->trigger();
    ASSERT_TRUE(in.Closed) << "the Import dialog did not take the file";
    EXPECT_EQ(shown, QString::fromUtf8("Zo\u00EB|a,\"b\"|Comma"));
    EXPECT_EQ(in.Types,
              (QStringList{"Comma Separator (*.CSV)", "Semicolon Separator (*.csv)",
                           "Tab Separator (*.TXT)", "Comma Separator (*)", "CSV, UTF-8 (*.csv)",
                           "Tab-separated, UTF-8 (*.tsv *.tab *.txt)"}));
    EXPECT_EQ(in.Filter, "CSV, UTF-8 (*.csv)");
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, "Not all of the file fits the table:\r1 character that code "
                                     "page 1252 cannot hold became \"?\".");
    Dialogs.Boxes.clear();
    ASSERT_FALSE(Grid().isHidden());
    EXPECT_EQ(Doc.DatabaseName(), "people");
    EXPECT_EQ(Doc.Table.ColCount(), 3);
    EXPECT_EQ(Doc.Table.RowCount(), 3);
    EXPECT_EQ(Cell(1, 0), "Name");
    EXPECT_EQ(Cell(1, 1), "Zo\xEB");
    EXPECT_EQ(Cell(2, 1), "a,\"b\"");
    EXPECT_EQ(Cell(1, 2), "\x80 5");
    EXPECT_EQ(Cell(2, 2), "?");
    EXPECT_EQ(Grid().model()->index(0, 0).data().toString(), QString::fromUtf8("Zo\u00EB"));

    const std::string tsv = Dir.File("out.tsv");
    TDialogSeen out;
    PickWhenModal("Tab-separated, UTF-8 (*.tsv *.tab *.txt)", QString::fromStdString(tsv), out);
    Action("Export1")->trigger();
    ASSERT_TRUE(out.Closed) << "the Export dialog did not take the name";
    EXPECT_EQ(out.Types, (QStringList{"Comma Separator (*.CSV)", "Semicolon Separator (*.csv)",
                                      "Tab Separator (*.TXT)", "CSV, UTF-8 (*.csv)",
                                      "Tab-separated, UTF-8 (*.tsv *.tab *.txt)"}));
    EXPECT_EQ(out.Filter, "Tab-separated, UTF-8 (*.tsv *.tab *.txt)");
    EXPECT_TRUE(Dialogs.Boxes.empty()) << Dialogs.LastText();
    EXPECT_EQ(ReadFileBytes(tsv), "Name\tNote\nZo\xC3\xAB\t\"a,\"\"b\"\"\"\n\xE2\x82\xAC 5\t?\n");
}
