#pragma once

#include <csignal>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A user for tests that run as root: numbers no account needs to have.
struct TTestUser {
    uid_t Uid;
    gid_t Gid;
    std::vector<gid_t> Groups; // supplementary groups
};

// The account without rights that most systems have.
inline const TTestUser kNobody{65534, 65534, {}};

struct TChildRun {
    bool Ok = false;       // work ran and returned true
    bool TimedOut = false; // the time limit ended the child
    std::string Said;      // what work put in said
};

// Runs work in a child as user (what setpriv --reuid --regid --groups does),
// so that what it makes is truly that user's and what it may do is only
// what that user may. The child is ended after seconds, so that a wait in
// work cannot hang the test.
inline TChildRun RunAsUser(const TTestUser& user, const std::function<bool(std::string&)>& work,
                           unsigned seconds = 20) {
    TChildRun run;
    int out[2];
    if (::pipe(out) != 0)
        return run;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        ::alarm(seconds);
        std::string said;
        const bool ok = ::setgroups(user.Groups.size(), user.Groups.data()) == 0 &&
                        ::setresgid(user.Gid, user.Gid, user.Gid) == 0 &&
                        ::setresuid(user.Uid, user.Uid, user.Uid) == 0 && work(said);
        for (std::size_t at = 0; at < said.size();) {
            const ssize_t n = ::write(out[1], said.data() + at, said.size() - at);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        _exit(ok ? 0 : 1);
    }
    ::close(out[1]);
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        run.Said.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return run;
    run.TimedOut = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM;
    run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

inline bool AsUser(const TTestUser& user, const std::function<bool()>& work) {
    return RunAsUser(user, [&](std::string&) { return work(); }).Ok;
}
