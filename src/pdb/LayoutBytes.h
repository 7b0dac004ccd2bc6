#pragma once

// The byte readers of the database reader and its rescue. For pdb/ alone.

#include <cstdint>
#include <cstring>

#include "pdb/DatabaseLayout.h"

namespace layoutbytes {
inline std::uint16_t Get16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

inline std::uint32_t Get32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// All n bytes at off, or false.
inline bool ReadExactly(TByteSource& src, std::uint64_t off, std::size_t n, TByteSpan& out) {
    return src.Read(off, n, out) && out.Size == n;
}

// Whether a record marker stands at off.
inline bool HasMarker(TByteSource& src, std::uint64_t off) {
    TByteSpan s;
    return ReadExactly(src, off, sizeof kRecordMarker, s) &&
           std::memcmp(s.Data, kRecordMarker, sizeof kRecordMarker) == 0;
}
} // namespace layoutbytes
