#include "app/MainForm.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QProxyStyle>
#include <QShortcut>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/QtUserPort.h"
#include "app/Recovery.h"
#include "app/StringGrid.h"
#include "app/ToolIcons.h"
#include "dbfile/AnsiText.h"
#include "dbfile/DatabaseFile.h"
#include "dialogs/AboutForm.h"
#include "dialogs/BankForm.h"
#include "dialogs/DateiForm.h"
#include "dialogs/FindForm.h"
#include "dialogs/FormMetrics.h"
#include "dialogs/HelpForm.h"
#include "dialogs/PropertiesForm.h"
#include "dialogs/RegionalSettings.h"
#include "document/Sort.h"
#include "document/TableOps.h"
#include "palm/Install.h"
#include "widgets/AnsiInput.h"
#include "widgets/Beep.h"

const char kUnsavedChangesText[] =
    "You have not saved the changes to this file and you will lose the changes if you close "
    "this file.\rAre sure that you want to close this file?";

namespace {

// The tool bar's thin separators and tight spacing, so that all its buttons
// fit the window's width.
class TToolBarStyle : public QProxyStyle {
public:
    explicit TToolBarStyle(int separator) : QProxyStyle(nullptr), Separator_(separator) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        switch (metric) {
        case PM_ToolBarSeparatorExtent:
            return Separator_;
        case PM_ToolBarItemSpacing:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

private:
    int Separator_;
};

const int kTypedLimit = 199;
const int kMaxCurrentColumnWidth = 240;
const QColor kCurrentHeaderFill(0x00, 0x70, 0xC0);

// The window is laid out in pixels at 120 dpi.
const int kDesignPpi = 120;

int Scaled(int px) {
    return FormScaled(px, kDesignPpi);
}

} // namespace

QString StripTimeZone(const QString& format) {
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar ch = format.at(i);
        if (ch == QLatin1Char('\'')) {
            quoted = !quoted;
            out += ch;
            continue;
        }
        if (quoted || ch != QLatin1Char('t')) {
            out += ch;
            continue;
        }
        while (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('t'))
            ++i;
        // Drop the blanks that set the zone apart from the rest.
        if (!out.isEmpty() && out.back().isSpace()) {
            while (!out.isEmpty() && out.back().isSpace())
                out.chop(1);
        } else {
            while (i + 1 < format.size() && format.at(i + 1).isSpace())
                ++i;
        }
    }
    return out.trimmed();
}

QString RecentFileCaption(int i, const std::string& path) {
    QString name = QFileInfo(PathToQString(path)).completeBaseName();
    name.replace(QLatin1Char('&'), QStringLiteral("&&")); // an '&' of the name is no access key
    return QLatin1Char('&') + QString::number(i + 1) + QStringLiteral("  ") + name;
}

TMainForm::TMainForm(TSetup setup, QWidget* parent)
    : QMainWindow(parent), OwnPort_(setup.Port ? nullptr : std::make_unique<TQtUserPort>()),
      Doc(*setup.Doc), Port(setup.Port ? *setup.Port : *OwnPort_),
      Registry_(std::move(setup.Registry)), Profile_(std::move(setup.Profile)),
      Printer_(MakeTablePrinter()) {
    ChoosePrinter = [this](QPrinter& printer) { return RunPrintDialog(printer, this); };
    if (!Registry_)
        Registry_ = MakePlatformRegistry();
    if (!Profile_)
        Profile_ = MakePlatformProfile("Velmo_PC.ini");

    setWindowTitle(QStringLiteral("Velmo Edit"));
    setFont(FormFont(13, kDesignPpi));
    setWindowIcon(DrawnIcon(TToolPicture::Application));
    BuildMenus();
    BuildToolBar();
    BuildGrid();
    BuildStatusBar();

    // 562 by 395, but never so narrow that the tool bar is cut off.
    resize(std::max(Scaled(562), ToolBar1->sizeHint().width()), Scaled(395));
    CentreOnScreen(*this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);

    FormCreate();
    CreateForms();
    Timer1->start();
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate() {
    SetTableOpen(false);
    RecentFiles.Read(*Profile_);
    RebuildRecentMenu();
    UserData = std::make_unique<TUserData>(*Registry_, Port);
    InstallUserIndex = UserData->GetCurrentUser();
}

void TMainForm::CreateForms() {
    // The other windows, each created once and kept to the end, in this
    // order: HelpForm, AboutForm, BankForm, DateiForm, FindForm, PropertiesForm.
    HelpForm = new THelpForm(this);
    AboutForm = new TAboutForm(this);
    BankForm = new TBankForm(Doc, Port, this);
    DateiForm = new TDateiForm(Doc, Port, *this, this);
    FindForm = new TFindForm(Doc, Port, this);
    PropertiesForm = new TPropertiesForm(Doc, UserData.get(), InstallUserIndex, Port, this);
}

// --- Building the window ---------------------------------------------------

void TMainForm::BuildMenus() {
    auto item = [this](QMenu* menu, const char* caption, void (TMainForm::*handler)(),
                       const QKeySequence& shortcut = QKeySequence()) {
        QAction* a = menu->addAction(QString::fromLatin1(caption));
        if (!shortcut.isEmpty())
            a->setShortcut(shortcut);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };

    File1 = menuBar()->addMenu(QStringLiteral("&File"));
    New1 = item(File1, "&New...", &TMainForm::New1Click, QKeySequence(Qt::CTRL | Qt::Key_N));
    Open1 = item(File1, "&Open...", &TMainForm::Open1Click, QKeySequence(Qt::CTRL | Qt::Key_O));
    Close1 = item(File1, "&Close", &TMainForm::Close1Click);
    N12 = File1->addSeparator();
    Save1 = item(File1, "S&ave", &TMainForm::Save1Click, QKeySequence(Qt::CTRL | Qt::Key_S));
    SaveAs1 = item(File1, "Save as...", &TMainForm::SaveAs1Click);
    Install1 =
        item(File1, "&Install", &TMainForm::Install1Click, QKeySequence(Qt::CTRL | Qt::Key_I));
    N4 = File1->addSeparator();
    Import1 = item(File1, "I&mport...", &TMainForm::Import1Click);
    Export1 = item(File1, "&Export...", &TMainForm::Export1Click);
    N6 = File1->addSeparator();
    Print1 = item(File1, "&Print", &TMainForm::Print1Click);
    N1 = File1->addSeparator();
    F1 = item(File1, "&1", &TMainForm::F1Click);
    F2 = item(File1, "&2", &TMainForm::F2Click);
    F3 = item(File1, "&3", &TMainForm::F3Click);
    F4 = item(File1, "&4", &TMainForm::F4Click);
    F5 = item(File1, "&5", &TMainForm::F5Click);
    N13 = File1->addSeparator();
    Exit1 = item(File1, "E&xit", &TMainForm::Exit1Click, QKeySequence(Qt::ALT | Qt::Key_F4));

    Edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    connect(Edit, &QMenu::aboutToShow, this, &TMainForm::EditMenuClick);
    Edit1 = item(Edit, "Fi&eld", &TMainForm::Edit1Click);
    N8 = Edit->addSeparator();
    Properties = item(Edit, "&DB Properties", &TMainForm::PropertiesClick);
    N15 = Edit->addSeparator();
    // F8, F9 and F10 refresh Paste Cell before they run (EditShortcut); the
    // menu only shows them.
    Cut1 = item(Edit, "Cu&t Cell\tF8", &TMainForm::Cut1Click);
    Copy1 = item(Edit, "&Copy Cell\tF9", &TMainForm::Copy1Click);
    Paste1 = item(Edit, "&Paste Cell\tF10", &TMainForm::Paste1Click);
    EditShortcut(Cut1, &TMainForm::Cut1Click);
    EditShortcut(Copy1, &TMainForm::Copy1Click);
    EditShortcut(Paste1, &TMainForm::Paste1Click);

    Modify1 = menuBar()->addMenu(QStringLiteral("&Tools"));
    Find1 = item(Modify1, "&Find", &TMainForm::Find1Click, QKeySequence(Qt::CTRL | Qt::Key_F));
    N10 = Modify1->addSeparator();
    Sortnormal = item(Modify1, "Sort &normal", &TMainForm::SortnormalClick);
    SortReverse = item(Modify1, "Sort &reverse", &TMainForm::SortReverseClick);
    N11 = Modify1->addSeparator();
    Append_row = item(Modify1, "&Append Row", &TMainForm::Append_rowClick);
    Insert_Row = item(Modify1, "&Insert Row", &TMainForm::Insert_RowClick);
    Deleterow1 = item(Modify1, "&Delete Row", &TMainForm::Delete_Row1Click);
    N7 = Modify1->addSeparator();
    Append_Column = item(Modify1, "A&ppend Column", &TMainForm::Append_ColumnClick);
    Insert_Column = item(Modify1, "I&nsert Column", &TMainForm::Insert_ColumnClick);
    DeleteColumn1 = item(Modify1, "Dele&te Column", &TMainForm::Delete_Column1Click);

    N5 = menuBar()->addMenu(QStringLiteral("&Help"));
    Readme1 = item(N5, "&Read me...", &TMainForm::Readme1Click, QKeySequence(Qt::Key_F1));
    N2 = N5->addSeparator();
    About1 = item(N5, "&About...", &TMainForm::About1Click);

    PopupMenu1 = new QMenu(this);
    Cut2 = item(PopupMenu1, "Cu&t  Cell", &TMainForm::Cut1Click);
    Copy2 = item(PopupMenu1, "&Copy Cell", &TMainForm::Copy1Click);
    Paste2 = item(PopupMenu1, "&Paste Cell", &TMainForm::Paste1Click);
    N9 = PopupMenu1->addSeparator();
    Edit2 = item(PopupMenu1, "&Edit Field", &TMainForm::Edit1Click);
    Properties2 = item(PopupMenu1, "&DB Properties", &TMainForm::PropertiesClick);
}

void TMainForm::EditShortcut(QAction* item, void (TMainForm::*handler)()) {
    const QString key = item->text().section(QLatin1Char('\t'), 1);
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, item, handler] {
        RefreshPasteCommand();
        if (item->isEnabled())
            (this->*handler)();
    });
}

void TMainForm::BuildToolBar() {
    const int iconSide = std::max(16, Scaled(16));
    const int buttonHeight = std::max(iconSide + 4, Scaled(23));

    ToolBar1 = new QToolBar(QStringLiteral("ToolBar1"), this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar1->setIconSize(QSize(iconSide, iconSide));
    ToolBar1->setFixedHeight(std::max(buttonHeight + 4, Scaled(27)));
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    auto button = [&](TToolPicture picture, const char* hint, void (TMainForm::*handler)(),
                      int width = 25) {
        QAction* a = ToolBar1->addAction(ToolIcon(picture), QString::fromLatin1(hint));
        a->setToolTip(QString::fromLatin1(hint));
        connect(a, &QAction::triggered, this, handler);
        if (QWidget* w = ToolBar1->widgetForAction(a))
            w->setFixedSize(std::max(iconSide + 4, Scaled(width)), buttonHeight);
        return a;
    };

    B_New = button(TToolPicture::New, "New", &TMainForm::New1Click);
    B_Open = button(TToolPicture::Open, "Open", &TMainForm::Open1Click);
    B_Save = button(TToolPicture::Save, "Save", &TMainForm::Save1Click);
    B_Install1 = button(TToolPicture::Install, "Install Database for Hotsync",
                        &TMainForm::Install1Click, 30);
    ToolBar1->addSeparator();
    B_Print = button(TToolPicture::Print, "Print", &TMainForm::Print2Click);
    B_Import = button(TToolPicture::Import, "Import", &TMainForm::Import1Click);
    B_Export = button(TToolPicture::Export, "Export", &TMainForm::Export1Click);
    ToolBar1->addSeparator();
    B_Cut1 = button(TToolPicture::Cut, " Cut Cell", &TMainForm::Cut1Click, 26);
    B_Copy1 = button(TToolPicture::Copy, "Copy Cell", &TMainForm::Copy1Click);
    B_Paste1 = button(TToolPicture::Paste, "Paste Cell", &TMainForm::Paste1Click);
    ToolBar1->addSeparator();
    B_Edit1 = button(TToolPicture::EditCell, "Edit Cell", &TMainForm::Edit1Click);
    B_Find1 = button(TToolPicture::Find, "Find", &TMainForm::Find1Click);
    ToolBar1->addSeparator();
    B_Sort_normal = button(TToolPicture::SortNormal, "Sort normal", &TMainForm::SortnormalClick);
    B_Sort_reverse =
        button(TToolPicture::SortReverse, "Sort reverse", &TMainForm::SortReverseClick);
    ToolBar1->addSeparator();
    B_Append_Row = button(TToolPicture::AppendRow, "Append Row", &TMainForm::Append_rowClick);
    B_Insert_Row = button(TToolPicture::InsertRow, "Insert Row", &TMainForm::Insert_RowClick);
    B_Delete_row = button(TToolPicture::DeleteRow, "DeleteRow", &TMainForm::Delete_Row1Click);
    ToolBar1->addSeparator();
    B_Append_column =
        button(TToolPicture::AppendColumn, "Append Column", &TMainForm::Append_ColumnClick);
    B_Delete_column =
        button(TToolPicture::DeleteColumn, "Delete Column", &TMainForm::Delete_Column1Click);
    B_Insert_column =
        button(TToolPicture::InsertColumn, "Insert Column", &TMainForm::Insert_ColumnClick);
    ToolBar1->addSeparator();
    B_Readme = button(TToolPicture::ReadMe, "Read me!", &TMainForm::Readme1Click);

    auto* style = new TToolBarStyle(std::max(3, Scaled(3)));
    style->setParent(ToolBar1);
    ToolBar1->setStyle(style);
    for (QWidget* w : ToolBar1->findChildren<QWidget*>())
        if (w->inherits("QToolBarSeparator"))
            w->setStyle(style);
}

void TMainForm::BuildGrid() {
    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* layout = new QVBoxLayout(Panel1);
    layout->setContentsMargins(1, 1, 1, 1);
    StringGrid = new TStringGrid(Doc.Table, Panel1);
    layout->addWidget(StringGrid);
    setCentralWidget(Panel1);

    StringGrid->OnKeyPress = [this](int code, const QString& text) {
        return StringGridKeyPress(code, text);
    };
    StringGrid->OnDblClick = [this] { StringGridDblClick(); };
    StringGrid->OnDrawCell = [this](QPainter& p, int c, int r, const QRect& rect, bool sel) {
        StringGridDrawCell(p, c, r, rect, sel);
    };
    StringGrid->OnColumnMoved = [this](int from, int to) { StringGridColumnMoved(from, to); };
    StringGrid->OnRowMoved = [this](int from, int to) { StringGridRowMoved(from, to); };
    // A change typed into a cell is a change, whichever key made it.
    StringGrid->Model().OnCellEdited = [this] { Doc.SetModified(true); };

    for (QWidget* w :
         {static_cast<QWidget*>(StringGrid), static_cast<QWidget*>(StringGrid->horizontalHeader()),
          static_cast<QWidget*>(StringGrid->verticalHeader())}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& pos) { ShowPopup(w, pos); });
    }
}

void TMainForm::ShowPopup(QWidget* from, const QPoint& pos) {
    QWidget* area = from == StringGrid ? StringGrid->viewport() : from;
    PopupMenu1->popup(area->mapToGlobal(pos));
}

void TMainForm::BuildStatusBar() {
    StatusBar1 = statusBar();
    StatusBar1->setSizeGripEnabled(true);
    const int height = std::max(Scaled(20), fontMetrics().height() + 6);
    StatusBar1->setFixedHeight(height);
    for (QLabel*& panel : StatusPanel) {
        panel = new QLabel(StatusBar1);
        panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        panel->setContentsMargins(2, 0, 2, 0);
    }
    TimeFormat_ = StripTimeZone(QLocale::system().timeFormat(QLocale::LongFormat));
    // The middle panel is 60 wide, or as wide as the longest time of this
    // format needs, so that no time is cut off.
    int timeWidth = 0;
    for (const QTime& t : {QTime(23, 59, 59), QTime(12, 59, 59), QTime(10, 48, 48)})
        timeWidth = std::max(
            timeWidth, fontMetrics().horizontalAdvance(QLocale::system().toString(t, TimeFormat_)));
    // Likewise the left panel for the longest position text.
    const int positionWidth =
        fontMetrics().horizontalAdvance(QStringLiteral("Row 5000 of 5000   Col 20 of 20"));
    StatusPanel[0]->setFixedWidth(std::max(Scaled(180), positionWidth + 12));
    StatusPanel[1]->setFixedWidth(std::max(Scaled(60), timeWidth + 12));
    StatusPanel[2]->setMinimumWidth(0);
    StatusBar1->addWidget(StatusPanel[0]);
    StatusBar1->addWidget(StatusPanel[1]);
    StatusBar1->addWidget(StatusPanel[2], 1);
}

QAction* TMainForm::RecentItem(int i) const {
    QAction* const items[] = {F1, F2, F3, F4, F5};
    return i >= 0 && i < 5 ? items[i] : nullptr;
}

// --- Command state and status ----------------------------------------------

void TMainForm::SetTableOpen(bool open) {
    if (!open)
        Doc.SetFileName(std::string());
    const bool install = open && UserData && UserData->GetUserCount() > 0;
    Install1->setEnabled(install);
    B_Install1->setEnabled(install);
    StatusBar1->setVisible(open);
    StringGrid->setVisible(open);
    for (QAction* a :
         {Close1,        Save1,         SaveAs1,         Export1,         Print1,
          B_Save,        B_Export,      B_Print,         Edit1,           Properties,
          Cut1,          Copy1,         Paste1,          B_Edit1,         B_Cut1,
          B_Copy1,       B_Paste1,      Find1,           Sortnormal,      SortReverse,
          B_Find1,       B_Sort_normal, B_Sort_reverse,  Append_row,      Insert_Row,
          Deleterow1,    B_Append_Row,  B_Insert_Row,    B_Delete_row,    Append_Column,
          Insert_Column, DeleteColumn1, B_Append_column, B_Insert_column, B_Delete_column})
        a->setEnabled(open);
    TableOpen_ = open;
    if (open) {
        StringGrid->ShowCurrentCell();
        StringGrid->setFocus();
    }
}

void TMainForm::RefreshPasteCommand() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const bool enabled = Save1->isEnabled() && data && data->hasText();
    Paste1->setEnabled(enabled);
    B_Paste1->setEnabled(enabled);
}

void TMainForm::StatusRefresh() {
    TCellTable& t = Doc.Table;
    const int col = t.Col(), row = t.Row();
    if (col >= 0 && col < t.ColCount() && t.ColWidths(col) > kMaxCurrentColumnWidth)
        t.SetColWidth(col, kMaxCurrentColumnWidth);
    if (Doc.DatabaseName().empty()) {
        setWindowTitle(QStringLiteral("Velmo-PC "));
        return;
    }
    setWindowTitle(QStringLiteral("Velmo-PC  - ") + FromAnsi(Doc.DatabaseName()));
    const TBrokenDownTime d = BreakDown(Doc.DatabaseDate());
    StatusPanel[1]->setText(
        QLocale::system().toString(QTime(d.Hour, d.Minute, d.Second, d.Millisecond), TimeFormat_));
    StatusPanel[2]->setText(PathToQString(Doc.FileName()) + QLatin1Char(' ') +
                            (Doc.Modified() ? QStringLiteral(" +") : QString()));
    StatusPanel[0]->setText(QStringLiteral("Row %1 of %2   Col %3 of %4")
                                .arg(row)
                                .arg(t.RowCount() - 1)
                                .arg(col)
                                .arg(t.ColCount() - 1));
}

void TMainForm::StartRecovery(const std::string& folder) {
    Recovery_ = std::make_unique<TRecoveryKeeper>(Doc, Port, *this, folder);
    Recovery_->OfferAtStartUp();
}

void TMainForm::EditMenuClick() {
    RefreshPasteCommand();
}

void TMainForm::Timer1Timer() {
    StatusRefresh();
}

// --- File commands ---------------------------------------------------------

bool TMainForm::KeepUnsavedChanges() {
    if (!Doc.Modified())
        return false;
    const TMsgResult answer = Port.MessageBox(kUnsavedChangesText, "Information", TMsgIcon::Warning,
                                              TMsgButtons::YesNo, TMsgResult::Yes);
    return answer != TMsgResult::Yes;
}

void TMainForm::AddRecentFile(const std::string& path) {
    if (RecentFiles.Add(path))
        RebuildRecentMenu();
}

void TMainForm::RebuildRecentMenu() {
    for (int i = 0; i < TRecentFiles::Count; ++i) {
        QAction* item = RecentItem(i);
        const std::string& entry = RecentFiles.Entry(i);
        item->setVisible(!entry.empty());
        if (!entry.empty())
            item->setText(RecentFileCaption(i, entry));
    }
    N1->setVisible(!RecentFiles.Entry(0).empty());
    N13->setVisible(true);
}

void TMainForm::CloseTable() {
    Doc.SetDatabaseName(std::string());
    SetTableOpen(false);
    Doc.SetModified(false);
}

void TMainForm::New1Click() {
    StringGrid->FinishEditing();
    if (KeepUnsavedChanges())
        return;
    DateiForm->exec(); // its OK builds the table and opens it
}

void TMainForm::Open1Click() {
    StringGrid->FinishEditing();
    OpenDatabase(Doc, Port, *this, std::string());
}

void TMainForm::OpenRecent(int i) {
    const std::string path = RecentFiles.Entry(i);
    if (path.empty())
        return;
    StringGrid->FinishEditing();
    OpenDatabase(Doc, Port, *this, path);
}

void TMainForm::F1Click() {
    OpenRecent(0);
}
void TMainForm::F2Click() {
    OpenRecent(1);
}
void TMainForm::F3Click() {
    OpenRecent(2);
}
void TMainForm::F4Click() {
    OpenRecent(3);
}
void TMainForm::F5Click() {
    OpenRecent(4);
}

void TMainForm::Close1Click() {
    StringGrid->FinishEditing();
    if (KeepUnsavedChanges())
        return;
    CloseTable();
}

void TMainForm::Save1Click() {
    StringGrid->FinishEditing();
    SaveDatabase(Doc, Port, std::string());
}

void TMainForm::SaveAs1Click() {
    StringGrid->FinishEditing();
    SaveDatabase(Doc, Port, "?");
}

void TMainForm::Exit1Click() {
    close();
}

bool TMainForm::FormCloseQuery() {
    StringGrid->FinishEditing();
    return !KeepUnsavedChanges();
}

void TMainForm::FormClose() {
    Timer1->stop();
    if (!RecentFiles.Write(*Profile_)) {
        // The list is lost for the next run, but nothing else is: say so and go.
        Port.MessageBox("The list of recent files could not be written to " +
                            ToAnsi(PathToQString(Profile_->Location())) + ".",
                        "Warning", TMsgIcon::Warning, TMsgButtons::Ok);
    }
    UserData.reset();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (Closed_) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    Closed_ = true;
    event->accept();
}

// --- Commands of other windows ---------------------------------------------

void TMainForm::Install1Click() {
    StringGrid->FinishEditing();
    if (UserData)
        InstallForHotSync(Doc, Port, *UserData, InstallUserIndex,
                          PropertiesForm->BackupAtHotsync());
}

void TMainForm::Import1Click() {
    StringGrid->FinishEditing();
    ImportText(Doc, Port, *this, ImportState);
}

void TMainForm::Export1Click() {
    StringGrid->FinishEditing();
    ExportText(Doc, Port, ExportState);
}

void TMainForm::PrintTableCommand() {
    StringGrid->FinishEditing();
    PrintTable(Doc, Printer_, Port, ChoosePrinter);
}

void TMainForm::Print1Click() {
    PrintTableCommand();
}

void TMainForm::Print2Click() {
    PrintTableCommand();
}

void TMainForm::PropertiesClick() {
    StringGrid->FinishEditing();
    PropertiesForm->exec();
}

void TMainForm::Find1Click() {
    StringGrid->FinishEditing();
    FindForm->exec();
}

void TMainForm::RunTableCommand(void (*command)(TDocument&, TUserPort&)) {
    StringGrid->FinishEditing();
    command(Doc, Port);
}

void TMainForm::SortnormalClick() {
    StringGrid->FinishEditing();
    SortByColumn(Doc, Port, +1, SystemDecimalSeparator());
}

void TMainForm::SortReverseClick() {
    StringGrid->FinishEditing();
    SortByColumn(Doc, Port, -1, SystemDecimalSeparator());
}

void TMainForm::Append_rowClick() {
    RunTableCommand(&AppendRow);
}

void TMainForm::Insert_RowClick() {
    RunTableCommand(&InsertRow);
}

void TMainForm::Delete_Row1Click() {
    RunTableCommand(&DeleteRow);
}

void TMainForm::Append_ColumnClick() {
    RunTableCommand(&AppendColumn);
}

void TMainForm::Insert_ColumnClick() {
    RunTableCommand(&InsertColumn);
}

void TMainForm::Delete_Column1Click() {
    RunTableCommand(&DeleteColumn);
}

void TMainForm::Readme1Click() {
    HelpForm->ShowReadMe();
}

void TMainForm::About1Click() {
    AboutForm->exec();
}

// --- Editing ---------------------------------------------------------------

bool TMainForm::StringGridKeyPress(int code, const QString& text) {
    if (code >= 32 && RefuseUnheldKey(text))
        return false;
    const TCellTable& t = Doc.Table;
    if (static_cast<int>(t.Cells(t.Col(), t.Row()).size()) >= kTypedLimit && code > 27) {
        Beep();
        return false;
    }
    Doc.SetModified(true);
    return true;
}

void TMainForm::StringGridDblClick() {
    if (Doc.Table.Col() >= 1 && Doc.Table.Row() >= 1)
        Edit1Click();
}

void TMainForm::StringGridDrawCell(QPainter& painter, int c, int r, const QRect& rect,
                                   bool selected) {
    const TCellTable& t = Doc.Table;
    const QPalette& pal = StringGrid->palette();
    const QString text = c < t.ColCount() && r < t.RowCount() ? FromAnsi(t.Cells(c, r)) : QString();
    QRect textArea = rect;
    if (c == 0 || r == 0) {
        painter.fillRect(rect, pal.color(QPalette::Base));
        // A light line left and top, the grid line right and bottom.
        textArea = rect.adjusted(1, 1, -1, -1);
        painter.setPen(pal.color(QPalette::Dark));
        painter.drawLine(rect.topRight(), rect.bottomRight());
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        const bool current = r == t.Row() || c == t.Col();
        painter.fillRect(textArea, current ? kCurrentHeaderFill : pal.color(QPalette::Button));
        painter.setPen(current ? pal.color(QPalette::HighlightedText)
                               : pal.color(QPalette::ButtonText));
    } else {
        painter.fillRect(rect,
                         selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
        painter.setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
    }
    painter.setClipRect(textArea);
    painter.drawText(QRect(rect.left() + 2, rect.top() + 2, rect.width() + 4096, rect.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

void TMainForm::StringGridColumnMoved(int, int) {
    Doc.SetModified(true);
}

void TMainForm::StringGridRowMoved(int, int) {
    Doc.SetModified(true);
    RenumberRecords(Doc, Port);
}

void TMainForm::Edit1Click() {
    StringGrid->FinishEditing();
    BankForm->exec();
}

void TMainForm::Cut1Click() {
    StringGrid->FinishEditing();
    TCellTable& t = Doc.Table;
    QGuiApplication::clipboard()->setText(FromAnsi(t.Cells(t.Col(), t.Row())));
    t.SetCell(t.Col(), t.Row(), std::string());
    Doc.SetModified(true);
}

void TMainForm::Copy1Click() {
    StringGrid->FinishEditing();
    const TCellTable& t = Doc.Table;
    QGuiApplication::clipboard()->setText(FromAnsi(t.Cells(t.Col(), t.Row())));
}

void TMainForm::Paste1Click() {
    StringGrid->FinishEditing();
    TCellTable& t = Doc.Table;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString text = data && data->hasText() ? data->text() : QString();
    t.SetCell(t.Col(), t.Row(), ToAnsi(text));
    Doc.SetModified(true);
}
