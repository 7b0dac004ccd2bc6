#include "widgets/Accessible.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAction>
#include <QContextMenuEvent>
#include <QEvent>
#include <QMenu>
#include <QPointer>

QString SpokenCaption(const QString& caption) {
    QString text = caption.section(QLatin1Char('\t'), 0, 0);
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i; // "&&" is one '&'; "&x" is x
        out += text.at(i);
    }
    return out.simplified();
}

QString CellPlace(const QModelIndex& index) {
    const QAbstractItemModel* model = index.model();
    if (!model)
        return QString();
    const QString field = model->headerData(index.column(), Qt::Horizontal).toString();
    const QString record = model->headerData(index.row(), Qt::Vertical).toString();
    return field + QStringLiteral(", record ") + record;
}

namespace {

QAccessibleInterface* CurrentCell(QAbstractItemView* view) {
    const QModelIndex current = view->currentIndex();
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface* cells = table ? table->tableInterface() : nullptr;
    if (!current.isValid() || !cells)
        return nullptr;
    return cells->cellAt(current.row(), current.column());
}

void SendForCurrentCell(QAbstractItemView* view, QAccessible::Event type) {
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface* cell = CurrentCell(view)) {
        QAccessibleEvent event(cell, type);
        QAccessible::updateAccessibility(&event);
    }
}

// Tells a screen reader of the view's current cell. Qt names the cell by its
// text and sends the name change, which some readers leave unread for a cell
// (Orca: cells are reused in trees). The focus moving to a new cell is read
// by all of them: the table's cells are made anew, as after a reset, and the
// focus goes to the current one.
class TCellAnnouncer : public QObject {
public:
    explicit TCellAnnouncer(QAbstractItemView* view) : QObject(view), View_(view) {}

    // The current cell's text changed, or may have; told once the command
    // is over, however many notifications it gave.
    void TextChanged() {
        if (!QAccessible::isActive() || Pending_)
            return;
        Pending_ = true;
        QMetaObject::invokeMethod(
            this, [this] { TellText(); }, Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        // After the view's own focus event, so that the cell is read last.
        if (object == View_ && event->type() == QEvent::FocusIn && QAccessible::isActive())
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (View_->hasFocus())
                        SendForCurrentCell(View_, QAccessible::Focus);
                },
                Qt::QueuedConnection);
        return false;
    }

private:
    void TellText() {
        Pending_ = false;
        SendForCurrentCell(View_, QAccessible::NameChanged);
        // While the cell's editor has the focus, the editor tells its text.
        if (!View_->hasFocus())
            return;
        QAccessibleTableModelChangeEvent renew(View_, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&renew);
        SendForCurrentCell(View_, QAccessible::Focus);
    }

    QAbstractItemView* View_;
    bool Pending_ = false;
};

// The rows (or columns) first to last of the view changed their texts or
// places.
void TellTableChange(QAbstractItemView* view, bool rows, int first, int last) {
    const QAbstractItemModel* model = view->model();
    if (!QAccessible::isActive() || !model)
        return;
    QAccessibleTableModelChangeEvent event(view, QAccessibleTableModelChangeEvent::DataChanged);
    const int across = (rows ? model->columnCount() : model->rowCount()) - 1;
    event.setFirstRow(rows ? first : 0);
    event.setLastRow(rows ? last : across);
    event.setFirstColumn(rows ? 0 : first);
    event.setLastColumn(rows ? across : last);
    QAccessible::updateAccessibility(&event);
}

} // namespace

void AnnounceCurrentCell(QAbstractItemView* view) {
    auto* announcer = new TCellAnnouncer(view);
    view->installEventFilter(announcer);
    QAbstractItemModel* model = view->model();
    if (!model)
        return;
    QObject::connect(model, &QAbstractItemModel::dataChanged, announcer,
                     [view, announcer](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                         if (bottomRight.row() > topLeft.row()) // a sort, a block pasted
                             TellTableChange(view, true, topLeft.row(), bottomRight.row());
                         const QModelIndex current = view->currentIndex();
                         if (current.isValid() && current.row() >= topLeft.row() &&
                             current.row() <= bottomRight.row() &&
                             current.column() >= topLeft.column() &&
                             current.column() <= bottomRight.column())
                             announcer->TextChanged();
                     });
    // A whole new table, a new order or a row or field more or less may
    // bring the current cell new text.
    const auto changed = [announcer] { announcer->TextChanged(); };
    QObject::connect(model, &QAbstractItemModel::modelReset, announcer, changed);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, announcer, changed);
    QObject::connect(model, &QAbstractItemModel::rowsMoved, announcer, changed);
    QObject::connect(model, &QAbstractItemModel::columnsMoved, announcer, changed);
    // Qt's views tell of rows and columns added or taken out, not of moves.
    QObject::connect(model, &QAbstractItemModel::rowsMoved, announcer,
                     [view](const QModelIndex&, int start, int end, const QModelIndex&, int to) {
                         TellTableChange(view, true, std::min(start, to), std::max(end, to - 1));
                     });
    QObject::connect(model, &QAbstractItemModel::columnsMoved, announcer,
                     [view](const QModelIndex&, int start, int end, const QModelIndex&, int to) {
                         TellTableChange(view, false, std::min(start, to), std::max(end, to - 1));
                     });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, announcer, changed);
    QObject::connect(model, &QAbstractItemModel::columnsRemoved, announcer, changed);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, announcer, changed);
    QObject::connect(model, &QAbstractItemModel::columnsInserted, announcer, changed);
}

void NameCellEditor(QWidget* editor, const QModelIndex& index) {
    editor->setAccessibleName(CellPlace(index));
}

void ForgetAccessible(QObject* object) {
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(object))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
}

namespace {

QMenu* MenuOf(const QAction* action) {
    if (!action)
        return nullptr;
    for (QObject* owner : action->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(owner))
            return menu;
    return nullptr;
}

// A menu item as Qt's own, but named by its caption without the key.
class TKeyedMenuItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit TKeyedMenuItem(QAction* action) : Action_(action) {}

    bool isValid() const override { return Action_ && MenuOf(Action_); }
    QObject* object() const override { return Action_; }
    QWindow* window() const override {
        QMenu* menu = MenuOf(Action_);
        return menu ? menu->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(MenuOf(Action_));
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (!Action_)
            return QString();
        if (t == QAccessible::Name)
            return SpokenCaption(Action_->text());
        if (t == QAccessible::Accelerator)
            return Action_->text().section(QLatin1Char('\t'), 1);
        return QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        QMenu* menu = MenuOf(Action_); // none once the action is gone
        if (!menu)
            return s;
        s.disabled = !Action_->isEnabled();
        s.invisible = !Action_->isVisible() || !menu->isVisible();
        s.focusable = true;
        s.focused = s.selected = menu->activeAction() == Action_;
        return s;
    }
    QRect rect() const override {
        QMenu* menu = MenuOf(Action_);
        if (!menu)
            return QRect();
        const QRect local = menu->actionGeometry(Action_);
        return QRect(menu->mapToGlobal(local.topLeft()), local.size());
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && Action_ && Action_->isEnabled())
            Action_->trigger();
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        return name == pressAction() ? QStringList{text(QAccessible::Accelerator)} : QStringList();
    }

private:
    QPointer<QAction> Action_;
};

} // namespace

QAccessibleInterface* KeyedMenuItemFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("QAction") || !object)
        return nullptr;
    auto* action = static_cast<QAction*>(object);
    if (!action->text().contains(QLatin1Char('\t')) || !MenuOf(action))
        return nullptr;
    return new TKeyedMenuItem(action);
}

void NameMenuItemsWithoutKeys() {
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(KeyedMenuItemFactory);
        installed = true;
    }
}

namespace {

// Notes how the last context menu over the sources was asked for. Found
// among the menu's children by its name (it has no meta-object of its own).
const char kMenuReasonName[] = "velmo_menu_reason";
class TMenuReason : public QObject {
public:
    explicit TMenuReason(QMenu* menu) : QObject(menu) {
        setObjectName(QLatin1String(kMenuReasonName));
    }
    bool ByKeyboard = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ContextMenu)
            ByKeyboard =
                static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
        return false;
    }
};

} // namespace

void LightFirstItemFromKeyboard(QMenu* menu, const QList<QWidget*>& sources) {
    auto* reason = new TMenuReason(menu);
    for (QWidget* source : sources) {
        source->installEventFilter(reason);
        // A scroll area gets its context menus through its viewport.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(source))
            area->viewport()->installEventFilter(reason);
    }
}

void PopUpMenu(QMenu* menu, const QPoint& at) {
    menu->popup(at);
    auto* reason = static_cast<TMenuReason*>(
        menu->findChild<QObject*>(QLatin1String(kMenuReasonName), Qt::FindDirectChildrenOnly));
    if (!reason || !reason->ByKeyboard)
        return;
    reason->ByKeyboard = false;
    for (QAction* item : menu->actions())
        if (!item->isSeparator() && item->isVisible() && item->isEnabled()) {
            menu->setActiveAction(item);
            return;
        }
}
