#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Temporary names of the one writer, alike on every system.

// What a temporary name keeps of the target's name (255 bytes, the longest
// name most file systems take): room is left for the rest of it (".", a
// hash, "-", a random number, ".tmp").
constexpr std::size_t kTempKeptOfName = 255 - 32;
constexpr std::string_view kTempSuffix = ".tmp";

// A temporary name starts with a dot, as much of the target's name as fits
// and a hash of all of it, so that the temporary files of one target are
// known by their start.
inline std::string TempPrefix(const std::string& name) {
    std::uint32_t hash = 2166136261u;
    for (const char ch : name)
        hash = (hash ^ static_cast<unsigned char>(ch)) * 16777619u;
    char tail[16];
    std::snprintf(tail, sizeof tail, ".%08x-", static_cast<unsigned>(hash));
    return "." + name.substr(0, kTempKeptOfName) + tail;
}
