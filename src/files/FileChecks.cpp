/*
 * Describes files from their stat records and reads a file of the user's own under strict rules.
 * ReadOwnFileAt looks at the name, judges what it found, opens it, judges the opened file again
 * and only then reads it to the end. Each step that fails ends with a verdict, and bytes is filled
 * only when that verdict is Read.
 */
#include "files/FileChecks.h"

#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "files/AtomicFileParts.h"

std::string FileKindText(const struct stat& st) {
    if (S_ISREG(st.st_mode))
        return "a file";
    // Reached only for a record taken without following links; a plain stat reports the link's
    // target instead.
    if (S_ISLNK(st.st_mode))
        return "a link";
    if (S_ISDIR(st.st_mode))
        return "a folder";
    if (S_ISFIFO(st.st_mode))
        return "a named pipe (FIFO)";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "a device";
    if (S_ISSOCK(st.st_mode))
        return "a socket";
    return "no regular file";
}

bool MayFollowLink(const struct stat& link, const struct stat& folder) {
    return !(atomicfile::GuardsLinks(folder) && atomicfile::OfAnotherUser(link, folder));
}

TFileVersion VersionOf(const struct stat& st) {
    // Whole seconds and the rest are joined into one count of nanoseconds: 2 s and 5 ns give
    // 2000000005.
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uint64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

namespace {
void (*BeforeOpen)(int, const std::string&) = nullptr;

// Appends what is left of fd to bytes; the error (EFBIG past limit), or 0.
int ReadToEnd(int fd, std::uint64_t limit, std::string& bytes) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // A count of 0 is the end of the file, so only a negative one carries an error.
        if (n <= 0)
            return n == 0 ? 0 : errno;
        bytes.append(buf, static_cast<std::size_t>(n));
        // Checked after the append, so bytes can pass the limit by up to one buffer before EFBIG;
        // the caller clears it then.
        if (bytes.size() > limit)
            return EFBIG;
    }
}
} // namespace

namespace {
// The order decides which verdict a file with several faults gets: its kind first, then owner,
// permissions and size.
TOwnFileRead::TVerdict Judge(const struct stat& st, const TOwnFileRules& rules) {
    if (!S_ISREG(st.st_mode))
        return TOwnFileRead::NotRegular;
    if (st.st_uid != ::geteuid())
        return TOwnFileRead::OtherUser;
    // 022 is the write bit of the group and of others: mode 0664 leaves 020 and is refused, 0644
    // leaves 0 and passes.
    if (rules.OthersMayNotChange && (st.st_mode & 022) != 0)
        return TOwnFileRead::OpenToOthers;
    if (static_cast<std::uint64_t>(st.st_size) > rules.Limit)
        return TOwnFileRead::TooLarge;
    return TOwnFileRead::Read;
}
} // namespace

TOwnFileRead ReadOwnFileAt(int at, const std::string& name, const TOwnFileRules& rules,
                           std::string& bytes) {
    bytes.clear();
    TOwnFileRead out;
    // A reference into the result, so the caller gets what was seen with refusals too.
    struct stat& st = out.Seen;
    if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        out.Error = errno;
        out.Verdict = out.Error == ENOENT || out.Error == ENOTDIR ? TOwnFileRead::Missing
                                                                  : TOwnFileRead::Failed;
        return out;
    }
    out.Verdict = Judge(st, rules);
    // Compared only after the rules have passed, so a known file that has since become open to
    // others is still refused.
    if (out.Verdict == TOwnFileRead::Read && rules.Known && *rules.Known == VersionOf(st))
        out.Verdict = TOwnFileRead::Unchanged;
    if (out.Verdict != TOwnFileRead::Read)
        return out;
    if (BeforeOpen)
        BeforeOpen(at, name);
    // O_NONBLOCK keeps a pipe put there after the look from holding the open; O_NOFOLLOW makes a
    // link there fail.
    const int fd =
        ::openat(at, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat opened;
    if (fd < 0)
        out.Error = errno;
    else if (::fstat(fd, &opened) != 0)
        out.Error = errno;
    // What was opened must pass as the look did: a name freed and taken
    // again may even carry the same inode number.
    else if (!atomicfile::SameInode(opened, st) || Judge(opened, rules) != TOwnFileRead::Read)
        out.Error = EAGAIN;
    else
        out.Error = ReadToEnd(fd, rules.Limit, bytes);
    if (fd >= 0)
        ::close(fd);
    if (out.Error != 0) {
        out.Verdict = TOwnFileRead::Failed;
        // A read that broke off may have left part of the file here.
        bytes.clear();
        return out;
    }
    // The version of what was read, not of the look before it.
    st = opened;
    return out;
}

void SetBeforeOwnFileOpenForTesting(void (*hook)(int at, const std::string& name)) {
    BeforeOpen = hook;
}
#endif
