#pragma once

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
    void SetBusy(bool busy) override;
    std::optional<TFileDialogAnswer> OpenFileDialog(const TFileDialogRequest& request) override;
    std::optional<TFileDialogAnswer> SaveFileDialog(const TFileDialogRequest& request) override;
};

// "desc|pattern|desc|pattern" as Qt name filters: "desc (pattern)", with the
// ';' between patterns turned into blanks. A description that already ends
// in its pattern list in parentheses is kept as it is.
QStringList ConvertFileFilter(const std::string& filter);

// A message text with CR LF or CR line breaks, as Qt shows it.
QString MessageText(const std::string& text);

// Appends ".ext" when the file name part of path has no extension; a
// pattern such as "*.*" is never appended.
QString WithDefaultExtension(const QString& path, const std::string& ext);
