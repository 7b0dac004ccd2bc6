#include "app/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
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
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/Commands.h"
#include "app/QtUserPort.h"
#include "app/RangeClipboard.h"
#include "app/Recovery.h"
#include "app/StartUp.h"
#include "app/StringGrid.h"
#include "app/ToolIcons.h"
#include "dialogs/AboutForm.h"
#include "dialogs/BankForm.h"
#include "dialogs/DateiForm.h"
#include "dialogs/FindForm.h"
#include "dialogs/FormMetrics.h"
#include "dialogs/HelpForm.h"
#include "dialogs/PropertiesForm.h"
#include "document/CellRange.h"
#include "document/Cp1252.h"
#include "document/Sort.h"
#include "document/TableLimits.h"
#include "document/TableOps.h"
#include "files/AnsiText.h"
#include "palm/Install.h"
#include "pdb/DatabaseFile.h"
#include "print/render/PrintPreview.h"
#include "settings/RegionalSettings.h"
#include "settings/WindowPlace.h"
#include "textio/OpenNamedFile.h"
#include "widgets/Accessible.h"
#include "widgets/AnsiInput.h"
#include "widgets/Beep.h"
#include "widgets/Contrast.h"
#include "widgets/ElidedLabel.h"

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

const int kTypedLimit = static_cast<int>(kCellTextLimit);
const int kMaxCurrentColumnWidth = 240;
// How much of a restored window must lie on a screen, in each direction.
const int kGraspablePart = 32;

// The window is laid out in pixels at 120 dpi.
const int kDesignPpi = 120;

int Scaled(int px) {
    return FormScaled(px, kDesignPpi);
}

// A screen reader calls the grid by the database's name.
void NameGrid(QWidget& grid, const TDocument& doc) {
    const QString name =
        doc.DatabaseName().empty() ? QStringLiteral("Table") : FromAnsi(doc.DatabaseName());
    if (grid.accessibleName() != name)
        grid.setAccessibleName(name);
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

TMainForm::TMainForm(TAppState& state, QWidget* parent)
    : QMainWindow(parent), State_(state), Doc(state.Doc), Port(state.Port), History(state.History) {
    setWindowTitle(QStringLiteral("Velmo Edit"));
    setFont(FormFont(13, kDesignPpi));
    setWindowIcon(DrawnIcon(TToolPicture::Application));
    NameMenuItemsWithoutKeys();
    BuildCommands();
    BuildToolBar();
    BuildGrid();
    BuildStatusBar();
    setAcceptDrops(true); // a database or text file dropped on the window
    History.OnChanged = [this] { UpdateCommandState(); };
    MarkFollower_ = std::make_unique<TMarkFollower>(*this);

    // 562 by 395, but never so narrow that the tool bar is cut off.
    resize(std::max(Scaled(562), ToolBar1->sizeHint().width()), Scaled(395));
    CentreOnScreen(*this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);

    FormCreate();
    // The other windows are not seen at start-up: they are made once the
    // window shows, or by the first command that needs one.
    AfterFirstFrame(*this, [this] { CreateForms(); });
    Timer1->start();
}

TMainForm::~TMainForm() {
    // The widgets go after the window's own members; an editor they close
    // then has no typing step left to end here.
    StringGrid->OnEditorClosed = nullptr;
    History.OnChanged = nullptr;
    EndTyping();
}

void TMainForm::FormCreate() {
    SetTableOpen(false);
    State_.RecentFiles.Read(*State_.Profile);
    RebuildRecentMenu();
    if (const auto place = TWindowPlace::Read(*State_.Profile))
        RestoreWindowPlace(*place);
    State_.Palm.Data = std::make_unique<TUserData>(*State_.Registry, Port);
    State_.Palm.InstallUserIndex = State_.Palm.Data->GetCurrentUser();
}

void TMainForm::RestoreWindowPlace(const TWindowPlace& place) {
    // A place the screens have changed under (a monitor gone, a smaller
    // resolution) must not leave the window out of reach: unless a part of
    // it large enough to take hold of lies on a screen, it opens centred.
    // Either way it is no larger than that screen's free area, so that its
    // status bar stays in sight.
    const QRect wanted(place.Left, place.Top, place.Width, place.Height);
    const QScreen* onto = nullptr;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect seen = screen->availableGeometry().intersected(wanted);
        if (seen.width() >= kGraspablePart && seen.height() >= kGraspablePart) {
            onto = screen;
            break;
        }
    }
    const QScreen* fit = onto ? onto : QGuiApplication::primaryScreen();
    const QRect area = fit ? fit->availableGeometry() : QRect(wanted.topLeft(), wanted.size());
    resize(wanted.size().boundedTo(area.size()));
    FitFrame_ = size() != wanted.size();
    if (!onto) {
        CentreOnScreen(*this);
        return;
    }
    // Cut down to the screen, it may need to move to lie on it whole.
    const int x = wanted.width() > width()
                      ? std::clamp(wanted.x(), area.left(), area.right() - width() + 1)
                      : wanted.x();
    const int y = wanted.height() > height()
                      ? std::clamp(wanted.y(), area.top(), area.bottom() - height() + 1)
                      : wanted.y();
    move(x, y);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (std::exchange(FitFrame_, false))
        QTimer::singleShot(0, this, [this] { FitFrameIntoScreen(20); });
}

void TMainForm::FitFrameIntoScreen(int tries) {
    const QScreen* on = screen();
    if (!on || isMaximized() || isFullScreen())
        return;
    const QRect frame = frameGeometry();
    const QSize extra = frame.size() - size();
    if (extra.isEmpty()) { // no frame known yet, or none at all
        if (tries > 1)
            QTimer::singleShot(25, this, [this, tries] { FitFrameIntoScreen(tries - 1); });
        return;
    }
    const QRect area = on->availableGeometry();
    resize(size().boundedTo(area.size() - extra));
    const QSize whole = size() + extra;
    move(
        std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() - whole.width() + 1)),
        std::clamp(frame.y(), area.top(),
                   std::max(area.top(), area.bottom() - whole.height() + 1)));
}

void TMainForm::CreateForms() {
    // The other windows, each created once and kept to the end, in this
    // order: HelpForm, AboutForm, BankForm, DateiForm, FindForm, PropertiesForm.
    if (HelpForm)
        return;
    HelpForm = new THelpForm(this);
    AboutForm = new TAboutForm(this);
    AboutForm->setObjectName(QStringLiteral("AboutForm"));
    BankForm = new TBankForm(Doc, Port, this);
    BankForm->setObjectName(QStringLiteral("BankForm"));
    DateiForm = new TDateiForm(Doc, Port, *this, this);
    DateiForm->setObjectName(QStringLiteral("DateiForm"));
    FindForm = new TFindForm(Doc, Port, this);
    PropertiesForm = new TPropertiesForm(Doc, State_.Palm, Port, this);
}

// --- Building the window ---------------------------------------------------

void TMainForm::BuildCommands() {
    for (const TCommand& c : kCommands) {
        auto* a = new QAction(QString::fromLatin1(c.Caption), this);
        a->setObjectName(QLatin1String(c.Name));
        if (c.Shortcut.key() != Qt::Key_unknown)
            a->setShortcut(QKeySequence(c.Shortcut));
        if (c.Button) {
            a->setIcon(ToolIcon(c.Picture));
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
    menu("&File", "File1", kFileMenu);
    QMenu* edit = menu("&Edit", "Edit", kEditMenu);
    connect(edit, &QMenu::aboutToShow, this, &TMainForm::EditMenuClick);
    menu("&Tools", "Modify1", kToolsMenu);
    menu("&Help", "N5", kHelpMenu);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    BuildMenu(PopupMenu1, kPopupMenu.data(), kPopupMenu.size());
}

void TMainForm::BuildMenu(QMenu* menu, const char* const* names, std::size_t count) {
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

QAction* TMainForm::Command(const char* name) const {
    const std::size_t i = CommandIndex(name);
    return i < Actions_.size() ? Actions_[i] : nullptr;
}

void TMainForm::UpdateCommandState() {
    const TCommandContext context{TableOpen_, State_.Palm.CanInstall(), ClipboardHasText_,
                                  History.CanUndo(), History.CanRedo()};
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

void TMainForm::EditShortcut(QAction* item, void (TMainForm::*handler)()) {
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
void TMainForm::RunCommand(void (TMainForm::*handler)()) {
    const std::size_t steps = History.StepCount();
    const bool couldRedo = History.CanRedo();
    const std::string file = Doc.FileName();
    auto fail = [&](const std::string& what) {
        const bool undoes = handler == &TMainForm::Undo1Click || handler == &TMainForm::Redo1Click;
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

void TMainForm::BuildToolBar() {
    const int iconSide = std::max(16, Scaled(16));
    const int buttonHeight = std::max(iconSide + 4, Scaled(23));

    ToolBar1 = new QToolBar(QStringLiteral("Tool bar"), this); // the title is its spoken name
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar1->setIconSize(QSize(iconSide, iconSide));
    ToolBar1->setFixedHeight(std::max(buttonHeight + 4, Scaled(27)));
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    for (const char* name : kToolBar) {
        if (name[0] == '|') {
            ToolBar1->addSeparator();
            continue;
        }
        const std::size_t i = CommandIndex(name);
        if (i >= Actions_.size())
            continue; // no such command; a debug build has stopped already
        const TCommand& c = kCommands[i];
        QAction* a = Actions_[i];
        ToolBar1->addAction(a);
        if (QWidget* w = ToolBar1->widgetForAction(a)) {
            w->setObjectName(QLatin1String(c.Button));
            if (a->text().contains(QLatin1Char('\t'))) // its key is no part of its name
                w->setAccessibleName(SpokenCaption(a->text()));
            w->setFixedSize(std::max(iconSide + 4, Scaled(c.ButtonWidth)), buttonHeight);
        }
    }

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
    Panel1->setObjectName(QStringLiteral("Panel1"));
    StringGrid = new TStringGrid(Doc.Table, Panel1);
    StringGrid->setObjectName(QStringLiteral("StringGrid"));
    NameGrid(*StringGrid, Doc);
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
    // A typed edit is one step once the cell's editor closes.
    StringGrid->OnEditorClosed = [this] { EndTyping(); };

    for (QWidget* w :
         {static_cast<QWidget*>(StringGrid), static_cast<QWidget*>(StringGrid->horizontalHeader()),
          static_cast<QWidget*>(StringGrid->verticalHeader())}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& pos) { ShowPopup(w, pos); });
    }
    LightFirstItemFromKeyboard(
        PopupMenu1, {StringGrid, StringGrid->horizontalHeader(), StringGrid->verticalHeader()});
}

void TMainForm::ShowPopup(QWidget* from, const QPoint& pos) {
    QWidget* area = from == StringGrid ? StringGrid->viewport() : from;
    PopUpMenu(PopupMenu1, area->mapToGlobal(pos));
}

void TMainForm::BuildStatusBar() {
    StatusBar1 = statusBar();
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    const int height = std::max(Scaled(20), fontMetrics().height() + 6);
    StatusBar1->setFixedHeight(height);
    for (int i = 0; i < 3; ++i) {
        QLabel*& panel = StatusPanel[i];
        // The file panel shows both ends of a long path: its name and the mark.
        panel = i == 2 ? new TElidedLabel(StatusBar1) : new QLabel(StatusBar1);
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
    StatusPanel[0]->setFixedWidth(std::max(
        Scaled(180), widest(StatusPanel[0], {QStringLiteral("Row 5000 of 5000   Col 20 of 20")})));
    StatusPanel[1]->setFixedWidth(
        std::max(Scaled(60), widest(StatusPanel[1], {time(23, 59, 59), time(12, 59, 59),
                                                     time(10, 48, 48), time(0, 0, 0)})));
    StatusPanel[2]->setMinimumWidth(0);
    StatusBar1->addWidget(StatusPanel[0]);
    StatusBar1->addWidget(StatusPanel[1]);
    StatusBar1->addWidget(StatusPanel[2], 1);
}

// --- Command state and status ----------------------------------------------

void TMainForm::SetTableOpen(bool open) {
    if (!open)
        Doc.SetFileName(std::string());
    TableOpen_ = open;
    ClipboardHasText_ = true;
    EndTyping();
    History.Clear(); // a table opened, made, imported or closed
    UpdateCommandState();
    StatusBar1->setVisible(open);
    StringGrid->setVisible(open);
    NameGrid(*StringGrid, Doc);
    if (open) {
        StringGrid->ShowCurrentCell();
        StringGrid->setFocus();
        ShowStatus(); // the table's name at once, not at the next tick
    }
}

void TMainForm::RefreshPasteCommand() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ClipboardHasText_ = data && data->hasText();
    UpdateCommandState();
}

// The change mark as the document's Modified changes, not a tick later
// (an opened table clears it right after it is shown).
class TMainForm::TMarkFollower : public TDocumentObserver {
public:
    explicit TMarkFollower(TMainForm& form) : Form_(form) { Form_.Doc.AddObserver(this); }
    ~TMarkFollower() override { Form_.Doc.RemoveObserver(this); }
    TMarkFollower(const TMarkFollower&) = delete;
    TMarkFollower& operator=(const TMarkFollower&) = delete;
    void ModifiedChanged(bool) override {
        if (Form_.TableOpen_)
            Form_.ShowStatus();
    }

private:
    TMainForm& Form_;
};

void TMainForm::StatusRefresh() {
    TCellTable& t = Doc.Table;
    const int col = t.Col();
    if (col >= 0 && col < t.ColCount() && t.ColWidths(col) > kMaxCurrentColumnWidth)
        t.SetColWidth(col, kMaxCurrentColumnWidth);
    ShowStatus();
}

void TMainForm::ShowStatus() {
    const TCellTable& t = Doc.Table;
    const int col = t.Col(), row = t.Row();
    if (Doc.DatabaseName().empty()) {
        setWindowTitle(QStringLiteral("Velmo-PC "));
        return;
    }
    setWindowTitle(QStringLiteral("Velmo-PC  - ") + FromAnsi(Doc.DatabaseName()));
    const TBrokenDownTime d = BreakDown(Doc.DatabaseDate());
    StatusPanel[1]->setText(
        QLocale::system().toString(QTime(d.Hour, d.Minute, d.Second, d.Millisecond), TimeFormat_));
    // The folders give way before the file name and the mark.
    const QString path = PathToQString(Doc.FileName());
    const QString mark = QLatin1Char(' ') + (Doc.Modified() ? QStringLiteral(" +") : QString());
    static_cast<TElidedLabel*>(StatusPanel[2])
        ->SetFullText(path + mark,
                      static_cast<int>(QFileInfo(path).fileName().size() + mark.size()));
    StatusPanel[0]->setText(QStringLiteral("Row %1 of %2   Col %3 of %4")
                                .arg(row)
                                .arg(t.RowCount() - 1)
                                .arg(col)
                                .arg(t.ColCount() - 1));
}

void TMainForm::StartRecovery(const std::string& folder) {
    Recovery_ = std::make_unique<TRecoveryKeeper>(Doc, Port, *this, folder, StatusBar1);
    Recovery_->OfferAtStartUp();
}

void TMainForm::EditMenuClick() {
    RefreshPasteCommand();
}

void TMainForm::Timer1Timer() {
    // A key that opened no editor (Tab, Escape) ends its typing step here.
    if (Typing_ && !StringGrid->Editor())
        EndTyping();
    History.CloseLooseStep();
    StatusRefresh();
    NameGrid(*StringGrid, Doc); // DB Properties may have renamed it
}

// --- Undo and redo ---------------------------------------------------------

void TMainForm::FinishEditing() {
    StringGrid->FinishEditing();
    EndTyping();
}

void TMainForm::EndTyping() {
    if (!Typing_)
        return;
    Typing_ = false;
    History.EndStep();
}

void TMainForm::Undo1Click() {
    FinishEditing();
    History.Undo();
    StringGrid->ShowCurrentCell();
}

void TMainForm::Redo1Click() {
    FinishEditing();
    History.Redo();
    StringGrid->ShowCurrentCell();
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
    if (State_.RecentFiles.Add(path))
        RebuildRecentMenu();
}

void TMainForm::RebuildRecentMenu() {
    for (int i = 0; i < TRecentFiles::Count; ++i) {
        QAction* item = RecentItems_[i];
        const std::string& entry = State_.RecentFiles.Entry(i);
        item->setVisible(!entry.empty());
        if (!entry.empty())
            item->setText(RecentFileCaption(i, entry));
    }
    RecentSeparator_->setVisible(!State_.RecentFiles.Entry(0).empty());
    ExitSeparator_->setVisible(true);
}

void TMainForm::CloseTable() {
    Doc.SetDatabaseName(std::string());
    SetTableOpen(false);
    Doc.SetModified(false);
}

void TMainForm::New1Click() {
    FinishEditing();
    if (KeepUnsavedChanges())
        return;
    CreateForms();
    DateiForm->exec(); // its OK builds the table and opens it
}

void TMainForm::Open1Click() {
    FinishEditing();
    OpenDatabase(Doc, Port, *this, std::string());
}

void TMainForm::OpenFile(const std::string& path) {
    FinishEditing();
    OpenNamedFile(Doc, Port, *this, path);
}

namespace {
// The one local file of a drop that the window takes; "" for any other drop.
std::string DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls()[0].isLocalFile())
        return std::string();
    const std::string path = QStringToPath(data->urls()[0].toLocalFile());
    return IsOpenableName(path) ? path : std::string();
}
} // namespace

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event); // an enter is the first move
}

void TMainForm::dragMoveEvent(QDragMoveEvent* event) {
    if (DroppedFile(event->mimeData()).empty())
        event->ignore(); // the pointer shows the refusal
    else
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    const std::string path = DroppedFile(event->mimeData());
    if (path.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // After the drop has ended, so that the program it came from is not kept
    // waiting while the questions are asked.
    QTimer::singleShot(0, this, [this, path] { OpenFile(path); });
}

void TMainForm::OpenRecent(int i) {
    const std::string path = State_.RecentFiles.Entry(i);
    if (path.empty())
        return;
    FinishEditing();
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
    FinishEditing();
    if (KeepUnsavedChanges())
        return;
    CloseTable();
}

void TMainForm::Save1Click() {
    FinishEditing();
    SaveDatabase(Doc, Port, std::string());
}

void TMainForm::SaveAs1Click() {
    FinishEditing();
    SaveDatabase(Doc, Port, "?");
}

void TMainForm::Exit1Click() {
    close();
}

bool TMainForm::FormCloseQuery() {
    FinishEditing();
    return !KeepUnsavedChanges();
}

void TMainForm::FormClose() {
    Timer1->stop();
    const QRect shown = isMaximized() || isFullScreen() ? normalGeometry() : QRect(pos(), size());
    const bool written = State_.RecentFiles.Write(*State_.Profile);
    if (!TWindowPlace{shown.x(), shown.y(), shown.width(), shown.height()}.Write(*State_.Profile) ||
        !written) {
        // The list is lost for the next run, but nothing else is: say so and go.
        Port.MessageBox("The list of recent files could not be written to " +
                            ToAnsi(PathToQString(State_.Profile->Location())) + ".",
                        "Warning", TMsgIcon::Warning, TMsgButtons::Ok);
    }
    State_.Palm.Data.reset();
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
    FinishEditing();
    CreateForms();
    if (State_.Palm.Data)
        InstallForHotSync(Doc, Port, *State_.Palm.Data, State_.Palm.InstallUserIndex,
                          PropertiesForm->BackupAtHotsync());
}

void TMainForm::Import1Click() {
    FinishEditing();
    ImportText(Doc, Port, *this, State_.ImportState);
}

void TMainForm::Export1Click() {
    FinishEditing();
    ExportText(Doc, Port, State_.ExportState);
}

void TMainForm::PrintPreview1Click() {
    FinishEditing();
    TProgressWindow progress(this, QStringLiteral("Preparing"));
    PreviewTable(Doc, *State_.TablePrinter(), Port, this, &progress);
}

void TMainForm::Print1Click() {
    FinishEditing();
    TProgressWindow progress(this, QStringLiteral("Printing"));
    const TChoosePrinter dialog = [this](QPrinter& printer) {
        return RunPrintDialog(printer, this);
    };
    PrintTable(Doc, State_.TablePrinter(), Port,
               State_.ChoosePrinter ? State_.ChoosePrinter : dialog, &progress);
}

void TMainForm::PropertiesClick() {
    FinishEditing();
    TUndoStep step(History, "DB Properties");
    CreateForms();
    PropertiesForm->exec();
    NameGrid(*StringGrid, Doc);
}

void TMainForm::Find1Click() {
    FinishEditing();
    CreateForms();
    FindForm->exec();
}

void TMainForm::RunTableCommand(void (*command)(TDocument&, TUserPort&), const char* name) {
    FinishEditing();
    TUndoStep step(History, name);
    command(Doc, Port);
}

void TMainForm::SortCommand(int direction, const char* name) {
    FinishEditing();
    // Sorting is no change to save; its step keeps only the order it left.
    TUndoStep step(History, name, false);
    History.RecordReorder(
        [&] { return SortByColumn(Doc, Port, direction, SystemDecimalSeparator()); });
}

void TMainForm::SortnormalClick() {
    SortCommand(+1, "Sort normal");
}

void TMainForm::SortReverseClick() {
    SortCommand(-1, "Sort reverse");
}

void TMainForm::Append_rowClick() {
    RunTableCommand(&AppendRow, "Append Row");
}

void TMainForm::Insert_RowClick() {
    RunTableCommand(&InsertRow, "Insert Row");
}

void TMainForm::Delete_Row1Click() {
    RunTableCommand(&DeleteRow, "Delete Row");
}

void TMainForm::Append_ColumnClick() {
    RunTableCommand(&AppendColumn, "Append Column");
}

void TMainForm::Insert_ColumnClick() {
    RunTableCommand(&InsertColumn, "Insert Column");
}

void TMainForm::Delete_Column1Click() {
    RunTableCommand(&DeleteColumn, "Delete Column");
}

void TMainForm::Readme1Click() {
    CreateForms();
    HelpForm->ShowReadMe();
}

void TMainForm::About1Click() {
    CreateForms();
    AboutForm->exec();
}

// --- Editing ---------------------------------------------------------------

bool TMainForm::StringGridKeyPress(int code, const QString& text) {
    // Outside the cell's editor Ctrl+A, C, V, X, Y and Z are commands; one
    // that cannot be given now (nothing to redo) is no key for the cell.
    constexpr int kCommandKeys[] = {1, 3, 22, 24, 25, 26};
    if (!StringGrid->Editor() &&
        std::find(std::begin(kCommandKeys), std::end(kCommandKeys), code) != std::end(kCommandKeys))
        return false;
    if (code >= 32 && RefuseUnheldKey(text))
        return false;
    const TCellTable& t = Doc.Table;
    if (static_cast<int>(t.Cells(t.Col(), t.Row()).size()) >= kTypedLimit && code > 27) {
        Beep();
        return false;
    }
    if (!Typing_ && !History.StepOpen()) {
        // A width dragged while the cell's editor is open is no part of it.
        History.BeginStep("Typing", true, false);
        Typing_ = true;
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
        painter.setPen(GridLineColour(pal, pal.color(QPalette::Dark)));
        painter.drawLine(rect.topRight(), rect.bottomRight());
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        const bool current = r == t.Row() || c == t.Col();
        const TFillAndText colours =
            current ? CurrentHeaderColours(pal)
                    : TFillAndText{pal.color(QPalette::Button), pal.color(QPalette::ButtonText)};
        painter.fillRect(textArea, colours.Fill);
        painter.setPen(colours.Text);
    } else {
        painter.fillRect(rect,
                         selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
        painter.setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
    }
    painter.setClipRect(textArea);
    painter.drawText(QRect(rect.left() + 2, rect.top() + 2, rect.width() + 4096, rect.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

// The grid has moved the field or record already, outside any step: that
// move and what follows it here are the step.
void TMainForm::StringGridColumnMoved(int, int) {
    Doc.SetModified(true);
    History.CloseLooseStep("Move Field");
}

void TMainForm::StringGridRowMoved(int, int) {
    Doc.SetModified(true);
    RenumberRecords(Doc, Port);
    History.CloseLooseStep("Move Record");
}

void TMainForm::Edit1Click() {
    FinishEditing();
    TUndoStep step(History, "Edit Cell");
    CreateForms();
    BankForm->exec();
}

void TMainForm::Cut1Click() {
    FinishEditing();
    TUndoStep step(History, "Cut Cell");
    TCellTable& t = Doc.Table;
    QGuiApplication::clipboard()->setText(FromAnsi(t.Cells(t.Col(), t.Row())));
    t.SetCell(t.Col(), t.Row(), std::string());
    Doc.SetModified(true);
}

void TMainForm::Copy1Click() {
    FinishEditing();
    const TCellTable& t = Doc.Table;
    QGuiApplication::clipboard()->setText(FromAnsi(t.Cells(t.Col(), t.Row())));
}

void TMainForm::Paste1Click() {
    FinishEditing();
    TUndoStep step(History, "Paste Cell");
    TCellTable& t = Doc.Table;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString text = data && data->hasText() ? data->text() : QString();
    t.SetCell(t.Col(), t.Row(), ToAnsi(text));
    Doc.SetModified(true);
}

// --- Ranges ------------------------------------------------------------------

void TMainForm::SelectAllClick() {
    FinishEditing();
    StringGrid->SelectRange(Doc.Table.DataRange());
}

void TMainForm::CopyRangeClick() {
    FinishEditing();
    PutRangeOnClipboard(Doc.Table, StringGrid->SelectedRange());
}

void TMainForm::CutRangeClick() {
    FinishEditing();
    const TCellRange range = StringGrid->SelectedRange();
    PutRangeOnClipboard(Doc.Table, range);
    TUndoStep step(History, "Cut");
    ClearRange(Doc.Table, range);
    Doc.SetModified(true);
}

void TMainForm::PasteRangeClick() {
    FinishEditing();
    // An HTML table first; the plain text where there is none.
    std::optional<TTextBlock> block = ClipboardTable();
    std::optional<std::string> text;
    if (!block) {
        text = ClipboardTextUtf8();
        if (!text)
            return;
        if (IsBlockText(*text))
            block = ReadRangeText(*text);
    }
    TCellTable& t = Doc.Table;
    if (!block || (block->Rows.size() == 1 && block->Cols() == 1)) {
        // One cell: the current one, whole, as Paste Cell.
        TUndoStep step(History, "Paste");
        t.SetCell(t.Col(), t.Row(), block ? block->Rows[0][0] : Utf8ToCp1252(*text));
        Doc.SetModified(true);
        return;
    }
    TPasteResult result;
    {
        // The step ends before the box, so Undo is offered while it shows.
        TUndoStep step(History, "Paste");
        result = PasteBlock(t, t.Col(), t.Row(), std::move(*block));
        Doc.SetModified(true);
    }
    StringGrid->SelectRange(result.Filled);
    if (result.LeftOut > 0)
        Port.MessageBox(std::to_string(result.LeftOut) +
                            (result.LeftOut == 1
                                 ? " cell did not fit into the table and was left out."
                                 : " cells did not fit into the table and were left out."),
                        "Information", TMsgIcon::Warning, TMsgButtons::Ok);
}

void TMainForm::DeleteRangeClick() {
    FinishEditing();
    const TCellRange range = StringGrid->SelectedRange();
    if (range.Cols() <= 1 && range.Rows() <= 1)
        return; // on one cell Delete does nothing, as it always did
    TUndoStep step(History, "Delete");
    ClearRange(Doc.Table, range);
    Doc.SetModified(true);
}
