#pragma once

#include <QByteArray>
#include <chrono>
#include <cstdint>
#include <optional>

struct xcb_connection_t;

// The X clipboard's text read as the owner's bytes, over a connection of
// its own: the toolkit's reading turns large UTF-8 texts into UTF-16 and
// back, and its connection's events are not ours to wait on.
struct TSelectionText {
    enum class TState {
        Read,       // the flavours asked for that the owner offers
        NoOwner,    // no program holds the clipboard
        Unreadable, // no answer in time, a transfer broken off or beyond kMaxBytes
        NotText,    // the owner offers no text this reader knows: ask the toolkit
    };
    TState State = TState::NoOwner;
    std::optional<QByteArray> Text; // UTF-8
    std::optional<QByteArray> Html; // UTF-8
};

class TXSelectionReader {
public:
    // More than a table could keep of it, less than a QByteArray holds.
    static constexpr qsizetype kMaxBytes = qsizetype(1) << 30;

    // display: an X display name, nullptr for $DISPLAY.
    explicit TXSelectionReader(const char* display = nullptr);
    ~TXSelectionReader();
    TXSelectionReader(const TXSelectionReader&) = delete;
    TXSelectionReader& operator=(const TXSelectionReader&) = delete;

    bool Connected() const { return Window_ != 0; }
    // Whether other (say, the toolkit's connection) talks to the same server.
    bool SameServerAs(xcb_connection_t* other) const;

    // Reads the CLIPBOARD selection's text and, when withHtml, its HTML.
    // wait bounds each answer of the owner (the first and every piece of a
    // large transfer).
    TSelectionText ReadClipboard(bool withHtml, std::chrono::milliseconds wait);

private:
    using TAtom = std::uint32_t;
    enum class TFetch { Done, Refused, Unreadable };
    TFetch Fetch(TAtom target, std::chrono::milliseconds wait, QByteArray& bytes);
    // The next event (an xcb_generic_event_t to free), nullptr when none came.
    void* NextEvent(std::chrono::steady_clock::time_point deadline);
    void MakeWindow();

    xcb_connection_t* Connection_ = nullptr;
    std::uint32_t Root_ = 0;
    std::uint32_t Window_ = 0; // the requestor; the transfer's property is on it
    TAtom Clipboard_ = 0, Targets_ = 0, Incr_ = 0, Property_ = 0;
    TAtom TextPlainUtf8_ = 0, Utf8String_ = 0, Text_ = 0, TextPlain_ = 0, TextHtml_ = 0;
};
