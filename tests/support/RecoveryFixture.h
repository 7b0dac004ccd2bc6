#pragma once

// What the recovery tests share: an editor that has ended, and a store's
// folder in a temporary folder.

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DbFileBytes.h"
#include "FakeUserPort.h"
#include "TempDir.h"
#include "recovery/RecoveryStore.h"

namespace recoverytest {

using namespace dbtest;

inline const TDateTime kSaved = MakeDateTime(2026, 12, 22, 10, 42, 13);

// A process that has ended: a child that exits at once, waited for.
inline TProcessId EndedProcess() {
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    TProcessId id = ThisProcess();
    id.Pid = child;
    id.Start = "7";
    return id;
}

class RecoveryStoreTest : public ::testing::Test {
protected:
    TTempDir Dir;
    std::string Folder = Dir.File("state/Velmo-PC/recovery");
    TFakeUserPort Port;
    TFakeMainHooks Hooks;
    TDocument Doc_;

    // A copy of doc as an editor that has ended left it.
    std::string Leave(const TDocument& doc, TDateTime saved = kSaved) {
        TRecoveryStore ended(Folder, EndedProcess());
        ended.Write(BuildRecoveryCopy(doc, saved));
        EXPECT_TRUE(ended.Flush());
        return ended.OwnPath();
    }
    static TDocument Edited(const std::string& file) {
        TDocument doc = MakeDoc(2, 3);
        doc.SetFileName(file);
        doc.Table.SetCell(1, 2, "edited");
        doc.Table.SetColWidth(2, 65);
        doc.Table.SetCol(1);
        doc.Table.SetRow(2);
        doc.SetModified(true);
        return doc;
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace recoverytest
