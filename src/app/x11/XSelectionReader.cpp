/*
 * Reads the clipboard's text and HTML over an X connection of its own, waiting a bounded time for
 * the owner. The constructor connects, looks up the atoms and makes the window that receives
 * answers. ReadClipboard asks for the owner, fetches its list of targets, then fetches the best
 * text and, if wanted, the HTML. Each Fetch sends one request and takes events from NextEvent
 * until the answer is complete, refused or too late. Since the connection serves nothing else,
 * events that do not match can simply be dropped.
 */
#include "app/x11/XSelectionReader.h"

#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <poll.h>
#include <xcb/xcb.h>

namespace {
using TClock = std::chrono::steady_clock;

// xcb hands out replies and events from malloc, to be released with free rather than delete.
struct TFree {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using TOwned = std::unique_ptr<T, TFree>;

// A property's whole value in one reply (the length counts 4-byte units).
constexpr std::uint32_t kWholeProperty = 0x1fffffff;

// The most set aside before a large text comes.
constexpr qsizetype kMostReserved = qsizetype(64) << 20;

// Some owners end their text with a zero byte.
void DropTrailingZero(QByteArray& bytes) {
    // Takes off one zero at most; zeros further in stay.
    if (bytes.endsWith('\0'))
        bytes.chop(1);
}

// HTML as UTF-8, also where browsers put it there as UTF-16, with or without
// a byte order mark.
QByteArray HtmlAsUtf8(QByteArray bytes) {
    // A single byte cannot show UTF-16, and the tests below read two.
    if (bytes.size() < 2) {
        DropTrailingZero(bytes);
        return bytes;
    }
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    const bool littleMark = b0 == 0xff && b1 == 0xfe, bigMark = b0 == 0xfe && b1 == 0xff;
    // Without a mark the first character decides: "<" is 3C 00 in little-endian order and 00 3C in
    // big-endian, while UTF-8 markup such as "<h" has no zero in its first two bytes and passes
    // through unchanged.
    const bool little = littleMark || (b0 != 0 && b1 == 0), big = bigMark || (b0 == 0 && b1 != 0);
    if (!little && !big) {
        DropTrailingZero(bytes);
        return bytes;
    }
    // An odd last byte is left out: 7 bytes give 3 units.
    const qsizetype units = bytes.size() / 2;
    std::u16string text(static_cast<std::size_t>(units), u'\0');
    for (qsizetype i = 0; i < units; ++i) {
        // Putting each unit together from its two bytes makes the result independent of this
        // machine's byte order.
        const auto lo = static_cast<unsigned char>(bytes[2 * i + (little ? 0 : 1)]);
        const auto hi = static_cast<unsigned char>(bytes[2 * i + (little ? 1 : 0)]);
        text[static_cast<std::size_t>(i)] = static_cast<char16_t>(lo | hi << 8);
    }
    // The mark is dropped here so that it does not end up as a character at the start of the UTF-8
    // text.
    const std::size_t skip = littleMark || bigMark ? 1 : 0;
    QByteArray utf8 =
        QString::fromUtf16(text.data() + skip, static_cast<qsizetype>(text.size() - skip)).toUtf8();
    DropTrailingZero(utf8);
    return utf8;
}
} // namespace

TXSelectionReader::TXSelectionReader(const char* display) {
    int screenNumber = 0;
    Connection_ = xcb_connect(display, &screenNumber);
    // xcb_connect returns an object even when it fails, so the error has to be asked for.
    if (xcb_connection_has_error(Connection_))
        return;
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(Connection_));
    // Steps to the screen that the display name chose; rem runs out if there are fewer.
    for (int i = 0; i < screenNumber && screen.rem; ++i)
        xcb_screen_next(&screen);
    if (!screen.rem)
        return;
    Root_ = screen.data->root;

    // All asked for at once, one round trip.
    TAtom* const atoms[] = {&Clipboard_,  &Targets_, &Incr_,      &Property_, &TextPlainUtf8_,
                            &Utf8String_, &Text_,    &TextPlain_, &TextHtml_};
    // Names and atoms are matched by position. The check below catches a difference in number, not
    // in order, so change both lists together.
    const char* const names[] = {
        "CLIPBOARD",   "TARGETS", "INCR",       "_VELMO_PASTE", "text/plain;charset=utf-8",
        "UTF8_STRING", "TEXT",    "text/plain", "text/html"};
    static_assert(std::size(atoms) == std::size(names));
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    for (std::size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_intern_atom(Connection_, 0,
                                     static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    bool all = true;
    // Goes on after a failure, so that every reply is collected; the window is made only when all
    // atoms are known.
    for (std::size_t i = 0; i < std::size(names); ++i) {
        TOwned<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(Connection_, cookies[i], nullptr));
        if (reply)
            *atoms[i] = reply->atom;
        all = all && reply;
    }
    if (all)
        MakeWindow();
}

TXSelectionReader::~TXSelectionReader() {
    // A connection that failed is still freed so.
    xcb_disconnect(Connection_);
}

// Replaces the window, or makes the first one. Window_ stays 0 if the server refuses it. Property
// changes are selected because the pieces of a large text are announced that way.
void TXSelectionReader::MakeWindow() {
    if (Window_ != 0)
        xcb_destroy_window(Connection_, Window_);
    Window_ = 0;
    const std::uint32_t window = xcb_generate_id(Connection_);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_void_cookie_t made = xcb_create_window_checked(
        Connection_, XCB_COPY_FROM_PARENT, window, Root_, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    // Waits for the server's verdict, so once Window_ is set the window exists there and other
    // connections can ask about it.
    TOwned<xcb_generic_error_t> error(xcb_request_check(Connection_, made));
    if (!error)
        Window_ = window;
}

// Looks for Window_ through the other connection: no such window there means no reply, hence
// false.
bool TXSelectionReader::SameServerAs(xcb_connection_t* other) const {
    if (!Connected() || !other)
        return false;
    // Our window seen from there, by its id, with the same root.
    xcb_generic_error_t* error = nullptr;
    TOwned<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(other, xcb_get_geometry(other, Window_), &error));
    std::free(error); // not left to the other connection's events
    return geometry && geometry->root == Root_;
}

// Returns an event that the caller must free, or null at the deadline or on a broken connection.
// The queue is looked at before the clock, so an event already there is delivered even when time
// is up. Nothing is flushed here; requests must have been sent before.
void* TXSelectionReader::NextEvent(TClock::time_point deadline) {
    for (;;) {
        if (xcb_generic_event_t* event = xcb_poll_for_event(Connection_))
            return event;
        if (xcb_connection_has_error(Connection_))
            return nullptr;
        // Rounded up, so that a remaining 0.4 ms still waits 1 ms instead of counting as none.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()).count();
        if (left <= 0)
            return nullptr;
        pollfd socket{xcb_get_file_descriptor(Connection_), POLLIN, 0};
        // An interrupted or timed-out poll goes round again, and the time left is worked out
        // afresh.
        if (poll(&socket, 1, static_cast<int>(left)) < 0 && errno != EINTR)
            return nullptr;
    }
}

// Asks the owner for the clipboard as target and gathers the answer in bytes. The wait applies to
// the first answer and then to each piece anew, so a large text may take longer than wait in
// total. Refused keeps the window; Unreadable replaces it and leaves bytes empty.
TXSelectionReader::TFetch TXSelectionReader::Fetch(TAtom target, std::chrono::milliseconds wait,
                                                   QByteArray& bytes) {
    bytes.clear();
    xcb_convert_selection(Connection_, Window_, Clipboard_, target, Property_, XCB_CURRENT_TIME);
    xcb_flush(Connection_);
    // An owner that stops answering is left, and so is the window: a late
    // answer cannot be taken for the next request's.
    auto abandon = [&] {
        MakeWindow();
        bytes.clear();
        return TFetch::Unreadable;
    };
    // The answer; sent events have the high bit set.
    for (const TClock::time_point deadline = TClock::now() + wait;;) {
        // The deadline is set once before the loop, so unrelated events cannot stretch the wait.
        TOwned<xcb_generic_event_t> event(static_cast<xcb_generic_event_t*>(NextEvent(deadline)));
        if (!event)
            return abandon();
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
            continue;
        const auto* answer = reinterpret_cast<xcb_selection_notify_event_t*>(event.get());
        if (answer->requestor != Window_ || answer->selection != Clipboard_ ||
            answer->target != target)
            continue;
        // No property in the answer is how an owner says it cannot supply this target.
        if (answer->property == XCB_NONE)
            return TFetch::Refused;
        break;
    }
    for (bool incremental = false;;) {
        // Read and removed, which for a large text asks for its next piece.
        TOwned<xcb_get_property_reply_t> value(
            xcb_get_property_reply(Connection_,
                                   xcb_get_property(Connection_, 1, Window_, Property_,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, kWholeProperty),
                                   nullptr));
        if (!value)
            return abandon();
        const int length = xcb_get_property_value_length(value.get());
        const char* data = static_cast<const char*>(xcb_get_property_value(value.get()));
        // A value of type INCR holds no text, only a size; the pieces follow, each put into the
        // same property once the last was removed.
        if (!incremental && value->type == Incr_) {
            incremental = true;
            // At least this much is coming, says the owner: believed only
            // as far as a full table's texts, so that a false word cannot
            // take a gigabyte at once.
            if (length >= 4) {
                std::uint32_t size = 0;
                std::memcpy(&size, data, sizeof size);
                bytes.reserve(static_cast<qsizetype>(std::min<std::uint64_t>(size, kMostReserved)));
            }
        } else {
            // An empty piece ends an incremental transfer, whereas an empty value sent whole is
            // simply an empty text.
            if (length == 0 && incremental)
                return TFetch::Done;
            // Checked before appending, so bytes never grows past kMaxBytes, whatever size was
            // announced.
            if (bytes.size() + length > kMaxBytes)
                return abandon();
            bytes.append(data, length);
            if (!incremental)
                return TFetch::Done;
        }
        // The next piece, each within wait.
        for (const TClock::time_point deadline = TClock::now() + wait;;) {
            TOwned<xcb_generic_event_t> event(
                static_cast<xcb_generic_event_t*>(NextEvent(deadline)));
            if (!event)
                return abandon();
            const auto* changed = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
            // Our own removal of the property is reported too, with another state, and must not
            // pass for a new piece. The notice for the INCR value itself was dropped while waiting
            // for the answer above.
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                changed->window == Window_ && changed->atom == Property_ &&
                changed->state == XCB_PROPERTY_NEW_VALUE)
                break;
        }
    }
}

// NotText stands until something better is known, so the early returns need not set it. Up to
// three fetches follow, each with its own wait.
TSelectionText TXSelectionReader::ReadClipboard(bool withHtml, std::chrono::milliseconds wait) {
    TSelectionText read;
    read.State = TSelectionText::TState::NotText;
    if (!Connected() || xcb_connection_has_error(Connection_))
        return read;
    TOwned<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        Connection_, xcb_get_selection_owner(Connection_, Clipboard_), nullptr));
    if (!owner)
        return read;
    if (owner->owner == XCB_NONE) {
        read.State = TSelectionText::TState::NoOwner;
        return read;
    }
    QByteArray bytes;
    switch (Fetch(Targets_, wait, bytes)) {
    case TFetch::Refused:
        return read;
    case TFetch::Unreadable:
        read.State = TSelectionText::TState::Unreadable;
        return read;
    case TFetch::Done:
        break;
    }
    // Counts whole atoms only; leftover bytes are ignored.
    std::vector<TAtom> offered(static_cast<std::size_t>(bytes.size()) / sizeof(TAtom));
    // An empty list has no storage to copy into.
    if (!offered.empty())
        std::memcpy(offered.data(), bytes.constData(), offered.size() * sizeof(TAtom));
    auto offers = [&](TAtom atom) {
        return std::find(offered.begin(), offered.end(), atom) != offered.end();
    };
    // UTF-8 first, Latin-1 next, a text of no named character set last.
    TAtom text = 0;
    for (const TAtom atom :
         {TextPlainUtf8_, Utf8String_, TAtom(XCB_ATOM_STRING), Text_, TextPlain_}) {
        if (offers(atom)) {
            text = atom;
            break;
        }
    }
    // HTML alone is enough to go on, even when no plain text is offered.
    const bool html = withHtml && offers(TextHtml_);
    if (text == 0 && !html)
        return read;

    if (text != 0) {
        const TFetch got = Fetch(text, wait, bytes);
        if (got == TFetch::Unreadable) {
            read.State = TSelectionText::TState::Unreadable;
            return read;
        }
        // A refusal here is no failure: Text stays unset and the HTML is still tried.
        if (got == TFetch::Done) {
            DropTrailingZero(bytes);
            // These two are taken as Latin-1: an é arrives as E9 and is stored as C3 A9.
            if (text == XCB_ATOM_STRING || text == Text_)
                bytes = QString::fromLatin1(bytes).toUtf8();
            read.Text = std::move(bytes);
        }
    }
    if (html) {
        const TFetch got = Fetch(TextHtml_, wait, bytes);
        if (got == TFetch::Unreadable) {
            // Text already read is given up as well, so an unreadable result never carries half
            // the clipboard.
            read.Text.reset();
            read.State = TSelectionText::TState::Unreadable;
            return read;
        }
        if (got == TFetch::Done)
            read.Html = HtmlAsUtf8(std::move(bytes));
    }
    // Read also covers an owner that refused what it had offered, so Text and Html may both be
    // unset and have to be checked.
    read.State = TSelectionText::TState::Read;
    return read;
}
