/*
 * Plays the owner's side of an X selection transfer so that tests can meet slow, silent or broken
 * clipboard owners. The constructor takes CLIPBOARD, asks the server whether that worked and then
 * starts a thread running Serve. From there on that thread alone uses the connection until Drop or
 * the destructor has joined it. Serve queues each request until it is due, Answer writes the data
 * or announces a large text, and NextPiece sends one more piece whenever the requestor deletes the
 * property.
 */
#pragma once

#include <QByteArray>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <poll.h>
#include <string>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

// What a fake owner offers, as target and bytes.
struct TFakeOffer {
    // The name of an atom; it is listed under TARGETS and is also the type given to the data sent.
    std::string Target;
    QByteArray Bytes;
};
using TFakeOffers = std::vector<TFakeOffer>;

// How it answers.
struct TOwnerManner {
    std::chrono::milliseconds Delay{0}; // before each answer
    bool Silent = false;                // never answers
    // A text of exactly this size still goes whole: 65536 bytes go at once, 65537 in two pieces
    // and an empty one.
    std::size_t Piece = 1 << 16;        // larger texts go in pieces of this
    // The closing empty piece counts as well. For a text of three pieces, 3 sends all the data but
    // never the end, and 4 completes it; 0 stops right after the size is told.
    int PiecesSent = -1;                // stops after so many pieces; -1: all
    std::uint32_t SizeTold = 0;         // the size it says a large text has; 0: the true one
    bool NoTargets = false;             // lists no target at all, not even TARGETS
};

// A program holding the X clipboard, on a connection and thread of its own,
// that answers requests as a test sets it up: at once, late or never, large
// texts in pieces (and, if told, only the first few of them).
class TFakeXOwner {
public:
    explicit TFakeXOwner(TFakeOffers offers, TOwnerManner manner = {})
        : Offers_(std::move(offers)), Manner_(manner) {
        Connection_ = xcb_connect(nullptr, nullptr);
        // Without a display there is no thread and Holds() stays false, so a test should check
        // Holds() first.
        if (xcb_connection_has_error(Connection_))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(Connection_)).data;
        Window_ = xcb_generate_id(Connection_);
        xcb_create_window(Connection_, XCB_COPY_FROM_PARENT, Window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        Clipboard_ = Atom("CLIPBOARD");
        Targets_ = Atom("TARGETS");
        Incr_ = Atom("INCR");
        // Atoms_ runs parallel to Offers_: Answer uses the index found in one for the other.
        for (const TFakeOffer& offer : Offers_)
            Atoms_.push_back(Atom(offer.Target.c_str()));
        xcb_set_selection_owner(Connection_, Window_, Clipboard_, XCB_CURRENT_TIME);
        // Taking a selection brings no reply, so the server is asked who owns it now. The answer
        // also shows that the change has been made before the constructor returns.
        std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
            xcb_get_selection_owner_reply(
                Connection_, xcb_get_selection_owner(Connection_, Clipboard_), nullptr),
            &std::free);
        Holds_ = owner && owner->owner == Window_;
        // Started last, as Serve reads the atoms and the offers without a lock.
        Thread_ = std::thread([this] { Serve(); });
    }
    ~TFakeXOwner() {
        // The thread must have ended before the connection it uses is closed. After Drop, or
        // without a connection, there is nothing to join.
        Stop_ = true;
        if (Thread_.joinable())
            Thread_.join();
        xcb_disconnect(Connection_);
    }
    TFakeXOwner(const TFakeXOwner&) = delete;
    TFakeXOwner& operator=(const TFakeXOwner&) = delete;

    // Tells whether the clipboard was won at construction; Drop does not change it.
    bool Holds() const { return Holds_; }
    // Counts requests on arrival, so those still waiting and those a silent owner ignores are
    // included.
    int Requests() const { return Requests_; }
    // Leaves the clipboard to nobody.
    void Drop() {
        // Needs a running thread, as join throws without one, so it can be called once and only
        // after a successful connection. Once joined, this thread may use the connection itself.
        Stop_ = true;
        Thread_.join();
        xcb_set_selection_owner(Connection_, XCB_NONE, Clipboard_, XCB_CURRENT_TIME);
        // Without this the release could still be on its way when the test goes on.
        Sync();
    }

private:
    struct TTransfer {
        QByteArray Bytes;
        xcb_atom_t Type;
        qsizetype Sent = 0;
        int Pieces = 0;
    };
    struct TPending {
        std::chrono::steady_clock::time_point Due;
        // A copy, because Serve frees the event long before a delayed answer is due.
        xcb_selection_request_event_t Request;
    };

    xcb_atom_t Atom(const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(Connection_,
                                  xcb_intern_atom(Connection_, 0,
                                                  static_cast<std::uint16_t>(std::strlen(name)),
                                                  name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : XCB_NONE;
    }
    // Returns once the server has done what was sent.
    void Sync() {
        // The server handles a connection's requests in order, so any reply proves that the
        // earlier ones are done; the focus itself is of no interest.
        std::free(
            xcb_get_input_focus_reply(Connection_, xcb_get_input_focus(Connection_), nullptr));
    }

    void Serve() {
        std::vector<TPending> pending;
        while (!Stop_) {
            xcb_flush(Connection_);
            pollfd socket{xcb_get_file_descriptor(Connection_), POLLIN, 0};
            // The wait is kept to 5 ms because the socket does not wake it for a stop, for an
            // answer falling due, or for events xcb has already read into its queue.
            poll(&socket, 1, 5);
            const auto now = std::chrono::steady_clock::now();
            // Due answers go out before new events are read, so even a request with no delay is
            // answered in the next round.
            for (auto p = pending.begin(); p != pending.end();) {
                if (p->Due <= now) {
                    Answer(p->Request);
                    p = pending.erase(p);
                } else {
                    ++p;
                }
            }
            while (xcb_generic_event_t* event = xcb_poll_for_event(Connection_)) {
                // The top bit only marks events sent by another client and would spoil the
                // comparison.
                const int kind = event->response_type & 0x7f;
                if (kind == XCB_SELECTION_REQUEST) {
                    ++Requests_;
                    const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
                    if (!Manner_.Silent)
                        pending.push_back({now + Manner_.Delay, *request});
                } else if (kind == XCB_PROPERTY_NOTIFY) {
                    const auto* changed = reinterpret_cast<xcb_property_notify_event_t*>(event);
                    // Writing a property raises this event too, with another state; without the
                    // check each piece would set off the next unasked.
                    if (changed->state == XCB_PROPERTY_DELETE)
                        NextPiece(changed->window, changed->atom);
                }
                std::free(event);
            }
        }
    }

    void Answer(const xcb_selection_request_event_t& request) {
        xcb_atom_t property = request.property;
        if (request.target == Targets_) {
            std::vector<xcb_atom_t> targets{Targets_};
            targets.insert(targets.end(), Atoms_.begin(), Atoms_.end());
            // The request is still granted, but with an empty list, which differs from a refusal.
            if (Manner_.NoTargets)
                targets.clear();
            xcb_change_property(Connection_, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(targets.size()),
                                targets.data());
        } else {
            std::size_t i = 0;
            while (i < Atoms_.size() && Atoms_[i] != request.target)
                ++i;
            if (i == Atoms_.size()) {
                // No property in the notification is how a requestor learns that the target is
                // refused.
                property = XCB_NONE;
            } else if (static_cast<std::size_t>(Offers_[i].Bytes.size()) > Manner_.Piece) {
                // Told of the size, the requestor deletes the property for
                // each next piece.
                const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                // Must come before the size is written: the requestor may delete the property at
                // once, and that first deletion asks for the first piece.
                xcb_change_window_attributes(Connection_, request.requestor, XCB_CW_EVENT_MASK,
                                             &events);
                const auto size = Manner_.SizeTold
                                      ? Manner_.SizeTold
                                      : static_cast<std::uint32_t>(Offers_[i].Bytes.size());
                xcb_change_property(Connection_, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                    Incr_, 32, 1, &size);
                // Keyed by window and property, so several requestors can be served side by side;
                // a new request for the same pair starts afresh.
                Transfers_[{request.requestor, property}] =
                    TTransfer{Offers_[i].Bytes, request.target};
            } else {
                xcb_change_property(Connection_, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                    request.target, 8,
                                    static_cast<std::uint32_t>(Offers_[i].Bytes.size()),
                                    Offers_[i].Bytes.constData());
            }
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        // Sent after the property is written, since the requestor reads it on getting this.
        xcb_send_event(Connection_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
    }

    void NextPiece(xcb_window_t window, xcb_atom_t property) {
        auto found = Transfers_.find({window, property});
        // Deleting a property with no transfer is normal, for instance when the requestor removes
        // the closing empty piece.
        if (found == Transfers_.end())
            return;
        TTransfer& transfer = found->second;
        if (Manner_.PiecesSent >= 0 && transfer.Pieces == Manner_.PiecesSent)
            return; // stopped answering
        // With pieces of 65536 a text of 150000 bytes goes as 65536, 65536, 18928 and then 0
        // bytes.
        const qsizetype length = std::min<qsizetype>(static_cast<qsizetype>(Manner_.Piece),
                                                     transfer.Bytes.size() - transfer.Sent);
        xcb_change_property(Connection_, XCB_PROP_MODE_REPLACE, window, property, transfer.Type, 8,
                            static_cast<std::uint32_t>(length),
                            transfer.Bytes.constData() + transfer.Sent);
        transfer.Sent += length;
        ++transfer.Pieces;
        // Has to be the last step, as transfer refers into the entry erased.
        if (length == 0)
            Transfers_.erase(found); // the empty piece ends it
    }

    TFakeOffers Offers_;
    std::vector<xcb_atom_t> Atoms_;
    TOwnerManner Manner_;
    xcb_connection_t* Connection_ = nullptr;
    xcb_window_t Window_ = 0;
    xcb_atom_t Clipboard_ = 0, Targets_ = 0, Incr_ = 0;
    bool Holds_ = false;
    // This and Requests_ are atomic because both threads use them while Serve runs.
    std::atomic<bool> Stop_{false};
    std::atomic<int> Requests_{0};
    // Touched by the serving thread alone, so it needs no lock.
    std::map<std::pair<xcb_window_t, xcb_atom_t>, TTransfer> Transfers_;
    std::thread Thread_;
};
