#include <gtest/gtest.h>

#include <QAccessibleInterface>
#include <QAction>
#include <QMenu>

#include "widgets/Accessible.h"

// A screen reader may still ask an item's interface while its action goes;
// every answer then must be a safe empty one.
TEST(KeyedMenuItem, AnswersSafelyOnceItsActionIsDeleted) {
    QMenu menu;
    auto* action = menu.addAction(QStringLiteral("Cu&t Cell\tF8"));
    QAccessibleInterface* item = KeyedMenuItemFactory(QStringLiteral("QAction"), action);
    ASSERT_NE(item, nullptr);
    // Qt's cache owns it; cut from the action's destroyed signal, it keeps it
    // past the action, as it does while the action's destruction is under way.
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(item);
    EXPECT_TRUE(item->isValid());
    EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("Cut Cell"));
    EXPECT_NE(item->parent(), nullptr);

    QObject::disconnect(action, &QObject::destroyed, nullptr, nullptr);
    delete action;
    EXPECT_FALSE(item->isValid());
    EXPECT_EQ(item->object(), nullptr);
    EXPECT_EQ(item->window(), nullptr);
    EXPECT_EQ(item->parent(), nullptr);
    EXPECT_TRUE(item->rect().isNull());
    const QAccessible::State state = item->state();
    EXPECT_FALSE(state.focusable);
    EXPECT_FALSE(state.focused);
    EXPECT_TRUE(item->text(QAccessible::Name).isEmpty());
    QAccessible::deleteAccessibleInterface(id);
}
