#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pdb/FileStamp.h"

namespace {

std::string Counting(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>(i);
    return s;
}

// Stamps travel with the files (a shared folder, a copied settings file), so
// the hash is the same on every machine: these values were worked out apart
// from this code, with the eight-byte words read first byte lowest. A
// machine that took its own byte order would miss every case with a whole
// word in it.
TEST(ContentHash, KnownValuesOnEveryMachine) {
    const struct {
        std::string Bytes;
        std::uint64_t Hash;
    } cases[] = {
        {"", 0x45f5ad0fdc75b1a3ULL},
        {"a", 0xe50c852dffc21d7eULL},
        {Counting(32), 0x509f0915f9bdea60ULL},  // one word in each lane
        {Counting(100), 0x9d70d809d795a46eULL}, // three rounds of words and a tail
        {"The quick brown fox jumps over the lazy dog, twice over: the quick brown fox.",
         0xde398c323f44e0dcULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bytes.size());
        EXPECT_EQ(ContentHash(c.Bytes.data(), c.Bytes.size()), c.Hash);
    }
}

// Read piece by piece, a file gives the hash of its bytes whole, wherever
// the pieces end: inside a word, on a lane's edge, in the tail.
TEST(ContentHash, PiecesGiveTheHashOfTheWhole) {
    const std::string bytes = Counting(200);
    const std::vector<std::vector<std::size_t>> cuts = {
        {}, {1}, {31}, {32}, {33}, {7, 7, 7, 7, 7, 7}, {64, 1, 63}, {199}, {100, 100}};
    for (const auto& pieces : cuts) {
        SCOPED_TRACE(::testing::PrintToString(pieces));
        TContentHasher hasher(bytes.size());
        std::size_t at = 0;
        for (const std::size_t n : pieces) {
            hasher.Add(bytes.data() + at, n);
            at += n;
        }
        hasher.Add(bytes.data() + at, bytes.size() - at);
        EXPECT_EQ(hasher.Value(), ContentHash(bytes.data(), bytes.size()));
    }
}

} // namespace
