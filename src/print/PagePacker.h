#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// libdeflate's level for every stream a PDF gets, chosen beside zlib's levels
// in bench/ (BM_PackPageStreams): the quickest that stays within a tenth
// more bytes than zlib's default on a full table's pages.
constexpr int kPdfDeflateLevel = 1;

// data as a zlib stream, what /FlateDecode reads; empty when memory ran out.
std::string DeflateStream(std::string_view data, int level = kPdfDeflateLevel);

// Packs the page streams on other threads while the next pages are written.
class TPagePacker {
public:
    TPagePacker();
    ~TPagePacker(); // stops the threads; what is not taken is dropped
    TPagePacker(const TPagePacker&) = delete;
    TPagePacker& operator=(const TPagePacker&) = delete;

    void Add(std::string content);
    // Every stream added, packed, in the order added; none when one could
    // not be.
    std::vector<std::string> Take();

    // Tests: every page stream then fails to pack, as when memory runs out.
    static void SetFailForTesting(bool fail);

private:
    struct TState;
    std::unique_ptr<TState> State_;
};
