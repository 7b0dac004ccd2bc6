#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>
#include <string>

#include <vector>

#include "app/AppState.h"
#include "pdb/MainHooks.h"

class QAction;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFrame;
class QLabel;
class QMenu;
class QPainter;
class QPrinter;
class QStatusBar;
class QTimer;
class QToolBar;
class TAboutDialog;
class TEditCellDialog;
class TNewDatabaseDialog;
class TFindDialog;
class TImportPreviewDialog;
class TReadMeWindow;
class TRecordView;
class TReplaceDialog;
class TSpokenNote;
class TPropertiesDialog;
class TRecoveryKeeper;
class TTableGrid;

// The main window: menus, tool bar, the grid over the one table, the status
// bar, and the file, editing and clipboard commands. Every other window is
// created by it, once, when it first shows or a command first needs one
// (CreateDialogs).
class TMainWindow : public QMainWindow, public TMainHooks {
    Q_OBJECT
public:
    // The window works with the run's state, which outlives it.
    explicit TMainWindow(TAppState& state, QWidget* parent = nullptr);
    ~TMainWindow() override;

    // TMainHooks.
    bool KeepUnsavedChanges() override;
    void AddRecentFile(const std::string& path) override;
    void SetTableOpen(bool open) override;
    TOpenMemory& OpenMemory() override { return State_.OpenMemory; }
    bool OffersReadOnlyView() override { return true; }
    bool OffersRescue() override { return true; }

    void RebuildRecentMenu();
    void CloseTable();
    void RefreshPasteCommand();
    void RefreshStatus();
    // The caption and the status texts for the document as it is now.
    void ShowStatus();
    // What a command did, for a while in the status bar and to a screen
    // reader at once.
    void SayResult(const QString& text);
    // Keeps recovery copies of the table in folder, and first offers those
    // that editors no longer running left there.
    void StartRecovery(const std::string& folder);
    // A file named at start-up or dropped on the window: a database is
    // opened as File > Open opens it, a .csv or .txt file imported as
    // File > Import would import it.
    void OpenFile(const std::string& path);
    TRecoveryKeeper* Recovery() const { return Recovery_.get(); }

    // Command handlers; the menu items, tool buttons and pop-up items call these.
    void NewDatabase();
    void Open();
    void OpenReadOnly();
    void CompareWithFile();
    void CompareWithBackup();
    // Entry i of the recent files, opened as File > Open opens a file.
    void OpenRecentFile(int i);
    // The recent-file items call this; the command table needs no arguments.
    template <int Entry> void OpenRecentEntry() { OpenRecentFile(Entry); }
    void CloseDatabase();
    void Save();
    void SaveAs();
    void Install();
    void Import();
    void Export();
    void Print();
    void PrintPreview();
    void Exit();
    void EditMenuShowing();
    void Undo();
    void Redo();
    void EditCell();
    void EditProperties();
    void CutCell();
    void CopyCell();
    void PasteCell();
    // The range commands: Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V and Delete.
    void SelectAll();
    void CopyRange();
    void CutRange();
    void PasteRange();
    void DeleteRange();
    void Find();
    void Replace();
    // Shows the record view beside the window, or from the view goes back
    // to the grid.
    void ShowRecordView();
    void SortAscending();
    void SortDescending();
    void AppendRow();
    void InsertRow();
    void DeleteRow();
    void AppendColumn();
    void InsertColumn();
    void DeleteColumn();
    void ShowReadMe();
    void ShowAbout();
    void Tick();

    // Grid events.
    bool GridKeyPress(int code, const QString& text);
    void GridDoubleClicked();
    void DrawCell(QPainter& painter, int c, int r, const QRect& rect, bool selected);
    void GridColumnMoved(int from, int to);
    void GridRowMoved(int from, int to);

    // Shutdown: MayClose decides, WriteSettingsAtClose writes the settings.
    bool MayClose();
    void WriteSettingsAtClose();
    // Whether the last start found Palm Desktop: "1" or "0"; missing before
    // the first.
    static constexpr char kPalmSection[] = "Palm Desktop";
    static constexpr char kPalmFoundKey[] = "Found";

    QString Caption() const { return windowTitle(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // A window cut down to the screen also keeps its frame on it, once the
    // window manager has told the frame's size (tries left).
    void FitFrameIntoScreen(int tries);
    bool FitFrame_ = false;
    void BuildCommands();
    void BuildMenu(QMenu* menu, const char* const* names, std::size_t count);
    void BuildToolBar();
    void BuildGrid();
    void BuildStatusBar();
    void RestoreSettings();
    void RestoreWindowPlace(const struct TWindowPlace& place);
    void CreateDialogs();
    // A screen reader calls the grid by the database's name.
    void NameGrid();
    void UpdateCommandState();
    // Commands, grid and status as the table becomes a read-only view or
    // ends being one.
    void FollowReadOnly();
    void ShowPopup(QWidget* from, const QPoint& pos);
    void EditShortcut(QAction* item, void (TMainWindow::*handler)());
    void RunCommand(void (TMainWindow::*handler)());
    void RunTableCommand(void (*command)(TDocument&, TUserPort&), const char* name);
    void SortCommand(int direction, const char* name);
    // Closes the cell's in-place editor and ends the typing step.
    void FinishEditing();
    void EndTyping();
    QAction* Command(const char* name) const;

    TAppState& State_;
    TDocument& Doc;
    TUserPort& Port;
    TUndoHistory& History;

    // Controls; tests find them by their object names.
    QToolBar* ToolBar_ = nullptr;
    QFrame* GridPanel_ = nullptr;
    TTableGrid* Grid_ = nullptr;
    QStatusBar* StatusBar_ = nullptr;
    QLabel* StatusPanels_[3] = {};
    QMenu* PopupMenu_ = nullptr;
    QTimer* Clock_ = nullptr;
    // Every command's action, in the order of the command table.
    std::vector<QAction*> Actions_;
    QAction* RecentItems_[5] = {};
    QAction* RecentSeparator_ = nullptr; // N1, above the recent files
    QAction* ExitSeparator_ = nullptr;   // N13, below them

    // The other windows, in their order of creation.
    TReadMeWindow* ReadMe_ = nullptr;
    TAboutDialog* About_ = nullptr;
    TEditCellDialog* EditCell_ = nullptr;
    TNewDatabaseDialog* NewDatabase_ = nullptr;
    TFindDialog* Find_ = nullptr;
    TPropertiesDialog* Properties_ = nullptr;
    TReplaceDialog* Replace_ = nullptr;
    TRecordView* RecordView_ = nullptr;
    TSpokenNote* SpokenNote_ = nullptr;
    TImportPreviewDialog* ImportPreview_ = nullptr;

    bool TableOpen_ = false;
    bool ClipboardHasText_ = false; // as the Edit menu or F8..F10 found it last
    bool Closed_ = false;
    // Whether Palm Desktop was found, for the settings file at close when
    // that differs from what the start before found; empty otherwise.
    std::string PalmFoundToWrite_;
    bool Typing_ = false; // a typing step is open
    bool ModifiedBeforeTyping_ = false;
    QString TimeFormat_;
    class TStatusFollower;
    std::unique_ptr<TStatusFollower> StatusFollower_;
    std::unique_ptr<TRecoveryKeeper> Recovery_; // last: it goes first, while the rest is there
};

// The system's long time format without its time-zone parts.
QString StripTimeZone(const QString& format);
// "&1  Addresses" for entry 0 holding ".../Addresses.pdb".
QString RecentFileCaption(int i, const std::string& path);
// The message asked before unsaved changes are thrown away.
extern const char kUnsavedChangesText[];
