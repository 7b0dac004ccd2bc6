#include "files/ProcessId.h"

#include <charconv>

#ifndef _WIN32
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>
#include <unistd.h>
#endif

namespace {
bool ParseInt(std::string_view text, std::int64_t& value) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty();
}

#ifndef _WIN32
// The process table's files give their size as 0: read as a stream.
std::string ReadProcFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return in ? out.str() : std::string();
}

// Field 22 of /proc/<pid>/stat: the start time in clock ticks after boot.
// known: whether the process table could be read for pid; ended: whether
// the process has ended and only waits for its parent to take its exit
// status (field 3, the state, is Z or X).
std::string StartOf(std::int64_t pid, bool& known, bool* ended = nullptr) {
    const std::string stat = ReadProcFile("/proc/" + std::to_string(pid) + "/stat");
    known = !stat.empty();
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return "0";
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22 && fields >> field; ++i) {
        if (i == 3 && ended)
            *ended = field == "Z" || field == "X";
        if (i == 22)
            return field;
    }
    return "0";
}

std::string BootId() {
    std::string id = ReadProcFile("/proc/sys/kernel/random/boot_id");
    id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
    id = id.substr(0, 8);
    return id.size() < 8 || id.find('\n') != std::string::npos ? "0" : id;
}
#endif
} // namespace

std::string TProcessId::Text() const {
    return std::to_string(Pid) + "-" + Start + "-" + Boot;
}

std::optional<TProcessId> TProcessId::FromText(std::string_view text) {
    const std::size_t a = text.find('-');
    const std::size_t b = a == std::string_view::npos ? a : text.find('-', a + 1);
    if (b == std::string_view::npos)
        return std::nullopt;
    TProcessId id;
    std::int64_t start = 0;
    if (!ParseInt(text.substr(0, a), id.Pid) || !ParseInt(text.substr(a + 1, b - a - 1), start))
        return std::nullopt;
    id.Start = std::string(text.substr(a + 1, b - a - 1));
    id.Boot = std::string(text.substr(b + 1));
    if (id.Boot.empty() || id.Boot.find_first_of("-./\\") != std::string::npos)
        return std::nullopt;
    return id;
}

#ifndef _WIN32
TProcessId ThisProcess() {
    TProcessId id;
    id.Pid = static_cast<std::int64_t>(getpid());
    bool known = false;
    id.Start = StartOf(id.Pid, known);
    id.Boot = BootId();
    return id;
}

bool IsRunning(const TProcessId& process) {
    if (process.Boot != BootId())
        return false; // from before the machine was started again
    bool known = false, ended = false;
    const std::string start = StartOf(process.Pid, known, &ended);
    if (known)
        return start == process.Start && !ended;
    bool table = false;
    StartOf(getpid(), table);
    if (table)
        return false; // the table is there, the process is not
    // No process table to read: whether the number is in use at all.
    return ::kill(static_cast<pid_t>(process.Pid), 0) == 0 || errno == EPERM;
}
#endif
