/*
 * Lets a test do destructive work in a forked child and learn the outcome as a string, where ""
 * means success. MountSmallDisk changes the mount namespace of the process that calls it, so it
 * belongs inside the work given to RunInChild. The table helpers build documents whose cells name
 * their version, read them back from a file and report the first difference.
 */
#include "FaultSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FakeUserPort.h"
#include "pdb/DatabaseFile.h"

std::string RunInChild(const std::function<std::string()>& work) {
    int fds[2];
    if (pipe(fds) != 0)
        return "pipe failed";
    const pid_t child = fork();
    if (child < 0)
        return "fork failed";
    if (child == 0) {
        close(fds[0]);
        const std::string result = work();
        const char* p = result.data();
        std::size_t left = result.size();
        // One write may take just part of a long result, so the rest is sent again from where it
        // stopped.
        while (left > 0) {
            const ssize_t n = write(fds[1], p, left);
            if (n <= 0)
                break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        // Leaves without running exit handlers or the destructors of objects copied from the
        // parent, which still owns them.
        _exit(0);
    }
    // The parent's write end must be closed, or the read loop below would never see the end.
    // Reading comes before waitpid because a child with more text than the pipe holds would
    // otherwise block forever.
    close(fds[1]);
    std::string result;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        result.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child died (status " + std::to_string(status) + ") after: " + result;
    return result;
}

std::string MountSmallDisk(const std::string& folder, std::size_t bytes) {
    // Needs privilege; a refusal comes back as text, so the caller can skip.
    if (unshare(CLONE_NEWNS) != 0)
        return std::string("no mount namespace of its own: ") + std::strerror(errno);
    // Mounts made from here on stay in this process's namespace.
    // In a chroot the root is no mount point and cannot be made private;
    // a mount there could reach the machine's own namespace, so none is made.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return errno == EINVAL
                   ? std::string("the root is no mount point (a chroot): the mounts "
                                 "cannot be kept from the machine's")
                   : std::string("cannot make the mounts private: ") + std::strerror(errno);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    if (mount("velmo-test", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        return std::string("cannot mount a small file system: ") + std::strerror(errno);
    return {};
}

long long FreeBytes(const std::string& path) {
    struct statvfs st;
    if (statvfs(path.c_str(), &st) != 0)
        return -1;
    // Counts the blocks open to unprivileged users, in units of the fragment size.
    return static_cast<long long>(st.f_bavail) * static_cast<long long>(st.f_frsize);
}

TDocument VersionDoc(int version, int fields, int records) {
    TDocument doc;
    TCellTable& t = doc.Table;
    t.SetColCount(fields + 1);
    t.SetRowCount(records + 1);
    const std::string v = "v" + std::to_string(version);
    for (int c = 1; c <= fields; ++c) {
        t.SetColWidth(c, 60 + c);
        t.SetCell(c, 0, "Field " + std::to_string(c) + " " + v);
        // For version 1, record 3 of field 2 holds "v1 r3 c2".
        for (int r = 1; r <= records; ++r)
            t.SetCell(c, r, v + " r" + std::to_string(r) + " c" + std::to_string(c));
    }
    t.SetColWidth(0, 34);
    WriteRecordNumbers(t);
    doc.SetDatabaseName("Version " + std::to_string(version));
    return doc;
}

int VersionOfName(const std::string& databaseName) {
    int version = -1;
    char rest = 0;
    // The extra %c catches anything after the number: "Version 12" converts one item and gives 12,
    // "Version 12x" converts two and gives -1.
    if (std::sscanf(databaseName.c_str(), "Version %d%c", &version, &rest) != 1)
        return -1;
    return version;
}

bool ReadDatabaseTable(const std::string& path, TDocument& doc, std::string& fault) {
    TFakeUserPort port;
    TFakeMainHooks hooks;
    OpenDatabase(doc, port, hooks, path);
    // Any message box counts as a failure, whatever it says.
    if (!port.Boxes.empty()) {
        fault = port.LastText();
        return false;
    }
    return true;
}

std::string CompareCells(const TCellTable& got, const TCellTable& expected) {
    // Equal sizes come first, so that the loops stay within both tables. Column widths are not
    // compared.
    if (got.ColCount() != expected.ColCount() || got.RowCount() != expected.RowCount())
        return "size " + std::to_string(got.ColCount()) + " x " + std::to_string(got.RowCount()) +
               ", expected " + std::to_string(expected.ColCount()) + " x " +
               std::to_string(expected.RowCount());
    for (int r = 0; r < got.RowCount(); ++r)
        for (int c = 0; c < got.ColCount(); ++c)
            if (got.Cells(c, r) != expected.Cells(c, r))
                return "cell (" + std::to_string(c) + ", " + std::to_string(r) + ") is \"" +
                       got.Cells(c, r) + "\", expected \"" + expected.Cells(c, r) + "\"";
    return {};
}
