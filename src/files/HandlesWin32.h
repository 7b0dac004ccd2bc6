#pragma once

#include <ctime>
#include <fcntl.h>
#include <io.h>

#include "files/Win32Api.h"

// Windows only: what the writer and the reader share of the system's handles.
inline HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// A handle as a C library descriptor, which then owns it.
inline int DescriptorOf(HANDLE h) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
    if (fd < 0)
        CloseHandle(h);
    return fd;
}

inline std::time_t ToTimeT(const FILETIME& t) {
    const ULONGLONG ticks = (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    // 100 ns steps since 1601.
    return static_cast<std::time_t>(ticks / 10000000ULL - 11644473600ULL);
}
