#include "pdb/FileStamp.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "files/AtomicFile.h"
#include "files/InputFile.h"
#include "files/PathNames.h"

namespace fs = std::filesystem;

namespace {
constexpr std::uint64_t kPrime = 0x100000001b3ULL;

std::uint64_t Mix(std::uint64_t h, std::uint64_t word) {
    h ^= word;
    h *= kPrime;
    return h ^ (h >> 29);
}

// Size and modification time, without reading; false when there is no
// regular file.
bool Look(const std::string& path, TFileStamp& stamp) {
    std::error_code ec;
    if (path == kStandardStream || !fs::is_regular_file(ToFsPath(path), ec))
        return false;
    const auto size = fs::file_size(ToFsPath(path), ec);
    if (ec)
        return false;
    const auto time = fs::last_write_time(ToFsPath(path), ec);
    if (ec)
        return false;
    stamp.Path = path;
    stamp.Size = static_cast<std::int64_t>(size);
    stamp.ModifiedTime = static_cast<std::int64_t>(time.time_since_epoch().count());
    return true;
}

// No table's file comes near this; a bigger one is not stamped.
constexpr std::uint64_t kStampLimit = 256u << 20;

bool HashContents(const std::string& path, TFileStamp& stamp) {
    std::string bytes, error;
    // Only a regular file: a pipe put in its place would be waited for.
    if (!ReadWholeFile(path, kStampLimit, bytes, error, true))
        return false;
    stamp.Size = static_cast<std::int64_t>(bytes.size());
    stamp.Hash = ContentHash(bytes.data(), bytes.size());
    return true;
}

fs::path Normal(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(ToFsPath(path), ec);
    if (ec)
        p = fs::absolute(ToFsPath(path), ec).lexically_normal();
    return p;
}

// Eight bytes as one word, the first the lowest, whatever order this
// machine keeps them in: one load where that is the machine's own order.
std::uint64_t LittleEndianWord(const char* p) {
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, p, sizeof word);
    } else {
        for (int b = 7; b >= 0; --b)
            word = (word << 8) | static_cast<unsigned char>(p[b]);
    }
    return word;
}
} // namespace

// Four lanes of eight bytes at a time, so that the file of a full table
// costs well under a millisecond.
std::uint64_t ContentHash(const char* data, std::size_t size) {
    TContentHasher hasher(size);
    hasher.Add(data, size);
    return hasher.Value();
}

TContentHasher::TContentHasher(std::size_t size)
    : Lane_{0xcbf29ce484222325ULL ^ size, 0x9e3779b97f4a7c15ULL, 0xc2b2ae3d27d4eb4fULL,
            0x165667b19e3779f9ULL} {}

void TContentHasher::Add(const char* data, std::size_t size) {
    if (PartialSize_) {
        const std::size_t take = std::min(size, sizeof Partial_ - PartialSize_);
        std::memcpy(Partial_ + PartialSize_, data, take);
        PartialSize_ += take;
        data += take;
        size -= take;
        if (PartialSize_ < sizeof Partial_)
            return;
        for (int k = 0; k < 4; ++k)
            Lane_[k] = Mix(Lane_[k], LittleEndianWord(Partial_ + 8 * k));
        PartialSize_ = 0;
    }
    std::uint64_t lane[4] = {Lane_[0], Lane_[1], Lane_[2], Lane_[3]};
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32)
        for (int k = 0; k < 4; ++k)
            lane[k] = Mix(lane[k], LittleEndianWord(data + i + 8 * k));
    for (int k = 0; k < 4; ++k)
        Lane_[k] = lane[k];
    std::memcpy(Partial_, data + i, size - i);
    PartialSize_ = size - i;
}

std::uint64_t TContentHasher::Value() const {
    std::uint64_t h = Lane_[0];
    for (int k = 1; k < 4; ++k)
        h = Mix(h, Lane_[k]);
    for (std::size_t i = 0; i < PartialSize_; ++i)
        h = Mix(h, static_cast<unsigned char>(Partial_[i]));
    return h;
}

std::future<std::uint64_t> ContentHashMeanwhile(const char* data, std::size_t size) {
    constexpr std::size_t kMeanwhileFrom = 8u << 20;
    return std::async(size >= kMeanwhileFrom ? std::launch::async : std::launch::deferred,
                      [data, size] { return ContentHash(data, size); });
}

TFileStamp StampOfFile(const std::string& path) {
    TFileStamp stamp;
    if (!Look(path, stamp) || !HashContents(path, stamp))
        return {};
    return stamp;
}

TFileStamp StampOfFileHolding(const std::string& path, std::int64_t size, std::uint64_t hash) {
    TFileStamp stamp;
    if (!Look(path, stamp))
        return {};
    stamp.Size = size;
    stamp.Hash = hash;
    return stamp;
}

bool IsStampedFile(const TFileStamp& stamp, const std::string& path) {
    return !stamp.Path.empty() && Normal(stamp.Path) == Normal(path);
}

bool ChangedSinceStamp(const TFileStamp& stamp) {
    if (stamp.Path.empty())
        return false;
    TFileStamp now;
    if (!Look(stamp.Path, now))
        return false;
    if (now.Size != stamp.Size)
        return true;
    if (now.ModifiedTime == stamp.ModifiedTime)
        return false;
    // Written again or only touched: the contents decide.
    return !HashContents(stamp.Path, now) || now.Hash != stamp.Hash;
}
