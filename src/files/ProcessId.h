#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A running process, told apart from a later one that gets the same number.
struct TProcessId {
    std::int64_t Pid = 0;
    std::string Start; // when it started, as the system counts it
    std::string Boot;  // which boot of the machine ("0" where it is not told)
    // "pid-start-boot": unique among the processes of a machine, ever.
    std::string Text() const;
    static std::optional<TProcessId> FromText(std::string_view text);
    friend bool operator==(const TProcessId&, const TProcessId&) = default;
};

TProcessId ThisProcess();
// False for a process that has ended, and for a later one with its number.
// A process that has ended but is not yet reaped by its parent has ended.
bool IsRunning(const TProcessId& process);
