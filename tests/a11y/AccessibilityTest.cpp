// What a screen reader learns from the editor, read through Qt's own
// accessibility interfaces, and the keyboard paths it relies on.
#include <QAbstractButton>
#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "../app/MainWindowFixture.h"
#include "AccessKeys.h"
#include "TableSupport.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/CompareWindow.h"
#include "dialogs/EditCellDialog.h"
#include "dialogs/FindDialog.h"
#include "dialogs/ImportPreviewDialog.h"
#include "dialogs/NewDatabaseDialog.h"
#include "dialogs/PropertiesDialog.h"
#include "dialogs/ReadMeWindow.h"
#include "dialogs/RecordView.h"
#include "dialogs/ReplaceDialog.h"

namespace {

// One accessibility event as the update handler saw it.
struct TSeen {
    QAccessible::Event Type;
    QAccessible::Role Role;
    QString Name;
    QString Description;
    int Row = -1, Column = -1; // of a table cell
    QAccessible::Id Id = 0;
    int Change = -1, First = -1, Last = -1; // of a table change: its kind and rows or fields
};
// Shared by the handler and all tests. SetUp empties it, and many tests empty it again just before
// the step they examine, so that only that step's events are judged.
std::vector<TSeen> Seen;

void Record(QAccessibleEvent* event) {
    QAccessibleInterface* i = event->accessibleInterface();
    if (!i)
        return;
    TSeen seen{event->type(), i->role(), i->text(QAccessible::Name),
               i->text(QAccessible::Description)};
    seen.Id = QAccessible::uniqueId(i);
    if (QAccessibleTableCellInterface* cell = i->tableCellInterface()) {
        seen.Row = cell->rowIndex();
        seen.Column = cell->columnIndex();
    }
    if (event->type() == QAccessible::TableModelChanged) {
        const auto* change = static_cast<QAccessibleTableModelChangeEvent*>(event);
        seen.Change = change->modelChangeType();
        const bool rows =
            change->modelChangeType() == QAccessibleTableModelChangeEvent::RowsInserted ||
            change->modelChangeType() == QAccessibleTableModelChangeEvent::RowsRemoved;
        seen.First = rows ? change->firstRow() : change->firstColumn();
        seen.Last = rows ? change->lastRow() : change->lastColumn();
    }
    Seen.push_back(seen);
}

class AccessibilityTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The accessibility bus answers shortly after the first question.
        QAccessible::isActive();
        ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }));
        QAccessible::installUpdateHandler(Record);
        Seen.clear();
    }
    void TearDown() override {
        QAccessible::installUpdateHandler(nullptr);
        MainWindowTest::TearDown();
    }

    QMenu* Popup() const { return Menu("PopupMenu1"); }
    static QAccessibleInterface* Of(QObject* o) { return QAccessible::queryAccessibleInterface(o); }
    static QString NameOf(QObject* o) { return Of(o)->text(QAccessible::Name); }
    // What a screen reader calls a control. Qt on X gives an editable combo
    // box its value as name and its label through the relation.
    static QString SpokenName(QWidget* w) {
        if (!qobject_cast<QComboBox*>(w))
            return NameOf(w);
        // A combo box without a label gives an empty string, which the test of names then reports
        // as a missing name.
        const auto labels = Of(w)->relations(QAccessible::Label);
        return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
    }

    // The last event of a type on a table cell, or null.
    static const TSeen* LastOnCell(QAccessible::Event type) {
        // Searched from the end, because one command may send several events of a type and the
        // last is what the user is left with.
        for (auto it = Seen.rbegin(); it != Seen.rend(); ++it)
            if (it->Type == type && it->Role == QAccessible::Cell)
                return &*it;
        return nullptr;
    }
    // The current cell was told as (c, r) with its text and place.
    void ExpectCellTold(QAccessible::Event type, int c, int r) {
        const TSeen* seen = LastOnCell(type);
        // A fatal failure leaves only this helper and not the calling test, but it does keep the
        // null pointer from being read below.
        ASSERT_NE(seen, nullptr) << "no event of type " << type << " on a cell";
        // The table counts cells from 1 and keeps its headers in row and column 0, while
        // accessibility counts from 0. Cell (2, 3) is told as column 1, row 2.
        EXPECT_EQ(seen->Column, c - 1);
        EXPECT_EQ(seen->Row, r - 1);
        EXPECT_EQ(seen->Name.toStdString(), Cell(c, r));
        // Cell(c, 0) is the field's name and Cell(0, r) the record's, so (2, 3) reads "Field2,
        // record 0003", the form that CellPlace builds.
        EXPECT_EQ(seen->Description.toStdString(), Cell(c, 0) + ", record " + Cell(0, r));
    }
};

// The compare window, made as Show Changes makes it, over two tables that
// differ.
TCompareWindow* CompareWindowOf(TMainWindow& form) {
    if (auto* shown = form.findChild<TCompareWindow*>())
        return shown;
    auto* window = new TCompareWindow(&form);
    const TDocument ours = MakeDocument({{"Name"}, {"Ann"}});
    const TDocument theirs = MakeDocument({{"Name"}, {"Bob"}});
    window->Compare(ours.Table, "this table", theirs.Table, "other.pdb");
    return window;
}

// The windows of the editor, each shown as the user would see it.
std::vector<QWidget*> OwnWindows(TMainWindow& form) {
    return {&form,
            CompareWindowOf(form),
            form.findChild<TEditCellDialog*>(),
            form.findChild<TNewDatabaseDialog*>(),
            form.findChild<TFindDialog*>(),
            form.findChild<TPropertiesDialog*>(),
            form.findChild<TImportPreviewDialog*>(),
            form.findChild<TAboutDialog*>(),
            form.findChild<TReadMeWindow*>(),
            form.findChild<TReplaceDialog*>(),
            form.findChild<TRecordView*>()};
}

bool IsTextBox(QWidget* w) {
    if (qobject_cast<QPlainTextEdit*>(w))
        return true;
    // A combo box counts only when it can be typed in; a plain list to choose from is no text box.
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->isEditable();
    // The line edit of a combo box is the combo box's.
    return qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget());
}

TEST_F(AccessibilityTest, EveryControlHasANameWithoutTabAndEveryTextBoxALabel) {
    OpenTable(3, 3);
    for (QWidget* window : OwnWindows(*Window)) {
        if (window != Window.get())
            window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QList<QWidget*> controls = window->findChildren<QWidget*>();
        for (QWidget* w : controls) {
            if (w->window() != window || !w->isVisibleTo(window) ||
                w->focusPolicy() == Qt::NoFocus ||
                (qobject_cast<QLineEdit*>(w) && qobject_cast<QComboBox*>(w->parentWidget())))
                continue;
            const QString where = window->objectName() + QLatin1Char('/') + w->objectName() +
                                  QLatin1Char(' ') + QLatin1String(w->metaObject()->className());
            const QString name = SpokenName(w);
            EXPECT_FALSE(name.trimmed().isEmpty()) << where.toStdString();
            EXPECT_FALSE(name.contains(QLatin1Char('\t'))) << where.toStdString();
            if (IsTextBox(w) && window != Window->findChild<TReadMeWindow*>()) {
                EXPECT_FALSE(Of(w)->relations(QAccessible::Label).isEmpty()) << where.toStdString();
            }
        }
        if (window != Window.get())
            window->hide();
    }
    // Each box is read with its own label, not its group box or its value.
    const std::pair<QWidget*, const char*> named[] = {
        {Window->findChild<TNewDatabaseDialog*>()->Edit, "Name"},
        {Window->findChild<TNewDatabaseDialog*>()->ColBox, "Columns"},
        {Window->findChild<TNewDatabaseDialog*>()->RowBox, "Rows"},
        {Window->findChild<TFindDialog*>()->E_Find, "Find  String"},
        {Window->findChild<TFindDialog*>()->C_FindFields, "in Field"},
        {Window->findChild<TReplaceDialog*>()->E_Find, "Find String"},
        {Window->findChild<TReplaceDialog*>()->E_Replace, "Replace With"},
        {Window->findChild<TReplaceDialog*>()->C_Fields, "in Field"},
        {Window->findChild<TRecordView*>()->Box(2), "Field2"},
        {Window->findChild<TPropertiesDialog*>()->E_Name, "DB Name"},
        {Window->findChild<TPropertiesDialog*>()->CB_User, "User"},
        {Window->findChild<TEditCellDialog*>()->E_FieldName, "Name"},
        {Window->findChild<TReadMeWindow*>()->Memo1, "Read Me"},
        {&Grid(), "Test"},
        {Window->findChild<TAboutDialog*>()->Image2, "Velmo-PC"},
        {ToolBar(), "Tool bar"},
        {Find<QToolButton>("B_Cut1"), "Cut Cell"},
        {Find<QToolButton>("B_Paste1"), "Paste Cell"},
    };
    for (const auto& [w, name] : named)
        EXPECT_EQ(SpokenName(w), QLatin1String(name)) << w->objectName().toStdString();
    EXPECT_FALSE(NameOf(Window->findChild<TAboutDialog*>()->Image1).isEmpty());
    // The label's relation points at the label itself.
    const auto labels =
        Of(Window->findChild<TNewDatabaseDialog*>()->RowBox)->relations(QAccessible::Label);
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.first().first->object(), Window->findChild<TNewDatabaseDialog*>()->Label3);
}

// A key that two controls of one window claim reaches only the first.
TEST_F(AccessibilityTest, NoAccessKeyIsClaimedTwiceInAWindow) {
    OpenTable(3, 3);
    for (QWidget* window : OwnWindows(*Window))
        for (const auto& [key, claims] : AccessKeysOf(*window)) {
            std::string names;
            for (QWidget* w : claims)
                names += " " + w->objectName().toStdString();
            EXPECT_EQ(claims.size(), 1u) << window->objectName().toStdString() << " Alt+"
                                         << QString(key).toStdString() << ":" << names;
        }
}

// What Replace All did is shown to a screen reader as a notification, read
// wherever the focus is; each result anew, the same text too.
TEST_F(AccessibilityTest, ReplaceAllIsToldAsANotification) {
    OpenTable(2, 2);
    Doc.Table.SetCell(1, 1, "Ann");
    Doc.Table.SetCell(2, 2, "ann");
    auto* replace = Window->findChild<TReplaceDialog*>();
    replace->E_Find->setText("ann");
    replace->E_Replace->setText("Bo");
    const auto told = [] {
        std::vector<std::string> names;
        for (const TSeen& seen : Seen)
            if (seen.Type == QAccessible::ObjectShow && seen.Role == QAccessible::Notification)
                names.push_back(seen.Name.toStdString());
        return names;
    };
    replace->ReplaceAllMatches();
    EXPECT_EQ(told(), std::vector<std::string>{"2 cells changed"});
    replace->ReplaceAllMatches();
    EXPECT_EQ(told(), (std::vector<std::string>{"2 cells changed", "0 cells changed"}));
}

TEST_F(AccessibilityTest, MenuItemsAreNamedWithoutTheirKeys) {
    OpenTable(2, 2);
    for (QMenu* menu : Window->findChildren<QMenu*>()) {
        QAccessibleInterface* m = Of(menu);
        for (int i = 0; i < m->childCount(); ++i) {
            const QString name = m->child(i)->text(QAccessible::Name);
            EXPECT_FALSE(name.contains(QLatin1Char('\t'))) << name.toStdString();
        }
    }
    QAccessibleInterface* edit = Of(Menu("Edit"));
    QStringList names;
    for (int i = 0; i < edit->childCount(); ++i)
        names << edit->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(names.contains(QStringLiteral("Cut Cell")));
    EXPECT_TRUE(names.contains(QStringLiteral("Copy Cell")));
    EXPECT_TRUE(names.contains(QStringLiteral("Paste Cell")));
    // The caption itself is unchanged.
    EXPECT_EQ(Action("Cut1")->text(), QStringLiteral("Cu&t Cell\tF8"));
    const int cut = static_cast<int>(names.indexOf(QStringLiteral("Cut Cell")));
    EXPECT_EQ(edit->child(cut)->text(QAccessible::Accelerator), QStringLiteral("F8"));
    EXPECT_EQ(edit->child(cut)->parent()->object(), Menu("Edit"));
}

// Follows the name through a whole life: none open, opened, renamed and closed, where it must fall
// back to "Table".
TEST_F(AccessibilityTest, GridIsNamedByTheDatabase) {
    EXPECT_EQ(NameOf(&Grid()), QStringLiteral("Table"));
    OpenTable(2, 2, "Addresses");
    EXPECT_EQ(NameOf(&Grid()), QStringLiteral("Addresses"));
    Doc.SetDatabaseName("Books"); // as DB Properties does
    // Waits for the new name, so the test does not depend on the grid taking it before
    // SetDatabaseName returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return NameOf(&Grid()) == QStringLiteral("Books"); }));
    Action("Close1")->trigger();
    EXPECT_EQ(NameOf(&Grid()), QStringLiteral("Table"));
}

TEST_F(AccessibilityTest, EachCellHasTextPlaceAndHeaders) {
    OpenTable(3, 3);
    Doc.Table.SetCell(2, 3, "Smith");
    QAccessibleTableInterface* table = Of(&Grid())->tableInterface();
    ASSERT_NE(table, nullptr);
    // SetCell takes column, then row, from 1; cellAt takes row, then column, from 0. Cell (2, 3)
    // is therefore cellAt(2, 1).
    QAccessibleInterface* cell = table->cellAt(2, 1);
    EXPECT_EQ(cell->text(QAccessible::Name), QStringLiteral("Smith"));
    EXPECT_EQ(cell->text(QAccessible::Description), QStringLiteral("Field2, record 0003"));
    QAccessibleTableCellInterface* c = cell->tableCellInterface();
    // Qt makes the header cells for each question and leaves them to the
    // one who asked.
    const QList<QAccessibleInterface*> field = c->columnHeaderCells(), record = c->rowHeaderCells();
    // Both counts are checked before the first elements are read below.
    ASSERT_EQ(field.size(), 1);
    ASSERT_EQ(record.size(), 1);
    EXPECT_EQ(field[0]->text(QAccessible::Name), QStringLiteral("Field2"));
    EXPECT_EQ(record[0]->text(QAccessible::Name), QStringLiteral("0003"));
    for (QAccessibleInterface* header : field + record)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(header));
}

// A reader reads a cell by character and word as it reads a text box.
TEST_F(AccessibilityTest, ACellsTextIsReadByCharacterAndWord) {
    OpenTable(3, 3);
    Doc.Table.SetCell(3, 2, "New Phone");
    QAccessibleInterface* grid = Of(&Grid());
    QAccessibleInterface* cell = grid->tableInterface()->cellAt(1, 2);
    ASSERT_NE(cell, nullptr);
    // The cell is the table's child the grid's own events name.
    const int number = grid->indexOfChild(cell);
    EXPECT_EQ(number, 2 * 4 + 3);
    EXPECT_EQ(grid->child(number), cell);
    EXPECT_EQ(cell->parent(), grid);
    QAccessibleTextInterface* text = cell->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 9);
    EXPECT_EQ(text->text(4, 9), QStringLiteral("Phone"));
    using B = QAccessible::TextBoundaryType;
    const struct {
        const char* Name;
        B Boundary;
        int Offset;
        int Side; // -1 before, 0 at, 1 after
        const char* Text;
        int Start, End;
    } cases[] = {
        {"character", B::CharBoundary, 4, 0, "P", 4, 5},
        {"character before", B::CharBoundary, 4, -1, " ", 3, 4},
        {"no character at the end", B::CharBoundary, 9, 0, "", 9, 9},
        {"word with its blank", B::WordBoundary, 0, 0, "New ", 0, 4},
        {"word", B::WordBoundary, 6, 0, "Phone", 4, 9},
        {"last word at the end", B::WordBoundary, 9, 0, "Phone", 4, 9},
        {"word before", B::WordBoundary, 4, -1, "New ", 0, 4},
        {"word after", B::WordBoundary, 1, 1, "Phone", 4, 9},
        {"line", B::LineBoundary, 2, 0, "New Phone", 0, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        int start = -2, end = -2;
        const QString piece =
            c.Side < 0   ? text->textBeforeOffset(c.Offset, c.Boundary, &start, &end)
            : c.Side > 0 ? text->textAfterOffset(c.Offset, c.Boundary, &start, &end)
                         : text->textAtOffset(c.Offset, c.Boundary, &start, &end);
        EXPECT_EQ(piece, QLatin1String(c.Text));
        EXPECT_EQ(start, c.Start);
        EXPECT_EQ(end, c.End);
    }
    // One run over the whole text: a reader reading run by run gets it all.
    int start = -2, end = -2;
    text->attributes(3, &start, &end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 9));
    // The text is what stands in the cell now.
    Doc.Table.SetCell(3, 2, "Fax");
    EXPECT_EQ(text->characterCount(), 3);
    EXPECT_EQ(text->textAtOffset(0, B::WordBoundary, &start, &end), QStringLiteral("Fax"));
}

// The texts are set before the list is emptied. From the first cell, Right must tell (2, 1) and
// then Down (2, 2), each with its own text, so a cell told late or with its neighbour's text
// fails.
TEST_F(AccessibilityTest, MovingTheCurrentCellTellsTheNewCell) {
    OpenTable(3, 3);
    Doc.Table.SetCell(2, 1, "Right");
    Doc.Table.SetCell(2, 2, "Below");
    Seen.clear();
    Key(Qt::Key_Right);
    ExpectCellTold(QAccessible::Focus, 2, 1);
    Key(Qt::Key_Down);
    ExpectCellTold(QAccessible::Focus, 2, 2);
}

// Every command that changes the current cell's text tells the new text.
TEST_F(AccessibilityTest, EveryCommandThatChangesTheCellTellsItsText) {
    struct TCase {
        const char* Name;
        std::function<void()> Run;
        std::string Expected;
    };
    const TCase cases[] = {
        {"typing", [this] { Type(QStringLiteral("ab")); }, "ab"},
        {"Edit Cell",
         [this] {
             WhenModal([](QWidget* w) {
                 if (auto* form = ModalAs<TEditCellDialog>(w)) {
                     form->Memo1->setPlainText(QStringLiteral("dialog"));
                     form->B_Edit_ok->click();
                 }
             });
             Action("Edit1")->trigger();
         },
         "dialog"},
        {"Paste Cell",
         [this] {
             QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
             Window->RefreshPasteCommand();
             Action("Paste1")->trigger();
         },
         "pasted"},
        {"paste",
         [this] {
             QGuiApplication::clipboard()->setText(QStringLiteral("range"));
             Action("PasteRange")->trigger();
         },
         "range"},
        {"undo",
         [this] {
             QGuiApplication::clipboard()->setText(QStringLiteral("gone"));
             Action("PasteRange")->trigger();
             Seen.clear();
             Action("Undo1")->trigger();
         },
         "before"},
        {"Delete Row",
         [this] {
             Doc.Table.SetCell(2, 3, "below"); // moves up into the current cell
             Action("Deleterow1")->trigger();
         },
         "below"},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        OpenTable(3, 3);
        SetCurrent(2, 2);
        Doc.Table.SetCell(2, 2, "before");
        QTest::qWait(0); // what that set is told
        Seen.clear();
        k.Run();
        Grid().FinishEditing();
        ASSERT_EQ(Cell(2, 2), k.Expected);
        // Once the command is over: the new name, and the focus through the
        // table to the cell, which every reader reads out.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const TSeen* told = LastOnCell(QAccessible::NameChanged);
            return told && told->Name.toStdString() == k.Expected;
        }));
        QTest::qWait(0);
        ExpectCellTold(QAccessible::NameChanged, 2, 2);
        ExpectCellTold(QAccessible::Focus, 2, 2);
        EXPECT_EQ(Seen.back().Type, QAccessible::Focus);
        EXPECT_EQ(Seen.back().Role, QAccessible::Cell);
        // A reader that keeps to the object in focus sees a new one.
        EXPECT_NE(LastOnCell(QAccessible::Focus)->Id, LastOnCell(QAccessible::NameChanged)->Id);
    }
}

// Opening the editor on column 3, row 2 must name it by field first and record second, as
// NameCellEditor does through CellPlace.
TEST_F(AccessibilityTest, CellEditorIsNamedByItsPlace) {
    OpenTable(3, 3);
    SetCurrent(3, 2);
    Key(Qt::Key_F2);
    ASSERT_NE(Grid().Editor(), nullptr);
    EXPECT_EQ(NameOf(Grid().Editor()), QStringLiteral("Field3, record 0002"));
}

// F2 is read as the cell's editor with its place and text: a reader meets
// the editor first by its focus. Told of its caret or text before (its
// filling), it takes the focus for moved already and says nothing of it.
TEST_F(AccessibilityTest, TheCellEditorIsMetFirstByItsFocus) {
    OpenTable(3, 3);
    SetCurrent(3, 2);
    Doc.Table.SetCell(3, 2, "Smith");
    Seen.clear();
    Key(Qt::Key_F2);
    ASSERT_NE(Grid().Editor(), nullptr);
    const QAccessible::Id editor = QAccessible::uniqueId(Of(Grid().Editor()));
    const auto first = std::find_if(Seen.begin(), Seen.end(), [&](const TSeen& s) {
        return s.Id == editor &&
               (s.Type == QAccessible::Focus || s.Type == QAccessible::TextCaretMoved ||
                s.Type == QAccessible::TextUpdated || s.Type == QAccessible::TextInserted ||
                s.Type == QAccessible::NameChanged);
    });
    ASSERT_NE(first, Seen.end());
    EXPECT_EQ(first->Type, QAccessible::Focus);
    EXPECT_EQ(first->Name, QStringLiteral("Field3, record 0002"));
    EXPECT_EQ(Of(Grid().Editor())->text(QAccessible::Value), QStringLiteral("Smith"));
}

// A screen reader hears of every change of the table's rows and fields as
// it happens, not when the focus next comes back to the table: records
// and fields added or taken out, records moved, the table sorted.
TEST_F(AccessibilityTest, RowAndFieldChangesAreToldAsTableChanges) {
    using T = QAccessibleTableModelChangeEvent;
    const struct {
        const char* Name;
        std::function<void()> Run;
        int Change, First, Last; // model rows or columns
    } cases[] = {
        {"Append Row", [this] { Action("Append_row")->trigger(); }, T::RowsInserted, 3, 3},
        {"Insert Row", [this] { Action("Insert_Row")->trigger(); }, T::RowsInserted, 1, 1},
        {"Delete Row", [this] { Action("Deleterow1")->trigger(); }, T::RowsRemoved, 1, 1},
        {"Append Column", [this] { Action("Append_Column")->trigger(); }, T::ColumnsInserted, 3, 3},
        {"Delete Column", [this] { Action("DeleteColumn1")->trigger(); }, T::ColumnsRemoved, 1, 1},
        {"drag a record", [this] { Grid().verticalHeader()->moveSection(0, 2); }, T::DataChanged, 0,
         2},
        {"drag a field", [this] { Grid().horizontalHeader()->moveSection(2, 0); }, T::DataChanged,
         0, 2},
        {"Sort", [this] { Action("Sortnormal")->trigger(); }, T::DataChanged, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        OpenTable(3, 3);
        for (int r = 1; r <= 3; ++r)
            Doc.Table.SetCell(1, r, std::string(1, static_cast<char>('d' - r))); // c, b, a
        SetCurrent(2, 2);
        QTest::qWait(0);
        Seen.clear();
        c.Run();
        QTest::qWait(0);
        const auto told = std::find_if(Seen.begin(), Seen.end(), [](const TSeen& s) {
            return s.Type == QAccessible::TableModelChanged && s.Role == QAccessible::Table &&
                   s.Change != QAccessibleTableModelChangeEvent::ModelReset;
        });
        ASSERT_NE(told, Seen.end());
        EXPECT_EQ(told->Change, c.Change);
        EXPECT_EQ(told->First, c.First);
        EXPECT_EQ(told->Last, c.Last);
    }
}

// While the cell's editor has the focus, it tells its own text: the cells
// get no focus events, which would take a reader out of the editor.
TEST_F(AccessibilityTest, TypingInTheCellEditorMovesNoFocus) {
    OpenTable(3, 3);
    SetCurrent(2, 2);
    Key(Qt::Key_F2);
    ASSERT_NE(Grid().Editor(), nullptr);
    QTest::qWait(0);
    Seen.clear();
    Type(QStringLiteral("xy"));
    QTest::qWait(0);
    ASSERT_EQ(Cell(2, 2), "xy");
    for (const TSeen& s : Seen)
        EXPECT_NE(s.Type, QAccessible::Focus) << s.Name.toStdString();
}

TEST_F(AccessibilityTest, AfterADialogTheFocusIsOnTheCurrentCell) {
    OpenTable(3, 3);
    SetCurrent(2, 3);
    Doc.Table.SetCell(2, 3, "here");
    WhenModal([](QWidget* w) {
        if (auto* form = ModalAs<TEditCellDialog>(w))
            form->B_Edit_Cancel->click();
    });
    Seen.clear();
    Action("Edit1")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([] { return LastOnCell(QAccessible::Focus) != nullptr; }));
    ExpectCellTold(QAccessible::Focus, 2, 3);
    // Nothing took the focus after the cell, the table as a whole least.
    const auto lastFocus = std::find_if(
        Seen.rbegin(), Seen.rend(), [](const TSeen& s) { return s.Type == QAccessible::Focus; });
    EXPECT_EQ(lastFocus->Role, QAccessible::Cell);
}

TEST_F(AccessibilityTest, ShiftF10OpensThePopupMenuAsTheMenuKeyDoesWithItsFirstItemRead) {
    OpenTable(3, 3);
    const std::pair<const char*, std::function<void()>> keys[] = {
        // Through the window system, as a keyboard gives it.
        {"Shift+F10",
         [this] { QTest::keyClick(Window->windowHandle(), Qt::Key_F10, Qt::ShiftModifier); }},
        // What the window system makes of the Menu key.
        {"Menu",
         [this] {
             const QPoint at = Grid().viewport()->rect().center();
             QContextMenuEvent menu(QContextMenuEvent::Keyboard, at,
                                    Grid().viewport()->mapToGlobal(at));
             QApplication::sendEvent(Grid().viewport(), &menu);
         }},
    };
    for (const auto& [name, press] : keys) {
        SCOPED_TRACE(name);
        Seen.clear();
        press();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Popup()->activeAction() != nullptr; }));
        EXPECT_EQ(Popup()->activeAction(), Action("Cut2"));
        const auto told = std::find_if(Seen.begin(), Seen.end(), [](const TSeen& s) {
            return s.Type == QAccessible::Focus && s.Role == QAccessible::MenuItem;
        });
        ASSERT_NE(told, Seen.end());
        EXPECT_EQ(told->Name, QStringLiteral("Cut  Cell"));
        Popup()->hide();
    }
    // Opened by the mouse, the menu lights nothing.
    const QPoint at = Grid().viewport()->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, Grid().viewport()->mapToGlobal(at));
    QApplication::sendEvent(Grid().viewport(), &click);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Popup()->isVisible(); }));
    QTest::qWait(50);
    EXPECT_EQ(Popup()->activeAction(), nullptr);
    Popup()->hide();
    // Shift+F10 is not Paste Cell's F10.
    EXPECT_EQ(Cell(1, 1), "");
    EXPECT_FALSE(Doc.Modified());
}

TEST_F(AccessibilityTest, EscapeClosesReadMe) {
    Window->findChild<TReadMeWindow*>()->ShowReadMe();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window->findChild<TReadMeWindow*>()));
    QTest::keyClick(Window->findChild<TReadMeWindow*>()->Memo1, Qt::Key_Escape);
    EXPECT_FALSE(Window->findChild<TReadMeWindow*>()->isVisible());
}

} // namespace

// Stepping in the record view is read as the record it shows: the box with
// the focus is met anew (a reader reads no focus on the object it already
// has in focus), with its field, its new text and the record; once.
TEST_F(AccessibilityTest, SteppingInTheRecordViewReadsTheNewRecord) {
    OpenTable(2, 3);
    for (int r = 1; r <= 3; ++r)
        Doc.Table.SetCell(2, r, "text" + std::to_string(r));
    SetCurrent(2, 1);
    QApplication::setActiveWindow(Window.get());
    Grid().setFocus();
    Key(Qt::Key_R, Qt::ControlModifier);
    auto* view = Window->findChild<TRecordView*>();
    ASSERT_TRUE(view && view->isVisible());
    QApplication::setActiveWindow(view);
    ASSERT_EQ(QApplication::focusWidget(), view->Box(2));
    const struct {
        const char* Name;
        QWidget* From; // what has the focus
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        int Row;
    } steps[] = {{"Page Down", view->Box(2), Qt::Key_PageDown, Qt::NoModifier, 2},
                 {"Ctrl+End", view->Box(2), Qt::Key_End, Qt::ControlModifier, 3},
                 {"Page Up", view->Box(2), Qt::Key_PageUp, Qt::NoModifier, 2},
                 {"Ctrl+Home", view->Box(2), Qt::Key_Home, Qt::ControlModifier, 1},
                 {"Next", view->B_Next, Qt::Key_Space, Qt::NoModifier, 2},
                 {"Previous", view->B_Previous, Qt::Key_Space, Qt::NoModifier, 1}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Name);
        s.From->setFocus();
        const QAccessible::Id before = QAccessible::uniqueId(Of(view->Box(2)));
        Seen.clear();
        QTest::keyClick(s.From, s.Key, s.Mods);
        ASSERT_EQ(Doc.Table.Row(), s.Row);
        std::vector<TSeen> focus;
        // (The grid, in the window behind, moves its current cell too.)
        std::copy_if(Seen.begin(), Seen.end(), std::back_inserter(focus), [](const TSeen& seen) {
            return seen.Type == QAccessible::Focus && seen.Role != QAccessible::Cell;
        });
        ASSERT_EQ(focus.size(), 1u) << "read once";
        if (s.From == view->Box(2)) {
            EXPECT_NE(focus[0].Id, before) << "a new object for the reader";
        }
        EXPECT_EQ(focus[0].Name, QStringLiteral("Field2"));
        EXPECT_EQ(focus[0].Description, QStringLiteral("Record %1 of 3").arg(s.Row));
        QAccessibleInterface* box = QAccessible::accessibleInterface(focus[0].Id);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->object(), view->Box(2));
        EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("text%1").arg(s.Row));
    }
}
