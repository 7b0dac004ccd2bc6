#include "print/PagePacker.h"

#include <QThread>
#include <atomic>
#include <libdeflate.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

namespace {

struct TFreeCompressor {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using TCompressor = std::unique_ptr<libdeflate_compressor, TFreeCompressor>;

TCompressor MakeCompressor(int level) {
    TCompressor c(libdeflate_alloc_compressor(level));
    if (!c)
        throw std::bad_alloc();
    return c;
}

std::string Deflate(libdeflate_compressor* c, std::string_view data) {
    std::string out(libdeflate_zlib_compress_bound(c, data.size()), '\0');
    const std::size_t size =
        libdeflate_zlib_compress(c, data.data(), data.size(), out.data(), out.size());
    if (size == 0) // the bound is always enough; this is no stream at all
        return std::string();
    out.resize(size);
    return out;
}

} // namespace

std::string DeflateStream(std::string_view data, int level) {
    try {
        return Deflate(MakeCompressor(level).get(), data);
    } catch (const std::bad_alloc&) {
        return std::string();
    }
}

namespace {
std::atomic<bool> FailPacking{false};
} // namespace

void TPagePacker::SetFailForTesting(bool fail) {
    FailPacking = fail;
}

struct TPagePacker::TState {
    std::mutex Lock;
    std::condition_variable Wake, Packed;
    std::deque<std::size_t> Todo; // streams added, not yet taken
    std::vector<std::string> Streams;
    std::size_t Busy = 0; // streams taken, not yet packed
    bool Closing = false;
    bool Failed = false; // a stream could not be packed
    std::vector<std::thread> Workers;

    // One core stays with the writing; the cores are those the process may
    // run on, so that a print held to one core packs beside it on one thread.
    const int MaxWorkers = std::clamp(QThread::idealThreadCount(), 2, 9) - 1;

    // Packs the next stream to do, with the lock held on entry and exit.
    void PackNext(std::unique_lock<std::mutex>& hold, const TCompressor& compressor) {
        const std::size_t page = Todo.front();
        Todo.pop_front();
        ++Busy;
        std::string content = std::move(Streams[page]);
        hold.unlock();
        std::string packed;
        try {
            if (compressor && !FailPacking)
                packed = Deflate(compressor.get(), content);
        } catch (const std::bad_alloc&) {
            // Left empty: the writer then gives no file rather than a blank page.
        }
        hold.lock();
        Failed = Failed || packed.empty();
        Streams[page] = std::move(packed);
        --Busy;
        if (Todo.empty() && Busy == 0)
            Packed.notify_all();
    }

    static TCompressor Compressor() {
        try {
            return MakeCompressor(kPdfDeflateLevel);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

    void Work() {
        const TCompressor compressor = Compressor();
        std::unique_lock<std::mutex> hold(Lock);
        for (;;) {
            Wake.wait(hold, [this] { return Closing || !Todo.empty(); });
            if (Closing)
                return;
            PackNext(hold, compressor);
        }
    }
};

TPagePacker::TPagePacker() : State_(std::make_unique<TState>()) {}

TPagePacker::~TPagePacker() {
    {
        const std::lock_guard<std::mutex> hold(State_->Lock);
        State_->Closing = true;
        State_->Todo.clear();
    }
    State_->Wake.notify_all();
    for (std::thread& t : State_->Workers)
        t.join();
}

void TPagePacker::Add(std::string content) {
    TState& s = *State_;
    std::size_t added;
    {
        const std::lock_guard<std::mutex> hold(s.Lock);
        s.Todo.push_back(s.Streams.size());
        s.Streams.push_back(std::move(content));
        added = s.Streams.size();
    }
    // A worker more for each page from the second on while there are fewer
    // than cores: a one-page print starts none, Take packs its page.
    if (added > 1 && static_cast<int>(s.Workers.size()) < s.MaxWorkers)
        s.Workers.emplace_back([&s] { s.Work(); });
    s.Wake.notify_one();
}

std::vector<std::string> TPagePacker::Take() {
    TState& s = *State_;
    std::unique_lock<std::mutex> hold(s.Lock);
    // What no worker has begun yet is packed here rather than waited for.
    if (!s.Todo.empty()) {
        const TCompressor compressor = TState::Compressor();
        while (!s.Todo.empty())
            s.PackNext(hold, compressor);
    }
    s.Packed.wait(hold, [&s] { return s.Todo.empty() && s.Busy == 0; });
    if (s.Failed)
        return {};
    return std::move(s.Streams);
}
