/*
 * Checks, on plain strings, how a path is split into folder and file name and how its extension is
 * replaced.
 */
#include <gtest/gtest.h>

#include "files/PathNames.h"

TEST(PathNames, ReplaceExtensionWorksOnTheFileNameOnly) {
    // Only the last dot after the last slash counts, so "/d.x/name" gains an extension, while
    // ".hidden" is all extension and becomes ".pdb".
    const std::pair<const char*, const char*> cases[] = {{"/d/x.csv", "/d/x.pdb"},
                                                         {"x", "x.pdb"},
                                                         {"a.b.c", "a.b.pdb"},
                                                         {"/d.x/name", "/d.x/name.pdb"},
                                                         {".hidden", ".pdb"},
                                                         {"x.", "x.pdb"},
                                                         {"", ".pdb"}};
    for (auto [path, want] : cases)
        EXPECT_EQ(ReplaceExtension(path, ".pdb"), want) << path;
}

TEST(PathNames, FolderAndFileName) {
    EXPECT_EQ(FolderOf("/d/e/x.pdb"), "/d/e");
    // The root keeps its slash, which tells it from a name without folder.
    EXPECT_EQ(FolderOf("/x.pdb"), "/");
    EXPECT_EQ(FolderOf("New.pdb"), "");
    EXPECT_EQ(FileNameOf("/d/e/x.pdb"), "x.pdb");
    EXPECT_EQ(FileNameOf("New.pdb"), "New.pdb");
}
