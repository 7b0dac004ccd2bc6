#include "files/FileChecks.h"

#ifndef _WIN32
#include "files/AtomicFileParts.h"

std::string FileKindText(const struct stat& st) {
    if (S_ISREG(st.st_mode))
        return "a file";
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
#endif
