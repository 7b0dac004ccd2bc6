// velmo_xmeasure: times what a user waits for in a real window on an X
// display, from outside the program, as a user meets it: a key sent through
// XTEST, and the time to the next damage of the window (the frame that shows
// the result), or to the clipboard owner's change for a copy.
//
//   velmo_xmeasure key PID KEYS... [--bottom PX]
//       KEYS: "ctrl+v", "alt+t", "d", "Delete"...; sent one by one, the time
//       taken from the last. Prints the milliseconds to the first damage of
//       the window and, with --bottom, to the first drawing that begins in its
//       bottom PX rows (the status bar).
//   velmo_xmeasure copy PID KEYS...
//       Prints the milliseconds to the CLIPBOARD owner's change, then to the
//       whole text fetched from the new owner as UTF8_STRING.
//   velmo_xmeasure start PROGRAM ARGS...
//       Starts the program; prints the milliseconds from its start to the map
//       of its window and to the window's first frame, and the caption that
//       first frame shows, in quotes.
//   velmo_xmeasure wait PID
//       Waits until the program's window has mapped and been drawn.
//
// Times are wall clock, CLOCK_MONOTONIC. A window is the top-level one whose
// _NET_WM_PID is PID.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point t) {
    return std::chrono::duration<double, std::milli>(TClock::now() - t).count();
}

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "velmo_xmeasure: %s\n", what.c_str());
    std::exit(1);
}

struct TX {
    Display* D = nullptr;
    Window Root = 0;
    int DamageEvent = 0, DamageError = 0, FixesEvent = 0, FixesError = 0;
    Atom Pid = 0, NetName = 0, Utf8 = 0, Clipboard = 0, Active = 0, Incr = 0, Target = 0;
};

TX Connect() {
    TX x;
    x.D = XOpenDisplay(nullptr);
    if (!x.D)
        Fail("no X display");
    x.Root = DefaultRootWindow(x.D);
    int major = 0, minor = 0, opcode = 0, event = 0, error = 0;
    if (!XDamageQueryExtension(x.D, &x.DamageEvent, &x.DamageError) ||
        !XFixesQueryExtension(x.D, &x.FixesEvent, &x.FixesError) ||
        !XTestQueryExtension(x.D, &event, &error, &major, &minor) ||
        !XQueryExtension(x.D, "XTEST", &opcode, &event, &error))
        Fail("the X server lacks DAMAGE, XFIXES or XTEST");
    int damageMajor = 1, damageMinor = 1;
    XDamageQueryVersion(x.D, &damageMajor, &damageMinor);
    int fixesMajor = 5, fixesMinor = 0;
    XFixesQueryVersion(x.D, &fixesMajor, &fixesMinor);
    x.Pid = XInternAtom(x.D, "_NET_WM_PID", False);
    x.NetName = XInternAtom(x.D, "_NET_WM_NAME", False);
    x.Utf8 = XInternAtom(x.D, "UTF8_STRING", False);
    x.Clipboard = XInternAtom(x.D, "CLIPBOARD", False);
    x.Active = XInternAtom(x.D, "_NET_ACTIVE_WINDOW", False);
    x.Incr = XInternAtom(x.D, "INCR", False);
    x.Target = XInternAtom(x.D, "VELMO_XMEASURE", False);
    return x;
}

std::optional<unsigned long> WindowPid(const TX& x, Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x.D, w, x.Pid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) != Success ||
        !data)
        return std::nullopt;
    const unsigned long pid = count == 1 ? *reinterpret_cast<unsigned long*>(data) : 0;
    XFree(data);
    return pid;
}

std::string Caption(const TX& x, Window w) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(x.D, w, x.NetName, 0, 1024, False, x.Utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        text.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return text;
}

bool Viewable(const TX& x, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(x.D, w, &a) && a.map_state == IsViewable;
}

// The viewable top-level client windows of pid, below the window manager's
// frames.
void FindWindows(const TX& x, Window under, unsigned long pid, std::vector<Window>& found,
                 int depth = 0) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x.D, under, &root, &parent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i) {
        const auto owner = WindowPid(x, children[i]);
        if (owner && *owner == pid && Viewable(x, children[i]) && !Caption(x, children[i]).empty())
            found.push_back(children[i]);
        else if (depth < 2)
            FindWindows(x, children[i], pid, found, depth + 1);
    }
    if (children)
        XFree(children);
}

int Area(const TX& x, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(x.D, w, &a) ? a.width * a.height : 0;
}

// The program's main window: the largest of its windows. With alone, no
// other may show (a message box would take the keys).
Window WaitForWindow(const TX& x, unsigned long pid, bool alone = false) {
    const auto start = TClock::now();
    while (MsSince(start) < 20000) {
        std::vector<Window> found;
        FindWindows(x, x.Root, pid, found);
        if (!found.empty()) {
            if (alone && found.size() > 1)
                Fail("process " + std::to_string(pid) + " shows " + std::to_string(found.size()) +
                     " windows: a message box?");
            Window best = found[0];
            for (Window w : found)
                if (Area(x, w) > Area(x, best))
                    best = w;
            return best;
        }
        usleep(2000);
    }
    Fail("no window of process " + std::to_string(pid));
}

// Waits for the next event of the display, up to ms; false on timeout.
bool NextEvent(const TX& x, XEvent& e, double ms) {
    const auto start = TClock::now();
    while (!XPending(x.D)) {
        const double left = ms - MsSince(start);
        if (left <= 0)
            return false;
        pollfd fd{ConnectionNumber(x.D), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left) + 1);
    }
    XNextEvent(x.D, &e);
    return true;
}

// Drops what comes until the display has been quiet for quietMs.
void Settle(const TX& x, double quietMs) {
    XEvent e;
    while (NextEvent(x, e, quietMs)) {
        if (e.type == x.DamageEvent + XDamageNotify) {
            const auto* d = reinterpret_cast<XDamageNotifyEvent*>(&e);
            XDamageSubtract(x.D, d->damage, None, None);
        }
    }
}

void Activate(const TX& x, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = x.Active;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2; // from a pager: as the user's own choice
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(x.D, x.Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XRaiseWindow(x.D, w);
    XSync(x.D, False);
    usleep(50000);
    XSetInputFocus(x.D, w, RevertToParent, CurrentTime);
    XSync(x.D, False);
}

// "ctrl+shift+v" as key codes, modifiers first.
std::vector<KeyCode> KeyCodes(const TX& x, const std::string& combo) {
    std::vector<KeyCode> codes;
    std::size_t at = 0;
    while (at <= combo.size()) {
        const std::size_t plus = combo.find('+', at + 1);
        std::string name = combo.substr(at, plus == std::string::npos ? plus : plus - at);
        if (name == "ctrl")
            name = "Control_L";
        else if (name == "alt")
            name = "Alt_L";
        else if (name == "shift")
            name = "Shift_L";
        const KeySym sym = XStringToKeysym(name.c_str());
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(x.D, sym);
        if (!code)
            Fail("no key " + name);
        codes.push_back(code);
        if (plus == std::string::npos)
            break;
        at = plus + 1;
    }
    return codes;
}

void SendKey(const TX& x, const std::vector<KeyCode>& codes) {
    for (KeyCode c : codes)
        XTestFakeKeyEvent(x.D, c, True, CurrentTime);
    for (auto c = codes.rbegin(); c != codes.rend(); ++c)
        XTestFakeKeyEvent(x.D, *c, False, CurrentTime);
    XFlush(x.D);
}

// Sends all keys but the last, settling after each, and returns the last.
std::vector<KeyCode> LeadIn(const TX& x, char** keys, int count) {
    for (int i = 0; i + 1 < count; ++i) {
        SendKey(x, KeyCodes(x, keys[i]));
        Settle(x, 150);
    }
    return KeyCodes(x, keys[count - 1]);
}

int MeasureKey(const TX& x, unsigned long pid, char** keys, int count, int bottom) {
    const Window w = WaitForWindow(x, pid);
    XWindowAttributes a;
    XGetWindowAttributes(x.D, w, &a);
    const Damage damage = XDamageCreate(x.D, w, XDamageReportRawRectangles);
    Activate(x, w);
    Settle(x, 200);
    const auto last = LeadIn(x, keys, count);
    const auto start = TClock::now();
    SendKey(x, last);
    double first = -1, inBottom = -1;
    XEvent e;
    while ((first < 0 || (bottom > 0 && inBottom < 0)) && NextEvent(x, e, 5000)) {
        if (e.type != x.DamageEvent + XDamageNotify)
            continue;
        const auto* d = reinterpret_cast<XDamageNotifyEvent*>(&e);
        const double t = MsSince(start);
        if (first < 0)
            first = t;
        // A drawing that begins in the strip: the status bar's own, not the
        // grid's above it reaching down.
        if (bottom > 0 && inBottom < 0 && d->area.y >= a.height - bottom)
            inBottom = t;
    }
    XDamageDestroy(x.D, damage);
    if (first < 0)
        Fail("no frame came");
    if (bottom > 0)
        std::printf("%.2f %.2f\n", first, inBottom);
    else
        std::printf("%.2f\n", first);
    return 0;
}

// Takes (reads and deletes) the target property of me; its length and type.
unsigned long TakeTarget(const TX& x, Window me, Atom& type) {
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(x.D, me, x.Target, 0, 0x7FFFFFF, True, AnyPropertyType, &type, &format,
                       &count, &after, &data);
    if (data)
        XFree(data);
    return count;
}

// The CLIPBOARD's text from its owner as UTF8_STRING, large ones by INCR;
// its length, or -1.
long FetchClipboard(const TX& x, Window me) {
    XConvertSelection(x.D, x.Clipboard, x.Utf8, x.Target, me, CurrentTime);
    XFlush(x.D);
    XEvent e;
    long total = -1;
    bool incr = false;
    while (NextEvent(x, e, 10000)) {
        if (!incr && e.type == SelectionNotify) {
            if (e.xselection.property == None)
                return -1;
            Atom type = 0;
            const unsigned long count = TakeTarget(x, me, type);
            if (type == x.Incr) {
                incr = true;
                total = 0;
                continue;
            }
            return static_cast<long>(count);
        }
        if (incr && e.type == PropertyNotify && e.xproperty.atom == x.Target &&
            e.xproperty.state == PropertyNewValue) {
            Atom type = 0;
            const unsigned long count = TakeTarget(x, me, type);
            if (count == 0)
                return total;
            total += static_cast<long>(count);
        }
    }
    return -1;
}

int MeasureCopy(const TX& x, unsigned long pid, char** keys, int count) {
    const Window w = WaitForWindow(x, pid);
    const Window me = XCreateSimpleWindow(x.D, x.Root, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(x.D, me, PropertyChangeMask);
    XFixesSelectSelectionInput(x.D, me, x.Clipboard, XFixesSetSelectionOwnerNotifyMask);
    Activate(x, w);
    Settle(x, 200);
    const auto last = LeadIn(x, keys, count);
    const auto start = TClock::now();
    SendKey(x, last);
    XEvent e;
    double owned = -1;
    while (owned < 0 && NextEvent(x, e, 5000))
        if (e.type == x.FixesEvent + XFixesSelectionNotify)
            owned = MsSince(start);
    if (owned < 0)
        Fail("the clipboard's owner did not change");
    const long length = FetchClipboard(x, me);
    const double fetched = MsSince(start);
    if (length < 0)
        Fail("the clipboard's text could not be fetched");
    std::printf("%.2f %.2f %ld\n", owned, fetched, length);
    return 0;
}

// A program that ends itself at its first frame takes its windows with it
// while their events are still coming in: errors about windows gone are
// expected then, and Xlib's own handler would end this program.
int IgnoreError(Display*, XErrorEvent*) {
    return 0;
}

int MeasureStart(const TX& x, char** argv) {
    XSetErrorHandler(IgnoreError);
    XSelectInput(x.D, x.Root, SubstructureNotifyMask);
    XSync(x.D, False);
    const auto start = TClock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[0], argv);
        _exit(127);
    }
    std::vector<Damage> damages;
    std::optional<Window> window;
    double mapped = -1;
    std::string caption;
    XEvent e;
    while (NextEvent(x, e, 20000)) {
        if (e.type == CreateNotify) {
            // Every new window, until the one of the child maps.
            XSelectInput(x.D, e.xcreatewindow.window, StructureNotifyMask | PropertyChangeMask);
            damages.push_back(XDamageCreate(x.D, e.xcreatewindow.window, XDamageReportNonEmpty));
        } else if (e.type == MapNotify && !window) {
            const auto owner = WindowPid(x, e.xmap.window);
            std::string name = Caption(x, e.xmap.window);
            if (owner && *owner == static_cast<unsigned long>(child) && !name.empty()) {
                window = e.xmap.window;
                mapped = MsSince(start);
                caption = std::move(name);
            }
        } else if (e.type == x.DamageEvent + XDamageNotify && window) {
            const auto* d = reinterpret_cast<XDamageNotifyEvent*>(&e);
            if (d->drawable == *window) {
                const double drawn = MsSince(start);
                // The caption as the frame shows it; the one at the map if
                // the window has gone already.
                const std::string now = Caption(x, *window);
                std::printf("%.2f %.2f \"%s\"\n", mapped, drawn,
                            (now.empty() ? caption : now).c_str());
                kill(child, SIGTERM);
                waitpid(child, nullptr, 0);
                return 0;
            }
        }
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    Fail("the program showed no frame");
}

int WaitUntilDrawn(const TX& x, unsigned long pid) {
    const Window w = WaitForWindow(x, pid);
    const Damage damage = XDamageCreate(x.D, w, XDamageReportNonEmpty);
    Settle(x, 300);
    XDamageDestroy(x.D, damage);
    WaitForWindow(x, pid, true);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: velmo_xmeasure key|copy|start|wait ...\n");
        return 2;
    }
    const TX x = Connect();
    const std::string mode = argv[1];
    if (mode == "start")
        return MeasureStart(x, argv + 2);
    const unsigned long pid = std::strtoul(argv[2], nullptr, 10);
    if (mode == "wait")
        return WaitUntilDrawn(x, pid);
    int count = argc - 3, bottom = 0;
    if (count >= 2 && std::strcmp(argv[argc - 2], "--bottom") == 0) {
        bottom = std::atoi(argv[argc - 1]);
        count -= 2;
    }
    if (count < 1)
        Fail("no keys");
    if (mode == "key")
        return MeasureKey(x, pid, argv + 3, count, bottom);
    if (mode == "copy")
        return MeasureCopy(x, pid, argv + 3, count);
    Fail("unknown mode " + mode);
}
