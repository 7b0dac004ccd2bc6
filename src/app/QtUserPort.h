#pragma once

#include <QFontMetrics>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "document/UserPort.h"

// The user port of the editor: Qt message boxes, the busy cursor and the Qt
// file dialogs. Boxes belong to the active window, or to none before the
// main window is shown.
class TQtUserPort : public TUserPort {
public:
    TMsgResult MessageBox(const std::string& text, const std::string& caption, TMsgIcon icon,
                          TMsgButtons buttons, TMsgResult defaultButton) override;
    TMsgResult PathMessageBox(const std::string& text, const std::string& path,
                              const std::string& caption, TMsgIcon icon, TMsgButtons buttons,
                              TMsgResult defaultButton) override;
    TMsgResult ChoiceBox(const std::string& text, const std::string& path,
                         const std::string& caption, TMsgIcon icon, TMsgButtons buttons,
                         TMsgResult defaultButton, const std::string& other) override;
    bool CanShowChanges() const override { return true; }
    void ShowChanges(const TCellTable& ours, const std::string& oursName, const TCellTable& theirs,
                     const std::string& theirsName) override;
    void SetBusy(bool busy) override;
    std::optional<TFileDialogAnswer> OpenFileDialog(const TFileDialogRequest& request) override;
    std::optional<TFileDialogAnswer> SaveFileDialog(const TFileDialogRequest& request) override;

private:
    TMsgResult RunBox(const QString& text, const std::string& caption, TMsgIcon icon,
                      TMsgButtons buttons, TMsgResult defaultButton, const QString& details);
    QString Other_; // the next box's one more button, once
};

// path as a line of text cannot break: shortened in its middle to width
// where it is wider.
QString UnbrokenPath(const QString& path, const QFontMetrics& metrics, int width);

// "desc|pattern|desc|pattern" as Qt name filters: "desc (pattern)", with the
// ';' between patterns turned into blanks. A description that already ends
// in its pattern list in parentheses is kept as it is.
QStringList ConvertFileFilter(const std::string& filter);

// A message text with CR LF or CR line breaks, as Qt shows it.
QString MessageText(const std::string& text);

// Appends ".ext" when the file name part of path has no extension; a
// pattern such as "*.*" is never appended.
QString WithDefaultExtension(const QString& path, const std::string& ext);
