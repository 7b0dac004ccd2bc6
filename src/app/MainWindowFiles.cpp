// The main window's file commands, and what it writes as it closes.

#include "app/MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QPrinter>
#include <QTimer>

#include "dialogs/ImportPreviewDialog.h"
#include "dialogs/NewDatabaseDialog.h"
#include "dialogs/PropertiesDialog.h"
#include "files/AnsiText.h"
#include "files/PathNames.h"
#include "palm/Install.h"
#include "pdb/DatabaseFile.h"
#include "print/printer/PrintPreview.h"
#include "settings/WindowPlace.h"
#include "textio/CompareFile.h"
#include "textio/OpenNamedFile.h"

// Carries out the main window's commands for opening, comparing, saving, exporting and printing,
// and its closing. Commands that work on the document call FinishEditing before they hand Doc and
// Port to the functions that do the work. KeepUnsavedChanges guards the steps here that drop the
// table: when it returns true, the caller stops and leaves everything as it was. A close runs from
// closeEvent through MayClose to WriteSettingsAtClose, and Closed_ keeps the settings from being
// written twice.
const char kUnsavedChangesText[] =
    "You have not saved the changes to this file and you will lose the changes if you close "
    "this file.\rAre sure that you want to close this file?";

// Index 0 and a path ending in "R&D.old.pdb" give "&1  R&&D.old": the digit becomes the access
// key, and only the last extension is dropped.
QString RecentFileCaption(int i, const std::string& path) {
    QString name = QFileInfo(PathToQString(path)).completeBaseName();
    name.replace(QLatin1Char('&'), QStringLiteral("&&")); // an '&' of the name is no access key
    return QLatin1Char('&') + QString::number(i + 1) + QStringLiteral("  ") + name;
}

// --- File commands ---------------------------------------------------------

bool TMainWindow::KeepUnsavedChanges() {
    if (!Doc.Modified())
        return false;
    // True means stop. Only a Yes lets the changes go, so a box shut in another way, which
    // TQtUserPort answers with No, keeps them.
    const TMsgResult answer = Port.MessageBox(kUnsavedChangesText, "Information", TMsgIcon::Warning,
                                              TMsgButtons::YesNo, TMsgResult::Yes);
    return answer != TMsgResult::Yes;
}

void TMainWindow::AddRecentFile(const std::string& path) {
    if (State_.RecentFiles.Add(path))
        RebuildRecentMenu();
}

// The menu items stay in place and are reused: an item without an entry is hidden, not removed,
// and keeps its old text until it is shown again.
void TMainWindow::RebuildRecentMenu() {
    for (int i = 0; i < TRecentFiles::Count; ++i) {
        QAction* item = RecentItems_[i];
        const std::string& entry = State_.RecentFiles.Entry(i);
        item->setVisible(!entry.empty());
        if (!entry.empty())
            item->setText(RecentFileCaption(i, entry));
    }
    // Entry 0 speaks for the whole list, which holds as long as the entries fill up from the
    // front.
    RecentSeparator_->setVisible(!State_.RecentFiles.Entry(0).empty());
    ExitSeparator_->setVisible(true);
}

// Asks nothing, so a caller must have settled unsaved changes first. The empty name is what
// ShowStatus takes as no open database. The modified flag is cleared last, so that nothing set by
// the steps before it remains.
void TMainWindow::CloseTable() {
    Doc.SetDatabaseName(std::string());
    SetTableOpen(false);
    Doc.SetModified(false);
}

void TMainWindow::NewDatabase() {
    FinishEditing();
    if (KeepUnsavedChanges())
        return;
    // Must come before NewDatabase_ is used: the dialogs are made on demand.
    CreateDialogs();
    NewDatabase_->exec(); // its OK builds the table and opens it
}

void TMainWindow::Open() {
    FinishEditing();
    OpenDatabase(Doc, Port, *this, std::string());
}

void TMainWindow::OpenReadOnly() {
    FinishEditing();
    OpenDatabase(Doc, Port, *this, std::string(), false, TOpenAccess::ReadOnly);
}

void TMainWindow::CompareWithFile() {
    FinishEditing();
    TFileDialogRequest request;
    request.Title = "Compare with";
    request.Filter = "Velmo database (*.pdb)|*.pdb|Backup (*.pd_)|*.pd_|Text (*.csv;*.tsv;*.tab;*."
                     "txt;*.jsonl)|*.csv;*.tsv;*.tab;*.txt;*.jsonl|All Files (*.*)|*.*";
    // Starts beside the open file; a table without a file name falls back to the folder kept in
    // OpenMemory.
    request.InitialDir = FolderOf(Doc.FileName());
    if (request.InitialDir.empty())
        request.InitialDir = State_.OpenMemory.Folder;
    request.FileMustExist = true;
    const auto answer = Port.OpenFileDialog(request);
    if (!answer)
        return;
    // The other table lives only in this local, so it is gone once the command returns; the Qt
    // port shows its window modally and is done with it by then.
    TCompareSide other;
    if (ReadCompareSide(Port, answer->Path, other))
        Port.ShowChanges(Doc.Table, "this table", other.Doc.Table,
                         ToAnsi(PathToQString(answer->Path)));
}

void TMainWindow::CompareWithBackup() {
    FinishEditing();
    if (Doc.FileName().empty())
        return;
    // For "list.pdb" this compares with "list.pd_" in the same folder, which is why a table
    // without a file name has nothing to compare.
    ShowChangesWithFile(Port, Doc.Table, "this table", ReplaceExtension(Doc.FileName(), ".pd_"),
                        false);
}

void TMainWindow::OpenFile(const std::string& path) {
    FinishEditing();
    const TImportPreviewer preview = [this](const std::string&, const std::string& bytes) {
        CreateDialogs(); // only when the preview is needed
        return ImportPreview_->Ask(bytes);
    };
    // The previewer is a local passed by its address, so the pointer is good only during this
    // call.
    OpenNamedFile(Doc, Port, *this, path, &preview);
}

void TMainWindow::OpenRecentFile(int i) {
    // A copy, not a reference: it stays valid even if AddRecentFile changes the list during the
    // opening.
    const std::string path = State_.RecentFiles.Entry(i);
    if (path.empty())
        return;
    FinishEditing();
    OpenDatabase(Doc, Port, *this, path);
}

void TMainWindow::CloseDatabase() {
    FinishEditing();
    if (KeepUnsavedChanges())
        return;
    CloseTable();
}

void TMainWindow::Save() {
    FinishEditing();
    SaveDatabase(Doc, Port, std::string());
}

void TMainWindow::SaveAs() {
    FinishEditing();
    SaveDatabase(Doc, Port, "?");
}

void TMainWindow::Exit() {
    // Goes through closeEvent, so the menu command asks the same question as the window's close
    // box.
    close();
}

bool TMainWindow::MayClose() {
    FinishEditing();
    return !KeepUnsavedChanges();
}

void TMainWindow::WriteSettingsAtClose() {
    Clock_->stop();
    // A maximized or full-screen window stores the place it would return to, not the one that
    // fills the screen. Otherwise pos() with size() is the pair that move and resize in
    // RestoreWindowPlace take back.
    const QRect shown = isMaximized() || isFullScreen() ? normalGeometry() : QRect(pos(), size());
    const bool written = State_.RecentFiles.Write(*State_.Profile);
    // The place is written first in this condition: with the test of written in front, a failed
    // list would skip it.
    if (!TWindowPlace{shown.x(), shown.y(), shown.width(), shown.height()}.Write(*State_.Profile) ||
        !written) {
        // The list is lost for the next run, but nothing else is: say so and go.
        Port.MessageBox("The list of recent files could not be written to " +
                            ToAnsi(PathToQString(State_.Profile->Location())) + ".",
                        "Warning", TMsgIcon::Warning, TMsgButtons::Ok);
    }
    // An empty value is not written, so it cannot replace one stored earlier.
    if (!PalmFoundToWrite_.empty())
        State_.Profile->WriteString(kPalmSection, kPalmFoundKey, PalmFoundToWrite_);
    State_.Palm.Data.reset();
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    // A further close after an accepted one neither asks nor writes again.
    if (Closed_) {
        event->accept();
        return;
    }
    if (!MayClose()) {
        event->ignore();
        return;
    }
    WriteSettingsAtClose();
    Closed_ = true;
    event->accept();
}

// --- Commands of other windows ---------------------------------------------

void TMainWindow::Install() {
    FinishEditing();
    CreateDialogs();
    // Without Palm data the command does nothing. Properties_ is read even if its dialog was never
    // opened, hence CreateDialogs above.
    if (State_.Palm.Data)
        InstallForHotSync(Doc, Port, *State_.Palm.Data, State_.Palm.InstallUserIndex,
                          Properties_->BackupAtHotsync());
}

void TMainWindow::Import() {
    FinishEditing();
    const TImportPreviewer preview = [this](const std::string&, const std::string& bytes) {
        CreateDialogs();
        return ImportPreview_->Ask(bytes);
    };
    ImportText(Doc, Port, *this, State_.ImportState, &preview);
}

void TMainWindow::Export() {
    FinishEditing();
    ExportText(Doc, Port, State_.ExportState);
}

void TMainWindow::PrintPreview() {
    FinishEditing();
    TProgressWindow progress(this, QStringLiteral("Preparing"));
    PreviewTable(Doc, *State_.TablePrinter(), Port, this, &progress);
}

void TMainWindow::Print() {
    FinishEditing();
    TProgressWindow progress(this, QStringLiteral("Printing"));
    const TChoosePrinter dialog = [this](QPrinter& printer) {
        return RunPrintDialog(printer, this);
    };
    // A ChoosePrinter that is set takes the place of the print dialog.
    PrintTable(Doc, State_.TablePrinter(), Port,
               State_.ChoosePrinter ? State_.ChoosePrinter : dialog, &progress);
}
