/*
 * Lets the user check and correct how a text file's bytes will be read. Load keeps the bytes, puts
 * the guess from PreviewImport into the controls and draws the table. From then on each change of
 * a control runs Refresh, which reads Bytes_ again with the choices shown. Filling_ holds Refresh
 * back while code sets the controls, and Chosen_ decides whether the guess or the controls rule
 * the preview. Ask wraps this in a modal window and returns the final choices.
 */
#include "dialogs/ImportPreviewDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "dialogs/DialogMetrics.h"
#include "files/AnsiText.h"

namespace {
// The order must match the entries added to C_Encoding, because the box's index picks the value
// here; ShowChoices also counts on four entries.
const TTextCharset kCharsets[] = {TTextCharset::Utf8, TTextCharset::Utf16Le, TTextCharset::Utf16Be,
                                  TTextCharset::Cp1252};
// Same order as the entries of C_Separator: index 3 is "Pipe" and gives '|'. ShowChoices loops
// over exactly six.
const char kSeparators[] = {',', ';', '\t', '|', ':', kBlanks};

// Only these separators allow the second quoting choice; with any other, Choices reports
// EditorQuoting as false and Refresh disables the box.
bool EditorSeparator(char c) {
    return c == ',' || c == ';' || c == '\t';
}
} // namespace

TImportPreviewDialog::TImportPreviewDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName("ImportPreviewForm");
    setWindowTitle("Import Preview");
    setFont(DialogFont(13, 120));

    auto* choices = new QGridLayout;
    L_Encoding = new QLabel("&Encoding:", this);
    C_Encoding = new QComboBox(this);
    C_Encoding->setObjectName("C_Encoding");
    C_Encoding->addItems({"UTF-8", "UTF-16, little-endian", "UTF-16, big-endian",
                          "Code page 1252 (Western European)"});
    L_Separator = new QLabel("&Separator:", this);
    C_Separator = new QComboBox(this);
    C_Separator->setObjectName("C_Separator");
    C_Separator->addItems({"Comma", "Semicolon", "Tab", "Pipe", "Colon", "Blanks"});
    L_Quoting = new QLabel("&Quoting:", this);
    C_Quoting = new QComboBox(this);
    C_Quoting->setObjectName("C_Quoting");
    C_Quoting->addItems({"Standard", "As the editor's own types"});
    CB_Header = new QCheckBox("&First line holds the field names", this);
    CB_Header->setObjectName("CB_Header");
    // Each label names its box for a screen reader.
    L_Encoding->setBuddy(C_Encoding);
    L_Separator->setBuddy(C_Separator);
    L_Quoting->setBuddy(C_Quoting);
    choices->addWidget(L_Encoding, 0, 0);
    choices->addWidget(C_Encoding, 0, 1);
    choices->addWidget(L_Separator, 1, 0);
    choices->addWidget(C_Separator, 1, 1);
    choices->addWidget(L_Quoting, 2, 0);
    choices->addWidget(C_Quoting, 2, 1);
    choices->addWidget(CB_Header, 3, 0, 1, 2);
    choices->setColumnStretch(2, 1);

    L_Preview = new QLabel("&Preview:", this);
    Preview = new QTableWidget(this);
    Preview->setObjectName("Preview");
    Preview->setAccessibleName("Preview");
    Preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Preview->setTabKeyNavigation(false); // Tab goes on to the buttons
    L_Preview->setBuddy(Preview);
    const int em = fontMetrics().averageCharWidth();
    Preview->setMinimumSize(70 * em, 14 * fontMetrics().height());

    L_Notes = new QLabel(this);
    L_Notes->setObjectName("L_Notes");
    L_Notes->setAccessibleName("Notes");
    L_Notes->setWordWrap(true);
    // Plain text shows characters such as < and & in a note as they are, instead of reading them
    // as markup.
    L_Notes->setTextFormat(Qt::PlainText);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(L_Preview);
    layout->addWidget(Preview, 1);
    layout->addWidget(L_Notes);
    layout->addWidget(Buttons);

    setTabOrder(C_Encoding, C_Separator);
    setTabOrder(C_Separator, C_Quoting);
    setTabOrder(C_Quoting, CB_Header);
    setTabOrder(CB_Header, Preview);

    // Connected only now, because adding the first items already changes the current index, and
    // Refresh needs the table, the notes and the buttons to exist.
    for (QComboBox* box : {C_Encoding, C_Separator, C_Quoting})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    connect(CB_Header, &QCheckBox::toggled, this, [this] { Refresh(); });
}

void TImportPreviewDialog::Load(const std::string& bytes) {
    Bytes_ = bytes;
    // Default choices leave the decisions to the guess, which comes back in preview.Guess.
    const TImportPreview preview = PreviewImport(Bytes_, TTextChoices());
    ShowChoices(preview.Guess);
    // Until a choice is made the preview is the guess's, which may not be
    // sure of itself.
    Chosen_ = false;
    // Called directly, since Filling_ has just silenced the controls' signals, and controls that
    // already showed the guess would send none.
    Refresh();
    Chosen_ = true;
}

std::optional<TTextChoices> TImportPreviewDialog::Ask(const std::string& bytes) {
    Load(bytes);
    // The size is measured from the filled table, so Load has to come first.
    resize(TableSize());
    CentreOnParent(*this);
    C_Encoding->setFocus();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return Choices();
}

// The window's size with every column as wide as its texts (a long one cut
// at 40 characters) and every record shown, as far as the screen allows.
QSize TImportPreviewDialog::TableSize() {
    // Applies the style and font before anything is measured, as the window may not have been
    // shown yet.
    ensurePolished();
    const int em = fontMetrics().averageCharWidth();
    Preview->resizeColumnsToContents();
    int width = 2 * Preview->frameWidth() + Preview->verticalHeader()->sizeHint().width() +
                Preview->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < Preview->columnCount(); ++c) {
        // With an average character of 7 pixels the limit is 280: a column of 400 is cut to 280,
        // one of 90 stays.
        Preview->setColumnWidth(c, std::min(Preview->columnWidth(c), 40 * em));
        width += Preview->columnWidth(c);
    }
    // Row heights come after the column widths, because a text that wraps in a cut column needs a
    // taller row.
    Preview->resizeRowsToContents();
    int height = 2 * Preview->frameWidth() + Preview->horizontalHeader()->sizeHint().height() +
                 Preview->horizontalScrollBar()->sizeHint().height();
    for (int r = 0; r < Preview->rowCount(); ++r)
        height += Preview->rowHeight(r);
    if (Preview->columnCount() == 0) {
        // Nothing read yet: room for the lines the table will be made of,
        // whichever separator the user chooses.
        const bool wide = Choices().Charset == TTextCharset::Utf16Le ||
                          Choices().Charset == TTextCharset::Utf16Be;
        std::size_t longest = 0, at = 0;
        int lines = 0;
        while (at < Bytes_.size() && lines <= TImportPreview::kRecords) {
            const std::size_t end = std::min(Bytes_.find('\n', at), Bytes_.size());
            longest = std::max(longest, end - at);
            at = end + 1;
            ++lines;
        }
        // UTF-16 spends two bytes on a common character, so a line of 100 bytes counts as 50. The
        // limit of 150 keeps one huge line from setting the width.
        const int chars =
            static_cast<int>(std::min<std::size_t>(wide ? longest / 2 : longest, 150));
        width += chars * em;
        // One line is taken off for the header, whose height is already counted; max covers empty
        // input, where lines is 0.
        height += std::max(0, lines - 1) * Preview->verticalHeader()->defaultSectionSize();
    }
    // The window that holds a table of that size, the rest as the layout
    // wants it: the table is the only part that grows.
    layout()->activate();
    const QSize least = Preview->minimumSize();
    // This is the share the table has in the layout's own size hint. It is taken out below and the
    // wanted height put in: a hint of 500 with 200 for the table and 350 wanted gives 650.
    const QSize shown = Preview->sizeHint().expandedTo(least);
    const QSize table = QSize(width, height).expandedTo(least);
    const QMargins margins = layout()->contentsMargins();
    QSize wanted(std::max(sizeHint().width(), table.width() + margins.left() + margins.right()),
                 sizeHint().height() - shown.height() + table.height());
    // Before the first showing this window may not be on its parent's screen yet, so the parent's
    // window decides which screen sets the limit.
    const QWidget* over = parentWidget() ? parentWidget()->window() : this;
    if (const QScreen* screen = over->screen())
        wanted = wanted.boundedTo(screen->availableGeometry().size() * 9 / 10);
    // The minimum is applied last and so wins over the limit of nine tenths of the screen.
    return wanted.expandedTo(minimumSizeHint());
}

TTextChoices TImportPreviewDialog::Choices() const {
    TTextChoices c;
    // A box with no current entry has index -1, which is read as the first entry.
    c.Charset = kCharsets[std::max(0, C_Encoding->currentIndex())];
    // No control shows the layout; it is passed on as the guess set it.
    c.Layout = Layout_;
    c.Separator = kSeparators[std::max(0, C_Separator->currentIndex())];
    // The quoting box keeps its entry while disabled, so the separator is checked again here.
    // Separator was set on the line above and can be dereferenced.
    c.EditorQuoting = C_Quoting->currentIndex() == 1 && EditorSeparator(*c.Separator);
    c.Header = CB_Header->isChecked();
    return c;
}

void TImportPreviewDialog::ShowChoices(const TTextGuess& guess) {
    // Without this each setter below would start a Refresh with the choices only half set. A
    // guessed value that is not in the arrays leaves its box unchanged.
    Filling_ = true;
    for (int i = 0; i < 4; ++i)
        if (kCharsets[i] == guess.Charset)
            C_Encoding->setCurrentIndex(i);
    for (int i = 0; i < 6; ++i)
        if (kSeparators[i] == guess.Separator)
            C_Separator->setCurrentIndex(i);
    C_Quoting->setCurrentIndex(guess.EditorType ? 1 : 0);
    CB_Header->setChecked(guess.Header);
    Layout_ = guess.Layout;
    Filling_ = false;
}

void TImportPreviewDialog::Refresh() {
    if (Filling_)
        return;
    const TTextChoices choices = Choices();
    const TImportPreview preview = PreviewImport(Bytes_, Chosen_ ? choices : TTextChoices());
    // Encoding stays open to choice in every layout; the other three controls count only for
    // separated text.
    const bool separated = Layout_ == TTextLayout::Separated;
    C_Separator->setEnabled(separated);
    C_Quoting->setEnabled(separated && EditorSeparator(*choices.Separator));
    CB_Header->setEnabled(separated);

    Preview->clear();
    const auto& rows = preview.Rows;
    const int fields = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    Preview->setColumnCount(fields);
    // The first row holds the field names and becomes the header, so 11 rows give 10 table rows.
    Preview->setRowCount(rows.empty() ? 0 : static_cast<int>(rows.size()) - 1);
    for (int c = 0; c < fields; ++c)
        Preview->setHorizontalHeaderItem(c, new QTableWidgetItem(FromAnsi(rows[0][c])));
    // A record shorter than the header leaves its last cells empty, and fields beyond the header's
    // count are not shown.
    for (std::size_t r = 1; r < rows.size(); ++r)
        for (int c = 0; c < fields && c < static_cast<int>(rows[r].size()); ++c)
            Preview->setItem(static_cast<int>(r) - 1, c,
                             new QTableWidgetItem(FromAnsi(rows[r][c])));

    QString notes;
    for (const std::string& note : preview.Notes)
        notes += (notes.isEmpty() ? QString() : QStringLiteral("\n")) + FromAnsi(note);
    if (notes.isEmpty())
        notes = QStringLiteral("Everything fits the table.");
    L_Notes->setText(notes);
    // A screen reader reads the notes with the button they are about.
    QPushButton* ok = Buttons->button(QDialogButtonBox::Ok);
    ok->setAccessibleDescription(notes);
    // The choices can be accepted only when the text was readable with them.
    ok->setEnabled(preview.Readable);
    // A table that has grown with a choice is shown whole, the window kept
    // where it is as far as the screen allows; it never shrinks under the
    // pointer.
    if (isVisible()) {
        const QSize wanted = TableSize();
        if (wanted.width() > width() || wanted.height() > height()) {
            // Each side grows by itself: a window of 600 by 400 with 500 by 450 wanted becomes 600
            // by 450.
            resize(size().expandedTo(wanted));
            KeepOnScreen(*this);
        }
    }
}
