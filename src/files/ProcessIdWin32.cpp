#include "files/ProcessId.h"

#include "files/Win32Api.h"

namespace {
// When the process with this number started, as a count of 100 ns since
// 1601; "" when no such process runs. A process of another user that we
// may not ask about counts as running, with an unknown start ("?").
std::string StartOf(DWORD pid) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!h)
        return GetLastError() == ERROR_ACCESS_DENIED ? "?" : "";
    FILETIME created, exited, kernel, user;
    DWORD code = 0;
    std::string start;
    if (GetProcessTimes(h, &created, &exited, &kernel, &user) && GetExitCodeProcess(h, &code) &&
        code == STILL_ACTIVE)
        start = std::to_string((static_cast<unsigned long long>(created.dwHighDateTime) << 32) |
                               created.dwLowDateTime);
    CloseHandle(h);
    return start;
}
} // namespace

// The start time is a point in time of its own, so no boot is needed.
TProcessId ThisProcess() {
    const DWORD pid = GetCurrentProcessId();
    return TProcessId{static_cast<std::int64_t>(pid), StartOf(pid), std::string(1, '0')};
}

bool IsRunning(const TProcessId& process) {
    if (process.Pid <= 0 || process.Pid > 0xFFFFFFFFLL)
        return false;
    const std::string start = StartOf(static_cast<DWORD>(process.Pid));
    return start == "?" || (!start.empty() && start == process.Start);
}
