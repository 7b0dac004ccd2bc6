#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "document/Cp1252.h"
#include "files/AtomicFile.h"

// Gathers a file's bytes in a buffer of some 64 KiB and writes it as it
// fills, so that a table of 100,000 cells is a few dozen writes. Room is
// asked for before each piece; a piece larger than the buffer grows it.
class TBufferedOutput {
public:
    explicit TBufferedOutput(TAtomicFile& out) : Out_(out), Buffer_(new char[Capacity_]) {}

    // A place with room for need bytes; the caller writes there and hands
    // back the end of what it wrote to Done.
    char* Reserve(std::size_t need) {
        if (need > Capacity_ - Used_) {
            Flush();
            if (need > Capacity_) {
                Capacity_ = need;
                Buffer_.reset(new char[Capacity_]);
            }
        }
        return Buffer_.get() + Used_;
    }
    void Done(const char* end) { Used_ = static_cast<std::size_t>(end - Buffer_.get()); }

    // From now on the code page 1252 bytes given go out as UTF-16
    // little-endian, after a byte-order mark.
    void WriteAsUtf16() {
        Ok_ = Ok_ && Out_.Write("\xFF\xFE", 2);
        Utf16_ = true;
    }

    // False once any write has failed; later writes are not tried.
    bool Flush() {
        if (Utf16_ && Ok_) {
            Wide_.resize(2 * Used_);
            for (std::size_t i = 0; i < Used_; ++i) {
                const char32_t ch = Cp1252ToUnicode(static_cast<unsigned char>(Buffer_[i]));
                Wide_[2 * i] = static_cast<char>(ch & 0xFF);
                Wide_[2 * i + 1] = static_cast<char>(ch >> 8);
            }
            Ok_ = Out_.Write(Wide_.data(), Wide_.size());
        } else {
            Ok_ = Ok_ && Out_.Write(Buffer_.get(), Used_);
        }
        Used_ = 0;
        return Ok_;
    }
    bool Ok() const { return Ok_; }

private:
    TAtomicFile& Out_;
    std::size_t Capacity_ = 64 * 1024;
    std::unique_ptr<char[]> Buffer_;
    std::size_t Used_ = 0;
    bool Ok_ = true;
    bool Utf16_ = false;
    std::vector<char> Wide_;
};
