// The main window: its building, command state, ticks, undo and redo; the
// commands and events live in MainWindowFiles, MainWindowEdit, MainWindowDrop,
// MainWindowPlace and MainWindowStatus.

#include "app/MainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QProxyStyle>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/Commands.h"
#include "app/Recovery.h"
#include "app/StartUp.h"
#include "app/TableGrid.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/DialogMetrics.h"
#include "dialogs/EditCellDialog.h"
#include "dialogs/FindDialog.h"
#include "dialogs/ImportPreviewDialog.h"
#include "dialogs/NewDatabaseDialog.h"
#include "dialogs/PropertiesDialog.h"
#include "dialogs/ReadMeWindow.h"
#include "dialogs/RecordView.h"
#include "dialogs/ReplaceDialog.h"
#include "files/AnsiText.h"
#include "files/PathNames.h"
#include "settings/WindowPlace.h"
#include "widgets/Accessible.h"
#include "widgets/AccessibleText.h"
#include "widgets/ElidedLabel.h"
#include "widgets/ReadableStyle.h"
#include "widgets/SpokenNote.h"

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

// The window is laid out in pixels at 120 dpi.
const int kDesignPpi = 120;

int Scaled(int px) {
    return DialogScaled(px, kDesignPpi);
}

} // namespace

void TMainWindow::NameGrid() {
    const QString name =
        Doc.DatabaseName().empty() ? QStringLiteral("Table") : FromAnsi(Doc.DatabaseName());
    if (Grid_->accessibleName() != name)
        Grid_->setAccessibleName(name);
}

TMainWindow::TMainWindow(TAppState& state, QWidget* parent)
    : QMainWindow(parent), State_(state), Doc(state.Doc), Port(state.Port), History(state.History) {
    setWindowTitle(QStringLiteral("Velmo Edit"));
    setFont(DialogFont(13, kDesignPpi));
    setWindowIcon(DrawnIcon(TToolPicture::Application));
    NameMenuItemsWithoutKeys();
    ReadOwnTextBoxesWhole();
    UseReadableStyle(FontScale());
    BuildCommands();
    BuildToolBar();
    BuildGrid();
    BuildStatusBar();
    setAcceptDrops(true); // a database or text file dropped on the window
    History.OnChanged = [this] { UpdateCommandState(); };
    StatusFollower_ = std::make_unique<TStatusFollower>(*this);

    // 562 by 395, but never so narrow that the tool bar is cut off.
    resize(std::max(Scaled(562), ToolBar_->sizeHint().width()), Scaled(395));
    CentreOnScreen(*this);

    Clock_ = new QTimer(this);
    Clock_->setObjectName(QStringLiteral("Timer1"));
    Clock_->setInterval(100);
    connect(Clock_, &QTimer::timeout, this, &TMainWindow::Tick);

    RestoreSettings();
    ShowStatus(); // the caption of the first frame
    // The other windows are not seen at start-up: they are made once the
    // window shows, or by the first command that needs one.
    AfterFirstFrame(*this, [this] { CreateDialogs(); });
    Clock_->start();
}

TMainWindow::~TMainWindow() {
    // The widgets go after the window's own members; an editor they close
    // then has no typing step left to end here.
    Grid_->OnEditorClosed = nullptr;
    Grid_->OnEditorCancelled = nullptr;
    History.OnChanged = nullptr;
    EndTyping();
}

void TMainWindow::RestoreSettings() {
    SetTableOpen(false);
    State_.RecentFiles.Read(*State_.Profile);
    // A settings file that is not the user's own regular file (a pipe, a
    // link) counts as none; the next write replaces it.
    if (const std::string why = State_.Profile->Refusal(); !why.empty()) {
        const std::string shown = ToAnsi(PathToQString(State_.Profile->Location()));
        Port.PathMessageBox("The settings file " + shown + " was not read: " + why + ".", shown,
                            "Warning", TMsgIcon::Warning, TMsgButtons::Ok);
    }
    RebuildRecentMenu();
    if (const auto place = TWindowPlace::Read(*State_.Profile))
        RestoreWindowPlace(*place);
    State_.Palm.Data = std::make_unique<TUserData>(*State_.Registry, Port, false);
    State_.Palm.InstallUserIndex = State_.Palm.Data->GetCurrentUser();
    // That Palm Desktop is missing is said at the first start without it,
    // and again only when the start before found it: at every start it
    // would read as a fault of the set-up.
    const bool found = State_.Palm.Data->DesktopFound();
    const std::string before = State_.Profile->ReadString(kPalmSection, kPalmFoundKey);
    if (!found && before != "0")
        Port.MessageBox(kPalmDesktopMissing, "Velmo-PC", TMsgIcon::Error, TMsgButtons::Ok);
    if (before != (found ? "1" : "0"))
        PalmFoundToWrite_ = found ? "1" : "0";
}

void TMainWindow::CreateDialogs() {
    // The other windows, each created once and kept to the end, in this
    // order: ReadMe_, About_, EditCell_, NewDatabase_, Find_, Properties_,
    // Replace_, RecordView_, ImportPreview_.
    if (ReadMe_)
        return;
    ReadMe_ = new TReadMeWindow(this);
    About_ = new TAboutDialog(this);
    About_->setObjectName(QStringLiteral("AboutForm"));
    EditCell_ = new TEditCellDialog(Doc, Port, this);
    EditCell_->setObjectName(QStringLiteral("BankForm"));
    NewDatabase_ = new TNewDatabaseDialog(Doc, Port, *this, this);
    NewDatabase_->setObjectName(QStringLiteral("DateiForm"));
    Find_ = new TFindDialog(Doc, Port, this);
    Properties_ = new TPropertiesDialog(Doc, State_.Palm, Port, this);
    Replace_ = new TReplaceDialog(Doc, History, Port, this);
    Replace_->OnResult = [this](const std::string& text) { SayResult(FromAnsi(text)); };
    RecordView_ = new TRecordView(Doc, History, this);
    // Save, Undo, Redo and the way back to the grid work from the view as
    // well.
    for (const char* name : {"Save1", "Undo1", "Redo1", "RecordView1"})
        RecordView_->addAction(Command(name));
    ImportPreview_ = new TImportPreviewDialog(this);
}

// --- Building the window ---------------------------------------------------

void TMainWindow::BuildCommands() {
    for (const TCommand& c : kCommands) {
        auto* a = new QAction(QString::fromLatin1(c.Caption), this);
        a->setObjectName(QLatin1String(c.Name));
        if (c.Shortcut.key() != Qt::Key_unknown)
            a->setShortcut(QKeySequence(c.Shortcut));
        if (c.Button) {
            a->setIcon(ToolIcon(c.Picture, this));
            a->setIconVisibleInMenu(false);
            a->setToolTip(QString::fromLatin1(c.Hint));
        }
        connect(a, &QAction::triggered, this, [this, handler = c.Handler] { RunCommand(handler); });
        // F8, F9 and F10 refresh Paste Cell before they run; the menu only
        // shows them.
        if (std::strchr(c.Caption, '\t') && c.Enable != TEnable::Always)
            EditShortcut(a, c.Handler);
        Actions_.push_back(a);
    }
    for (int i = 0; i < TRecentFiles::Count; ++i)
        RecentItems_[i] = Command(("F" + std::to_string(i + 1)).c_str());
    Command("Redo1")->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    for (const char* name : kKeysOnly)
        addAction(Command(name));

    auto menu = [this](const char* caption, const char* name, const auto& items) {
        QMenu* m = menuBar()->addMenu(QString::fromLatin1(caption));
        m->setObjectName(QLatin1String(name));
        BuildMenu(m, items.data(), items.size());
        return m;
    };
    QMenu* file = menu("&File", "File1", kFileMenu);
    // Whether the table's file has a backup to compare with is looked at
    // as the menu opens.
    connect(file, &QMenu::aboutToShow, this, &TMainWindow::UpdateCommandState);
    QMenu* edit = menu("&Edit", "Edit", kEditMenu);
    connect(edit, &QMenu::aboutToShow, this, &TMainWindow::EditMenuShowing);
    menu("&Tools", "Modify1", kToolsMenu);
    menu("&View", "View1", kViewMenu);
    menu("&Help", "N5", kHelpMenu);
    PopupMenu_ = new QMenu(this);
    PopupMenu_->setObjectName(QStringLiteral("PopupMenu1"));
    BuildMenu(PopupMenu_, kPopupMenu.data(), kPopupMenu.size());
}

void TMainWindow::BuildMenu(QMenu* menu, const char* const* names, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (names[i][0] != '-') {
            menu->addAction(Command(names[i]));
            continue;
        }
        QAction* separator = menu->addSeparator();
        separator->setObjectName(QLatin1String(names[i] + 1));
        if (std::strcmp(names[i], "-N1") == 0)
            RecentSeparator_ = separator;
        else if (std::strcmp(names[i], "-N13") == 0)
            ExitSeparator_ = separator;
    }
}

QAction* TMainWindow::Command(const char* name) const {
    const std::size_t i = CommandIndex(name);
    return i < Actions_.size() ? Actions_[i] : nullptr;
}

void TMainWindow::UpdateCommandState() {
    TCommandContext context{TableOpen_, State_.Palm.CanInstall(), ClipboardHasText_,
                            History.CanUndo(), History.CanRedo()};
    context.ReadOnly = Doc.ReadOnly();
    context.BackupExists =
        TableOpen_ && !Doc.FileName().empty() &&
        QFileInfo::exists(PathToQString(ReplaceExtension(Doc.FileName(), ".pd_")));
    for (std::size_t i = 0; i < kCommands.size(); ++i)
        Actions_[i]->setEnabled(CommandEnabled(kCommands[i].Enable, context));
    // Undo and Redo say what they would do: "Undo Sort normal".
    const auto name = [](bool on, const std::string& step) {
        return on && !step.empty() ? QLatin1Char(' ') + FromAnsi(step) : QString();
    };
    const QString undo = name(TableOpen_ && History.CanUndo(), History.UndoName());
    const QString redo = name(TableOpen_ && History.CanRedo(), History.RedoName());
    Command("Undo1")->setText(QStringLiteral("&Undo") + undo);
    Command("Undo1")->setToolTip(QStringLiteral("Undo") + undo);
    Command("Redo1")->setText(QStringLiteral("&Redo") + redo);
    Command("Redo1")->setToolTip(QStringLiteral("Redo") + redo);
}

void TMainWindow::EditShortcut(QAction* item, void (TMainWindow::*handler)()) {
    const QString key = item->text().section(QLatin1Char('\t'), 1);
    auto* shortcut = new QShortcut(QKeySequence(key), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, item, handler] {
        RefreshPasteCommand();
        if (item->isEnabled())
            RunCommand(handler);
    });
}

// No command ends the program by an exception: an input too large for
// memory, or a failure no command foresaw, is said in a box, and a step the
// command had already recorded is taken back, so that the table is as it
// was. Undo and Redo are not taken back by another undo.
void TMainWindow::RunCommand(void (TMainWindow::*handler)()) {
    const std::size_t steps = History.StepCount();
    const bool couldRedo = History.CanRedo();
    const std::string file = Doc.FileName();
    auto fail = [&](const std::string& what) {
        const bool undoes = handler == &TMainWindow::Undo || handler == &TMainWindow::Redo;
        if (!undoes && History.CanUndo() &&
            (History.StepCount() != steps || (couldRedo && !History.CanRedo())))
            History.Undo();
        const std::string name = Doc.FileName().empty() ? file : Doc.FileName();
        Port.MessageBox((name.empty() ? "" : ToAnsi(PathToQString(name)) + ": ") + what, "Error",
                        TMsgIcon::Error, TMsgButtons::Ok, TMsgResult::Ok);
    };
    try {
        (this->*handler)();
    } catch (const std::bad_alloc&) {
        fail("out of memory");
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

void TMainWindow::BuildToolBar() {
    const int iconSide = std::max(16, Scaled(16));
    const int buttonHeight = std::max(iconSide + 4, Scaled(23));

    ToolBar_ = new QToolBar(QStringLiteral("Tool bar"), this); // the title is its spoken name
    ToolBar_->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar_->setMovable(false);
    ToolBar_->setFloatable(false);
    ToolBar_->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar_->setIconSize(QSize(iconSide, iconSide));
    ToolBar_->setFixedHeight(std::max(buttonHeight + 4, Scaled(27)));
    addToolBar(Qt::TopToolBarArea, ToolBar_);

    for (const char* name : kToolBar) {
        if (name[0] == '|') {
            ToolBar_->addSeparator();
            continue;
        }
        const std::size_t i = CommandIndex(name);
        if (i >= Actions_.size())
            continue; // no such command; a debug build has stopped already
        const TCommand& c = kCommands[i];
        QAction* a = Actions_[i];
        ToolBar_->addAction(a);
        if (QWidget* w = ToolBar_->widgetForAction(a)) {
            w->setObjectName(QLatin1String(c.Button));
            if (a->text().contains(QLatin1Char('\t'))) // its key is no part of its name
                w->setAccessibleName(SpokenCaption(a->text()));
            w->setFixedSize(std::max(iconSide + 4, Scaled(c.ButtonWidth)), buttonHeight);
        }
    }

    auto* style = new TToolBarStyle(std::max(3, Scaled(3)));
    style->setParent(ToolBar_);
    ToolBar_->setStyle(style);
    for (QWidget* w : ToolBar_->findChildren<QWidget*>())
        if (w->inherits("QToolBarSeparator"))
            w->setStyle(style);
}

void TMainWindow::BuildGrid() {
    GridPanel_ = new QFrame(this);
    GridPanel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* layout = new QVBoxLayout(GridPanel_);
    layout->setContentsMargins(1, 1, 1, 1);
    GridPanel_->setObjectName(QStringLiteral("Panel1"));
    Grid_ = new TTableGrid(Doc.Table, GridPanel_);
    Grid_->setObjectName(QStringLiteral("StringGrid"));
    NameGrid();
    layout->addWidget(Grid_);
    setCentralWidget(GridPanel_);

    Grid_->OnKeyPress = [this](int code, const QString& text) { return GridKeyPress(code, text); };
    Grid_->OnDblClick = [this] { GridDoubleClicked(); };
    Grid_->OnDrawCell = [this](QPainter& p, int c, int r, const QRect& rect, bool sel) {
        DrawCell(p, c, r, rect, sel);
    };
    Grid_->OnColumnMoved = [this](int from, int to) { GridColumnMoved(from, to); };
    Grid_->OnRowMoved = [this](int from, int to) { GridRowMoved(from, to); };
    // A change typed into a cell is a change, whichever key made it.
    Grid_->Model().OnCellEdited = [this] { Doc.SetModified(true); };
    // A typed edit is one step once the cell's editor closes.
    Grid_->OnEditorClosed = [this] { EndTyping(); };
    // The typing taken back leaves no change mark; with its cell as it was,
    // the step it began is no step.
    Grid_->OnEditorCancelled = [this] {
        if (Typing_)
            Doc.SetModified(ModifiedBeforeTyping_);
    };

    for (QWidget* w :
         {static_cast<QWidget*>(Grid_), static_cast<QWidget*>(Grid_->horizontalHeader()),
          static_cast<QWidget*>(Grid_->verticalHeader())}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& pos) { ShowPopup(w, pos); });
    }
    LightFirstItemFromKeyboard(PopupMenu_,
                               {Grid_, Grid_->horizontalHeader(), Grid_->verticalHeader()});
}

void TMainWindow::ShowPopup(QWidget* from, const QPoint& pos) {
    QWidget* area = from == Grid_ ? Grid_->viewport() : from;
    PopUpMenu(PopupMenu_, area->mapToGlobal(pos));
}

void TMainWindow::BuildStatusBar() {
    StatusBar_ = statusBar();
    StatusBar_->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar_->setSizeGripEnabled(true);
    const int height = std::max(Scaled(20), fontMetrics().height() + 6);
    StatusBar_->setFixedHeight(height);
    for (int i = 0; i < 3; ++i) {
        QLabel*& panel = StatusPanels_[i];
        // The file panel shows both ends of a long path: its name and the mark.
        panel = i == 2 ? new TElidedLabel(StatusBar_) : new QLabel(StatusBar_);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        panel->setContentsMargins(2, 0, 2, 0);
    }
    TimeFormat_ = StripTimeZone(QLocale::system().timeFormat(QLocale::LongFormat));
    // The middle panel is 60 wide, or as wide as the longest time of this
    // format needs, so that no time is cut off; likewise the left panel for
    // the longest position text. Measured by the panel itself: its font,
    // frame and margins.
    const auto widest = [](QLabel* panel, std::initializer_list<QString> texts) {
        int width = 0;
        for (const QString& text : texts) {
            panel->setText(text);
            width = std::max(width, panel->sizeHint().width());
        }
        panel->clear();
        return width;
    };
    const auto time = [this](int h, int m, int s) {
        return QLocale::system().toString(QTime(h, m, s), TimeFormat_);
    };
    StatusPanels_[0]->setFixedWidth(
        std::max(Scaled(180),
                 widest(StatusPanels_[0], {QStringLiteral("Row 5000 of 5000   Col 20 of 20")})));
    StatusPanels_[1]->setFixedWidth(
        std::max(Scaled(60), widest(StatusPanels_[1], {time(23, 59, 59), time(12, 59, 59),
                                                       time(10, 48, 48), time(0, 0, 0)})));
    StatusPanels_[2]->setMinimumWidth(0);
    StatusBar_->addWidget(StatusPanels_[0]);
    StatusBar_->addWidget(StatusPanels_[1]);
    StatusBar_->addWidget(StatusPanels_[2], 1);
    SpokenNote_ = new TSpokenNote(this);
}

// --- Command state and status ----------------------------------------------

void TMainWindow::SetTableOpen(bool open) {
    if (!open)
        Doc.SetFileName(std::string());
    Doc.SetReadOnly(false); // Open makes the table a view again where it is one
    TableOpen_ = open;
    ClipboardHasText_ = true;
    EndTyping();
    History.Clear(); // a table opened, made, imported or closed
    UpdateCommandState();
    StatusBar_->setVisible(open);
    Grid_->setVisible(open);
    if (!open && RecordView_)
        RecordView_->hide();
    NameGrid();
    if (open) {
        Grid_->ShowCurrentCell();
        Grid_->setFocus();
        ShowStatus(); // the table's name at once, not at the next tick
    }
}

void TMainWindow::RefreshPasteCommand() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ClipboardHasText_ = data && data->hasText();
    UpdateCommandState();
}

// The caption and the status texts follow the document as its announcements
// come, in the frame that shows the change; the tick only keeps the clock
// and the 240-pixel rule. Only the announcements after a change: between a
// pair the table still shows the old state.
class TMainWindow::TStatusFollower : public TDocumentObserver {
public:
    explicit TStatusFollower(TMainWindow& window) : Window_(window) {
        Window_.Doc.AddObserver(this);
    }
    ~TStatusFollower() override { Window_.Doc.RemoveObserver(this); }
    TStatusFollower(const TStatusFollower&) = delete;
    TStatusFollower& operator=(const TStatusFollower&) = delete;

private:
    void RowsInserted(int, int) override { Window_.ShowStatus(); }
    void RowsRemoved(int, int) override { Window_.ShowStatus(); }
    void ColumnsInserted(int, int) override { Window_.ShowStatus(); }
    void ColumnsRemoved(int, int) override { Window_.ShowStatus(); }
    void TableReplaced() override { Window_.ShowStatus(); }
    void CurrentCellChanged(int, int) override { Window_.ShowStatus(); }
    void ModifiedChanged(bool) override { Window_.ShowStatus(); }
    void DatabaseNameChanged(const std::string&) override { Window_.ShowStatus(); }
    void DatabaseDateChanged(const TDateTime&) override { Window_.ShowStatus(); }
    void FileNameChanged(const std::string&) override { Window_.ShowStatus(); }
    void ReadOnlyChanged(bool) override { Window_.FollowReadOnly(); }

    TMainWindow& Window_;
};

void TMainWindow::FollowReadOnly() {
    Grid_->SetReadOnly(Doc.ReadOnly());
    UpdateCommandState();
    if (TableOpen_)
        ShowStatus();
}

void TMainWindow::StartRecovery(const std::string& folder) {
    Recovery_ = std::make_unique<TRecoveryKeeper>(Doc, Port, *this, folder, StatusBar_);
    Recovery_->OfferAtStartUp();
}

void TMainWindow::EditMenuShowing() {
    RefreshPasteCommand();
}

void TMainWindow::Tick() {
    // A key that opened no editor (Tab) ends its typing step here.
    if (Typing_ && !Grid_->Editor())
        EndTyping();
    History.CloseLooseStep();
    RefreshStatus();
    NameGrid(); // DB Properties may have renamed it
}

// --- Undo and redo ---------------------------------------------------------

void TMainWindow::FinishEditing() {
    Grid_->FinishEditing();
    EndTyping();
    if (RecordView_)
        RecordView_->EndTyping();
}

void TMainWindow::EndTyping() {
    if (!Typing_)
        return;
    Typing_ = false;
    History.EndStep();
}

void TMainWindow::Undo() {
    FinishEditing();
    History.Undo();
    Grid_->ShowCurrentCell();
}

void TMainWindow::Redo() {
    FinishEditing();
    History.Redo();
    Grid_->ShowCurrentCell();
}
