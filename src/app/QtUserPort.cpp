/*
 * Puts the program's questions to the user through modal Qt windows and turns the answers back
 * into the port's own types. The message calls all end in RunBox: ChoiceBox leaves its extra
 * button text in Other_ and calls PathMessageBox, which goes there directly or by way of
 * MessageBox. Both file dialogs share RunFileDialog. Strings arrive as bytes and are converted to
 * QString here, and a chosen path is converted back before it is returned.
 */
#include "app/QtUserPort.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "dialogs/CompareWindow.h"
#include "document/CellTable.h"
#include "files/AnsiText.h"

namespace {

QMessageBox::StandardButton ToQt(TMsgResult r) {
    switch (r) {
    case TMsgResult::Ok:
        return QMessageBox::Ok;
    case TMsgResult::Cancel:
        return QMessageBox::Cancel;
    case TMsgResult::Yes:
        return QMessageBox::Yes;
    case TMsgResult::No:
        return QMessageBox::No;
    // No standard button matches the extra one, so it falls back to Ok; in a box without an Ok
    // button RunBox then sets no default.
    case TMsgResult::Other:
        break;
    }
    return QMessageBox::Ok;
}

// "*.*", the extension of the type for any file, is a pattern: there is no
// extension to add.
bool IsFileExtension(const std::string& ext) {
    return !ext.empty() && ext.find_first_of("*?") == std::string::npos;
}

// Returns nullopt when the dialog is cancelled or gives no file.
std::optional<TFileDialogAnswer> RunFileDialog(const TFileDialogRequest& request, bool save) {
    QFileDialog dialog(QApplication::activeWindow(), FromAnsi(request.Title));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
#ifndef Q_OS_WIN
    // Qt's own dialog matches the type patterns without regard to case
    // (*.csv lists DATA.CSV); the desktops' own dialogs here do not.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
    dialog.setFileMode(!save && request.FileMustExist ? QFileDialog::ExistingFile
                                                      : QFileDialog::AnyFile);
    // Qt asks before overwriting unless told not to, so only the refusal needs an option.
    if (!request.OverwritePrompt)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList filters = ConvertFileFilter(request.Filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // FilterIndex counts from 1: with three filters, 2 selects the entry at 1, while 0 or 4
        // falls back to the first.
        const int index = request.FilterIndex >= 1 && request.FilterIndex <= filters.size()
                              ? request.FilterIndex - 1
                              : 0;
        dialog.selectNameFilter(filters.at(index));
    }
    if (IsFileExtension(request.DefaultExt))
        dialog.setDefaultSuffix(PathToQString(request.DefaultExt));
    if (!request.InitialDir.empty())
        dialog.setDirectory(PathToQString(request.InitialDir));
    // Comes after the directory, so that a file name with a folder of its own is not overruled by
    // InitialDir.
    if (!request.FileName.empty())
        dialog.selectFile(PathToQString(request.FileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    TFileDialogAnswer answer;
    // A name the dialog has already completed has an extension by now and is not given a second
    // one.
    answer.Path =
        QStringToPath(WithDefaultExtension(dialog.selectedFiles().first(), request.DefaultExt));
    // Back to counting from 1. If the selected filter is not in the list, or there is no list, the
    // caller gets its own index back.
    const int chosen = filters.indexOf(dialog.selectedNameFilter());
    answer.FilterIndex = chosen >= 0 ? chosen + 1 : request.FilterIndex;
    return answer;
}

} // namespace

// "Backup (*.pd_)|*.pd_|Text|*.csv;*.txt" gives "Backup (*.pd_)" and "Text (*.csv *.txt)".
QStringList ConvertFileFilter(const std::string& filter) {
    const QStringList parts = FromAnsi(filter).split(QLatin1Char('|'));
    QStringList out;
    // Each full pair yields exactly one filter, which keeps FilterIndex in step with the caller's
    // list. A last part without a partner is dropped, so an empty string gives no filters.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts.at(i).trimmed();
        QStringList list = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
#ifndef Q_OS_WIN
        // "*.*" means every file, as on Windows; here it would skip names
        // without a point.
        if (list.removeAll(QStringLiteral("*.*")) > 0) {
            list.prepend(QStringLiteral("*"));
            desc.replace(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
        }
#endif
        const QString patterns = list.join(QLatin1Char(' '));
        const QString suffix = QLatin1Char('(') + patterns + QLatin1Char(')');
        out << (desc.endsWith(suffix) ? desc : desc + QLatin1Char(' ') + suffix);
    }
    return out;
}

QString MessageText(const std::string& text) {
    QString s = FromAnsi(text);
    // The pairs go first: replacing single CRs before them would turn each CR LF into two line
    // breaks.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QString WithDefaultExtension(const QString& path, const std::string& ext) {
    // With "pdb", "list" becomes "list.pdb" and "list.txt" stays as it is.
    if (!IsFileExtension(ext) || path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + QLatin1Char('.') + PathToQString(ext);
}

// Shortening comes before the joiners go in, so the path is measured and cut as plain text;
// cutting in the middle keeps its start and the end of the file name.
QString UnbrokenPath(const QString& path, const QFontMetrics& metrics, int width) {
    QString shown = path;
    if (metrics.horizontalAdvance(path) > width)
        shown = metrics.elidedText(path, Qt::ElideMiddle, width);
    // A word joiner between each two characters, and blanks that do not
    // break: no line breaks there.
    QString out;
    out.reserve(shown.size() * 2);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // No joiner goes before a low surrogate, as it would tear apart the two halves of one
        // character. For "a b" the result is a, joiner, no-break space, joiner, b.
        if (i > 0 && !shown.at(i).isLowSurrogate())
            out += QChar(0x2060);
        out += shown.at(i).isSpace() ? QChar(QChar::Nbsp) : shown.at(i);
    }
    return out;
}

namespace {
// The widest line a message box gives its text: Qt's box grows to fit a
// word up to this (its hard limit: the screen up to 1024 wide, else 480 less
// and at most 1000), less the icon and margins beside the text.
int MessageLineWidth() {
    const QWidget* window = QApplication::activeWindow();
    const QScreen* screen =
        window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    // A width of 1920 gives min(1440, 1000) = 1000 and so a line of 900; 1280 gives 800 and 700;
    // 1024 is taken whole and gives 924. The floor of 200 keeps a very narrow screen from yielding
    // a useless width.
    const int hardLimit = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
    return std::max(200, hardLimit - 100);
}
} // namespace

TMsgResult TQtUserPort::PathMessageBox(const std::string& text, const std::string& path,
                                       const std::string& caption, TMsgIcon icon,
                                       TMsgButtons buttons, TMsgResult defaultButton) {
    // Only the first occurrence of the path gets the special treatment. If the path is empty or
    // not in the text, the message is shown as an ordinary one.
    const std::size_t at = path.empty() ? std::string::npos : text.find(path);
    if (at == std::string::npos)
        return MessageBox(text, caption, icon, buttons, defaultButton);
    const QString whole = FromAnsi(path);
    // The box does not exist yet, so the path is measured with the font Qt keeps for message
    // boxes.
    const QFontMetrics metrics(QApplication::font("QMessageBox"));
    const int width = MessageLineWidth();
    const bool cut = metrics.horizontalAdvance(whole) > width;
    const QString shown = UnbrokenPath(whole, metrics, width);
    // The text is cut before conversion, because the position counts bytes of the original string.
    // A path that had to be shortened also goes along whole as the details, so the user can still
    // read all of it.
    return RunBox(MessageText(text.substr(0, at)) + shown +
                      MessageText(text.substr(at + path.size())),
                  caption, icon, buttons, defaultButton, cut ? whole : QString());
}

TMsgResult TQtUserPort::ChoiceBox(const std::string& text, const std::string& path,
                                  const std::string& caption, TMsgIcon icon, TMsgButtons buttons,
                                  TMsgResult defaultButton, const std::string& other) {
    // Picked up by the RunBox that this call leads to, whichever way PathMessageBox takes. An
    // empty text adds no button.
    Other_ = FromAnsi(other);
    return PathMessageBox(text, path, caption, icon, buttons, defaultButton);
}

void TQtUserPort::ShowChanges(const TCellTable& ours, const std::string& oursName,
                              const TCellTable& theirs, const std::string& theirsName) {
    TCompareWindow window(QApplication::activeWindow());
    window.Compare(ours, FromAnsi(oursName), theirs, FromAnsi(theirsName));
    // Blocks until the window is closed, so both tables stay valid while it is shown.
    window.exec();
}

TMsgResult TQtUserPort::MessageBox(const std::string& text, const std::string& caption,
                                   TMsgIcon icon, TMsgButtons buttons, TMsgResult defaultButton) {
    return RunBox(MessageText(text), caption, icon, buttons, defaultButton, QString());
}

TMsgResult TQtUserPort::RunBox(const QString& text, const std::string& caption, TMsgIcon icon,
                               TMsgButtons buttons, TMsgResult defaultButton,
                               const QString& details) {
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(FromAnsi(caption));
    box.setText(text);
    // Keeps Qt from reading a message or file name with '<' in it as rich text.
    box.setTextFormat(Qt::PlainText);
    if (!details.isEmpty())
        box.setDetailedText(details);
    switch (icon) {
    case TMsgIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case TMsgIcon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case TMsgIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case TMsgIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (buttons) {
    case TMsgButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case TMsgButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case TMsgButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    }
    // button() gives null for a button the set lacks, and the cast passes that on; the choice of
    // default is then left to Qt.
    if (auto* def = qobject_cast<QPushButton*>(box.button(ToQt(defaultButton))))
        box.setDefaultButton(def);
    QPushButton* other = nullptr;
    if (!Other_.isEmpty()) {
        other = box.addButton(Other_, QMessageBox::ActionRole);
        other->setObjectName(QStringLiteral("OtherButton"));
        // Cleared before the box runs, so neither a later box nor one opened meanwhile shows this
        // button again.
        Other_.clear();
    }
    // The close box and Escape give the natural "no" answer of the set.
    box.setEscapeButton(buttons == TMsgButtons::Ok      ? QMessageBox::Ok
                        : buttons == TMsgButtons::YesNo ? QMessageBox::No
                                                        : QMessageBox::Cancel);
    const int pressed = box.exec();
    // Must be tested before the switch: exec() returns no standard button value for an added
    // button, and the default case would report it as Ok.
    if (other && box.clickedButton() == other)
        return TMsgResult::Other;
    switch (pressed) {
    case QMessageBox::Cancel:
        return TMsgResult::Cancel;
    case QMessageBox::Yes:
        return TMsgResult::Yes;
    case QMessageBox::No:
        return TMsgResult::No;
    default:
        return TMsgResult::Ok;
    }
}

void TQtUserPort::SetBusy(bool busy) {
    // Qt stacks override cursors, so each call with true needs its own call with false before the
    // normal cursor returns.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

std::optional<TFileDialogAnswer> TQtUserPort::OpenFileDialog(const TFileDialogRequest& request) {
    return RunFileDialog(request, false);
}

std::optional<TFileDialogAnswer> TQtUserPort::SaveFileDialog(const TFileDialogRequest& request) {
    return RunFileDialog(request, true);
}
