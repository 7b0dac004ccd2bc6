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
class TAboutForm;
class TBankForm;
class TDateiForm;
class TFindForm;
class THelpForm;
class TPropertiesForm;
class TRecoveryKeeper;
class TStringGrid;

// The main window: menus, tool bar, the grid over the one table, the status
// bar, and the file, editing and clipboard commands. Every other window is
// created by it, once, when it first shows or a command first needs one
// (CreateForms).
class TMainForm : public QMainWindow, public TMainHooks {
    Q_OBJECT
public:
    // The window works with the run's state, which outlives it.
    explicit TMainForm(TAppState& state, QWidget* parent = nullptr);
    ~TMainForm() override;

    // TMainHooks.
    bool KeepUnsavedChanges() override;
    void AddRecentFile(const std::string& path) override;
    void SetTableOpen(bool open) override;
    TOpenMemory& OpenMemory() override { return State_.OpenMemory; }

    void RebuildRecentMenu();
    void CloseTable();
    void RefreshPasteCommand();
    void StatusRefresh();
    // The caption and the status texts for the document as it is now.
    void ShowStatus();
    // Keeps recovery copies of the table in folder, and first offers those
    // that editors no longer running left there.
    void StartRecovery(const std::string& folder);
    // A file named at start-up or dropped on the window: a database is
    // opened as File > Open opens it, a .csv or .txt file imported as
    // File > Import would import it.
    void OpenFile(const std::string& path);
    TRecoveryKeeper* Recovery() const { return Recovery_.get(); }

    // Command handlers; the menu items, tool buttons and pop-up items call these.
    void New1Click();
    void Open1Click();
    void F1Click();
    void F2Click();
    void F3Click();
    void F4Click();
    void F5Click();
    void Close1Click();
    void Save1Click();
    void SaveAs1Click();
    void Install1Click();
    void Import1Click();
    void Export1Click();
    void Print1Click();
    void PrintPreview1Click();
    void Exit1Click();
    void EditMenuClick();
    void Undo1Click();
    void Redo1Click();
    void Edit1Click();
    void PropertiesClick();
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    // The range commands: Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V and Delete.
    void SelectAllClick();
    void CopyRangeClick();
    void CutRangeClick();
    void PasteRangeClick();
    void DeleteRangeClick();
    void Find1Click();
    void SortnormalClick();
    void SortReverseClick();
    void Append_rowClick();
    void Insert_RowClick();
    void Delete_Row1Click();
    void Append_ColumnClick();
    void Insert_ColumnClick();
    void Delete_Column1Click();
    void Readme1Click();
    void About1Click();
    void Timer1Timer();

    // Grid events.
    bool StringGridKeyPress(int code, const QString& text);
    void StringGridDblClick();
    void StringGridDrawCell(QPainter& painter, int c, int r, const QRect& rect, bool selected);
    void StringGridColumnMoved(int from, int to);
    void StringGridRowMoved(int from, int to);

    // Shutdown: FormCloseQuery decides, FormClose writes the settings.
    bool FormCloseQuery();
    void FormClose();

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
    void FormCreate();
    void RestoreWindowPlace(const struct TWindowPlace& place);
    void CreateForms();
    void UpdateCommandState();
    void OpenRecent(int i);
    void ShowPopup(QWidget* from, const QPoint& pos);
    void EditShortcut(QAction* item, void (TMainForm::*handler)());
    void RunCommand(void (TMainForm::*handler)());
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
    QToolBar* ToolBar1 = nullptr;
    QFrame* Panel1 = nullptr;
    TStringGrid* StringGrid = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel[3] = {};
    QMenu* PopupMenu1 = nullptr;
    QTimer* Timer1 = nullptr;
    // Every command's action, in the order of the command table.
    std::vector<QAction*> Actions_;
    QAction* RecentItems_[5] = {};
    QAction* RecentSeparator_ = nullptr; // N1, above the recent files
    QAction* ExitSeparator_ = nullptr;   // N13, below them

    // The other windows, in their order of creation.
    THelpForm* HelpForm = nullptr;
    TAboutForm* AboutForm = nullptr;
    TBankForm* BankForm = nullptr;
    TDateiForm* DateiForm = nullptr;
    TFindForm* FindForm = nullptr;
    TPropertiesForm* PropertiesForm = nullptr;

    bool TableOpen_ = false;
    bool ClipboardHasText_ = false; // as the Edit menu or F8..F10 found it last
    bool Closed_ = false;
    bool Typing_ = false; // a typing step is open
    QString TimeFormat_;
    class TMarkFollower;
    std::unique_ptr<TMarkFollower> MarkFollower_;
    std::unique_ptr<TRecoveryKeeper> Recovery_; // last: it goes first, while the rest is there
};

// The system's long time format without its time-zone parts.
QString StripTimeZone(const QString& format);
// "&1  Addresses" for entry 0 holding ".../Addresses.pdb".
QString RecentFileCaption(int i, const std::string& path);
// The message asked before unsaved changes are thrown away.
extern const char kUnsavedChangesText[];
