#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <cstdint>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

// Holds the address space to what is mapped now and 1 MiB more, so that no
// thread stack can be mapped, until Lift or the end of the scope. Meant for a
// process of its own (see ExpectChildTestPasses): a thread stack kept from an
// earlier test would be reused despite the limit.
class TAddressSpaceHeld {
public:
    TAddressSpaceHeld() {
        if (::getrlimit(RLIMIT_AS, &Was_) != 0) {
            ADD_FAILURE() << "getrlimit failed";
            return;
        }
        std::uint64_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        if (pages == 0) {
            ADD_FAILURE() << "no size of this process to hold it to";
            return;
        }
        rlimit tight = Was_;
        tight.rlim_cur = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) + (1u << 20);
        Held_ = ::setrlimit(RLIMIT_AS, &tight) == 0;
        if (!Held_)
            ADD_FAILURE() << "setrlimit failed";
    }
    ~TAddressSpaceHeld() { Lift(); }
    TAddressSpaceHeld(const TAddressSpaceHeld&) = delete;
    TAddressSpaceHeld& operator=(const TAddressSpaceHeld&) = delete;

    bool Held() const { return Held_; }
    void Lift() {
        if (Held_ && ::setrlimit(RLIMIT_AS, &Was_) != 0)
            ADD_FAILURE() << "the address space limit could not be lifted";
        Held_ = false;
    }

private:
    rlimit Was_{};
    bool Held_ = false;
};

// Runs the disabled test FILTER names in a fresh copy of this test program,
// and expects it to run and pass there.
inline void ExpectChildTestPasses(
    const QString& filter,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=" + filter});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray said = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << said.constData();
    EXPECT_EQ(child.exitCode(), 0) << said.constData();
    EXPECT_TRUE(said.contains("[  PASSED  ] 1 test.")) << said.constData();
}
