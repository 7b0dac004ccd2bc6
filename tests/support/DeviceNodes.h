#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// Devices for the tests, made anew in a folder of the test's own: a test
// never names /dev, so that a writer that goes wrong (replaces a device,
// leaves a backup beside it) harms only that folder.
enum class TDevice : unsigned { Null = 3, Zero = 5, Full = 7 };

// The device node at path, with the numbers the system gives that device;
// false with the reason in why where nodes cannot be made or used (no root,
// or a folder on a file system that ignores devices).
inline bool MakeDeviceNode(const std::string& path, TDevice device, std::string& why) {
    if (::geteuid() != 0) {
        why = "making device nodes needs root";
        return false;
    }
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, static_cast<unsigned>(device))) != 0) {
        why = std::string("cannot make a device node: ") + std::strerror(errno);
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("cannot open a device node of our own: ") + std::strerror(errno);
        ::unlink(path.c_str());
        return false;
    }
    ::close(fd);
    return true;
}
