#include <gtest/gtest.h>
#include <set>
#include <string>

#include "app/Commands.h"

// Every name the menus, the pop-up, the tool bar and the keys list give is a
// command of the table, once at most in its list; each tool-bar command has
// its button and picture. A name that is none stops a debug build.
TEST(CommandTableTest, EveryListedNameIsACommand) {
    std::set<std::string> names;
    for (const TCommand& c : kCommands)
        EXPECT_TRUE(names.insert(c.Name).second) << c.Name << " twice in the table";

    const struct {
        const char* List;
        std::span<const char* const> Names;
    } lists[] = {{"File", kFileMenu}, {"Edit", kEditMenu},    {"Tools", kToolsMenu},
                 {"View", kViewMenu}, {"Help", kHelpMenu}, {"Pop-up", kPopupMenu}, {"Tool bar", kToolBar},
                 {"Keys", kKeysOnly}};
    for (const auto& list : lists) {
        std::set<std::string> seen;
        for (const char* name : list.Names) {
            if (name[0] == '-' || name[0] == '|')
                continue;
            SCOPED_TRACE(std::string(list.List) + ": " + name);
            EXPECT_TRUE(seen.insert(name).second);
            const std::size_t i = CommandIndex(name);
            ASSERT_LT(i, kCommands.size());
            EXPECT_STREQ(kCommands[i].Name, name);
            if (list.Names.data() == kToolBar.data()) {
                EXPECT_NE(kCommands[i].Button, nullptr);
                EXPECT_NE(kCommands[i].Picture, TToolPicture::Application);
            }
        }
    }
#ifdef NDEBUG
    EXPECT_EQ(CommandIndex("NoSuchCommand"), kCommands.size());
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(CommandIndex("NoSuchCommand"), "No command is named NoSuchCommand");
#endif
}
