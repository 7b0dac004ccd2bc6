#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>
#include <string>

#include "dbfile/MainHooks.h"
#include "dbfile/Profile.h"
#include "dbfile/RecentFiles.h"
#include "dbfile/TextExchange.h"
#include "document/Document.h"
#include "document/UserPort.h"
#include "palm/Registry.h"
#include "palm/UserData.h"
#include "print/render/PrintRender.h"

class QAction;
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
// created by it, once, right after it (CreateForms).
class TMainForm : public QMainWindow, public TMainHooks {
    Q_OBJECT
public:
    // What the window works with. Left empty, the port is the window's own Qt
    // port, the registry that of this platform and the settings file
    // Velmo_PC.ini where this platform keeps it.
    struct TSetup {
        TDocument* Doc = nullptr; // required; the one document of the run
        TUserPort* Port = nullptr;
        std::unique_ptr<TRegistry> Registry;
        std::unique_ptr<TProfile> Profile;
    };

    explicit TMainForm(TSetup setup, QWidget* parent = nullptr);
    ~TMainForm() override;

    // TMainHooks.
    bool KeepUnsavedChanges() override;
    void AddRecentFile(const std::string& path) override;
    void SetTableOpen(bool open) override;

    void RebuildRecentMenu();
    void CloseTable();
    void RefreshPasteCommand();
    void StatusRefresh();
    // Keeps recovery copies of the table in folder, and first offers those
    // that editors no longer running left there.
    void StartRecovery(const std::string& folder);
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
    void Print2Click();
    void Exit1Click();
    void EditMenuClick();
    void Edit1Click();
    void PropertiesClick();
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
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

    // The program-wide state the other windows share.
private:
    std::unique_ptr<TUserPort> OwnPort_; // before Port, which may refer to it

public:
    TDocument& Doc;
    TUserPort& Port;
    std::unique_ptr<TUserData> UserData;
    int InstallUserIndex = 0;
    TRecentFiles RecentFiles;

    // Controls.
    QToolBar* ToolBar1;
    QFrame* Panel1;
    TStringGrid* StringGrid;
    QStatusBar* StatusBar1;
    QLabel* StatusPanel[3];
    QMenu* PopupMenu1;
    QTimer* Timer1;

    QMenu* File1;
    QAction *New1, *Open1, *Close1, *N12, *Save1, *SaveAs1, *Install1, *N4, *Import1, *Export1, *N6,
        *Print1, *N1, *F1, *F2, *F3, *F4, *F5, *N13, *Exit1;
    QMenu* Edit;
    QAction *Edit1, *N8, *Properties, *N15, *Cut1, *Copy1, *Paste1;
    QMenu* Modify1;
    QAction *Find1, *N10, *Sortnormal, *SortReverse, *N11, *Append_row, *Insert_Row, *Deleterow1,
        *N7, *Append_Column, *Insert_Column, *DeleteColumn1;
    QMenu* N5;
    QAction *Readme1, *N2, *About1;

    QAction *B_New, *B_Open, *B_Save, *B_Install1, *B_Print, *B_Import, *B_Export, *B_Cut1,
        *B_Copy1, *B_Paste1, *B_Edit1, *B_Find1, *B_Sort_normal, *B_Sort_reverse, *B_Append_Row,
        *B_Insert_Row, *B_Delete_row, *B_Append_column, *B_Delete_column, *B_Insert_column,
        *B_Readme;

    QAction *Cut2, *Copy2, *Paste2, *N9, *Edit2, *Properties2;

    // The other windows, in their order of creation.
    THelpForm* HelpForm = nullptr;
    TAboutForm* AboutForm = nullptr;
    TBankForm* BankForm = nullptr;
    TDateiForm* DateiForm = nullptr;
    TFindForm* FindForm = nullptr;
    TPropertiesForm* PropertiesForm = nullptr;

    // What the Import and Export dialogs keep for the run: folder, name, type.
    TTextDialogState ImportState;
    TTextDialogState ExportState;
    // The printer of the Print command, kept so that the choice stays.
    QPrinter& Printer() { return *Printer_; }
    // Lets the user choose the printer; the print dialog unless replaced.
    TChoosePrinter ChoosePrinter;

    QAction* RecentItem(int i) const; // F1..F5 for i = 0..4
    QString Caption() const { return windowTitle(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void BuildToolBar();
    void BuildGrid();
    void BuildStatusBar();
    void FormCreate();
    void CreateForms();
    void OpenRecent(int i);
    void ShowPopup(QWidget* from, const QPoint& pos);
    void EditShortcut(QAction* item, void (TMainForm::*handler)());
    void RunTableCommand(void (*command)(TDocument&, TUserPort&));
    void PrintTableCommand();

    std::unique_ptr<TRegistry> Registry_;
    std::unique_ptr<TProfile> Profile_;
    std::unique_ptr<QPrinter> Printer_; // MakeTablePrinter, made with the window
    bool TableOpen_ = false;
    bool Closed_ = false;
    QString TimeFormat_;
    std::unique_ptr<TRecoveryKeeper> Recovery_; // last: it goes first, while the rest is there
};

// The system's long time format without its time-zone parts.
QString StripTimeZone(const QString& format);
// "&1  Addresses" for entry 0 holding ".../Addresses.pdb".
QString RecentFileCaption(int i, const std::string& path);
// The message asked before unsaved changes are thrown away.
extern const char kUnsavedChangesText[];
