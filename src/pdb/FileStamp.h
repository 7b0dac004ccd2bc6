#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <string>

#include "document/Document.h"

// A 64-bit hash of bytes; the same bytes give the same hash in every run and
// on every machine.
std::uint64_t ContentHash(const char* data, std::size_t size);
// ContentHash of bytes given piece by piece, in order, as they are read:
// the size of the whole is known at the start.
class TContentHasher {
public:
    explicit TContentHasher(std::size_t size);
    void Add(const char* data, std::size_t size);
    // ContentHash of the bytes added, once size of them were added.
    std::uint64_t Value() const;

private:
    std::uint64_t Lane_[4];
    char Partial_[32];
    std::size_t PartialSize_ = 0;
};

// ContentHash of bytes that stay in place until the result is taken: for a
// large file on a thread of its own, while the caller goes on; for a small
// one when the result is taken, since a thread would cost more than it saves.
std::future<std::uint64_t> ContentHashMeanwhile(const char* data, std::size_t size);

// The stamp of the file at path as it is now; an empty Path when it cannot
// be read.
TFileStamp StampOfFile(const std::string& path);
// The stamp of the file at path as holding the size bytes whose ContentHash
// is hash: those just written, or just read whole, without reading it again.
// Should the file hold other bytes by now, it counts as changed since.
TFileStamp StampOfFileHolding(const std::string& path, std::int64_t size, std::uint64_t hash);

// True when path names the file of the stamp (also through another spelling
// of the same path).
bool IsStampedFile(const TFileStamp& stamp, const std::string& path);

// True when the stamped file is still there and is no longer what the stamp
// says: its size or contents differ. A file only touched (same bytes) has not
// changed; one removed since counts as unchanged, so that it is written again.
bool ChangedSinceStamp(const TFileStamp& stamp);
