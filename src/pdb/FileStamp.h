#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "document/Document.h"

// A 64-bit hash of bytes; the same bytes give the same hash in every run and
// on every machine.
std::uint64_t ContentHash(const char* data, std::size_t size);

// The stamp of the file at path as it is now; an empty Path when it cannot
// be read.
TFileStamp StampOfFile(const std::string& path);
// The stamp of the file at path just written with size bytes whose
// ContentHash is hash; read anew when the file is not of that size.
TFileStamp StampOfWrittenFile(const std::string& path, std::int64_t size, std::uint64_t hash);

// True when path names the file of the stamp (also through another spelling
// of the same path).
bool IsStampedFile(const TFileStamp& stamp, const std::string& path);

// True when the stamped file is still there and is no longer what the stamp
// says: its size or contents differ. A file only touched (same bytes) has not
// changed; one removed since counts as unchanged, so that it is written again.
bool ChangedSinceStamp(const TFileStamp& stamp);
