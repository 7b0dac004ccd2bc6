#include <gtest/gtest.h>

#include "files/ProcessId.h"

// Run on Linux and, under Wine, against the Windows side: both tell a
// running process from an ended or later one the same way.
namespace {

TEST(ProcessIdContract, RunningIsThisProcessOnly) {
    const TProcessId self = ThisProcess();
    ASSERT_GT(self.Pid, 0);
    EXPECT_EQ(ThisProcess(), self) << "the same answer every time";
    struct TCase {
        const char* Name;
        TProcessId Id;
        bool Running;
    };
    TProcessId later = self;
    later.Start = "1";
    TProcessId unused = self;
    unused.Pid = 0x7FFFFFF0;
    const TCase cases[] = {
        {"this process", self, true},
        {"a later process with its number", later, false},
        {"a number no process has", unused, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(IsRunning(c.Id), c.Running) << c.Name;
}

} // namespace
