#pragma once

#include <cstddef>
#include <memory>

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

    // False once any write has failed; later writes are not tried.
    bool Flush() {
        Ok_ = Ok_ && Out_.Write(Buffer_.get(), Used_);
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
};
