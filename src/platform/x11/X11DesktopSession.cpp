#include "platform/DesktopSession.h"
#include "platform/KeyboardAccess.h"
#include "platform/SyntheticKeys.h"
#include "platform/x11/KeyClassification.h"
#include "platform/x11/KeymapLookup.h"
#include "platform/x11/SelectionRequestFilter.h"
#include "platform/x11/XDisplay.h"

#include <QByteArray>
#include <QDebug>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {
struct XFreeDeleter {
    void operator()(void* data) const
    {
        if (data) XFree(data);
    }
};

// One window property of a fixed type, or nothing.
QByteArray windowProperty(Display* display, Window window, Atom property, Atom type, int format, long maxLongs = 1024)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, maxLongs, False, type, &actualType, &actualFormat, &count,
                           &remaining, &data) != Success)
        return {};
    std::unique_ptr<unsigned char, XFreeDeleter> owned(data);
    if (!data || actualType != type || actualFormat != format) return {};
    // Xlib hands 32-bit items back as longs.
    const qsizetype itemSize = format == 32 ? qsizetype(sizeof(long)) : format / 8;
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(count) * itemSize);
}

std::optional<unsigned long> cardinal(Display* display, Window window, const char* name, Atom type)
{
    const QByteArray value = windowProperty(display, window, XInternAtom(display, name, False), type, 32);
    if (value.size() < qsizetype(sizeof(long))) return std::nullopt;
    return *reinterpret_cast<const unsigned long*>(value.constData());
}

// A text property of type UTF8_STRING up to its first NUL, read no further
// than an application ID can be long (256 bytes); empty when absent.
QString utf8Property(Display* display, Window window, const char* name)
{
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    QByteArray value = windowProperty(display, window, XInternAtom(display, name, False), utf8, 8, 64);
    if (const qsizetype end = value.indexOf('\0'); end >= 0) value.truncate(end);
    return QString::fromUtf8(value);
}

// WM_CLIENT_MACHINE, a host name (type STRING, Latin-1), read no further
// than a host name can be long; empty when absent.
QString clientMachine(Display* display, Window window)
{
    QByteArray value = windowProperty(display, window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, 64);
    if (const qsizetype end = value.indexOf('\0'); end >= 0) value.truncate(end);
    return QString::fromLatin1(value);
}

// XErrors from windows that vanish between two requests are expected: ignore them.
int ignoreError(Display*, XErrorEvent*) { return 0; }

bool hasProperty(Display* display, Window window, Atom property)
{
    int count = 0;
    std::unique_ptr<Atom, XFreeDeleter> properties(XListProperties(display, window, &count));
    for (int i = 0; i < count; ++i) {
        if (properties.get()[i] == property) return true;
    }
    return false;
}

// The top-level client window holding the input focus (the first ancestor of
// the focus with WM_STATE, else the child of the root it lies in), for window
// managers that set no _NET_ACTIVE_WINDOW; nothing when no window has the focus.
std::optional<Window> focusedClient(Display* display)
{
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(display, &focus, &revertTo);
    const Window root = DefaultRootWindow(display);
    if (focus == None || focus == PointerRoot || focus == root) return std::nullopt;
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    for (Window window = focus;;) {
        if (hasProperty(display, window, wmState)) return window;
        Window rootOfTree = None, parent = None;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &rootOfTree, &parent, &children, &count)) return std::nullopt;
        if (children) XFree(children);
        if (parent == root) return window;
        if (parent == None) return std::nullopt;
        window = parent;
    }
}

// The process of the local client that created the window, from the X
// Resource extension; 0 when the server cannot tell (a remote client).
qint64 clientProcess(Display* display, Window window)
{
    XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    if (XResQueryClientIds(display, 1, &spec, &count, &values) != Success) return 0;
    qint64 pid = 0;
    for (long i = 0; i < count; ++i) {
        if (XResGetClientIdType(&values[i]) != XRES_CLIENT_ID_PID) continue;
        const pid_t found = XResGetClientPid(&values[i]);
        if (found > 0) pid = found;
    }
    XResClientIdsDestroy(count, values);
    return pid;
}

class X11DesktopSession : public DesktopSession {
public:
    bool canPostKeys() override { return KeyboardAccess::granted() && display(); }

    std::optional<WindowInfo> activeWindow() override
    {
        Display* d = display();
        if (!d) return std::nullopt;
        auto previous = XSetErrorHandler(ignoreError);
        std::optional<WindowInfo> result;
        std::optional<unsigned long> active = cardinal(d, DefaultRootWindow(d), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        if (!active) active = focusedClient(d);
        if (active && *active != None) {
            WindowInfo info;
            info.id = *active;
            info.pid = qint64(cardinal(d, *active, "_NET_WM_PID", XA_CARDINAL).value_or(0));
            XClassHint hint{};
            if (XGetClassHint(d, *active, &hint)) {
                info.instance = QString::fromLocal8Bit(hint.res_name);
                info.windowClass = QString::fromLocal8Bit(hint.res_class);
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
            info.clientMachine = clientMachine(d, *active);
            for (const char* name : {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"}) {
                const QString stated = utf8Property(d, *active, name);
                if (!stated.isEmpty()) info.statedIds << stated;
            }
            result = info;
        }
        XSync(d, False);
        XSetErrorHandler(previous);
        return result;
    }

    bool modifiersHeld() override
    {
        Display* d = display();
        if (!d) return false;
        char keymap[32] = {};
        XQueryKeymap(d, keymap);
        for (int code = 8; code < 256; ++code) {
            if (!(keymap[code / 8] & (1 << (code % 8)))) continue;
            if (isModifierKeysym(XkbKeycodeToKeysym(d, KeyCode(code), 0, 0))) return true;
        }
        return false;
    }

    bool post(const Chord& chord) override
    {
        Display* d = display();
        if (!d || !KeyboardAccess::granted()) return false;
        const KeymapTable table = currentKeymap(d);
        const int key = keycodeFor(table, chord.key);
        const int ctrl = keycodeForKeysym(table, XK_Control_L, 37);
        const int shift = keycodeForKeysym(table, XK_Shift_L, 50);
        // Our own keys are not the user's: the dictation key's watcher drops them.
        QList<int> posted{key};
        if (chord.ctrl) posted.append(ctrl);
        if (chord.shift) posted.append(shift);
        SyntheticKeys::announce(posted);
        if (chord.ctrl) XTestFakeKeyEvent(d, unsigned(ctrl), True, CurrentTime);
        if (chord.shift) XTestFakeKeyEvent(d, unsigned(shift), True, CurrentTime);
        XTestFakeKeyEvent(d, unsigned(key), True, CurrentTime);
        XTestFakeKeyEvent(d, unsigned(key), False, CurrentTime);
        if (chord.shift) XTestFakeKeyEvent(d, unsigned(shift), False, CurrentTime);
        if (chord.ctrl) XTestFakeKeyEvent(d, unsigned(ctrl), False, CurrentTime);
        XSync(d, False);
        return true;
    }

    void observeSelectionRequests(std::function<void(const ClipboardRequest&)> observer) override
    {
        m_requests.setObserver(std::move(observer));
    }

    bool sameProgram(quint64 window, quint64 other) override
    {
        if (m_requests.sameClient(window, other)) return true;
        Display* d = display();
        if (!d || !window || !other || !tellsClientProcesses(d)) return false;
        auto previous = XSetErrorHandler(ignoreError);
        const qint64 process = clientProcess(d, Window(window));
        const bool same = process != 0 && process == clientProcess(d, Window(other));
        XSync(d, False);
        XSetErrorHandler(previous);
        return same;
    }

    std::optional<quint64> selectionOwner(Selection selection) override
    {
        Display* d = display();
        if (!d) return std::nullopt;
        const Atom atom = selection == Selection::primary ? XA_PRIMARY : XInternAtom(d, "CLIPBOARD", False);
        const Window owner = XGetSelectionOwner(d, atom);
        return owner == None ? std::nullopt : std::optional<quint64>(owner);
    }

private:
    Display* display()
    {
        if (!m_display && !m_triedOpen) {
            m_triedOpen = true;
            m_display = openDisplay();
            if (!m_display) qWarning("Tovrin: cannot open the X display");
        }
        return m_display.get();
    }

    // Whether the server's X Resource extension names a client's process (1.2 or newer).
    bool tellsClientProcesses(Display* d)
    {
        if (!m_resourceExtension) {
            int event = 0, error = 0, major = 0, minor = 0;
            m_resourceExtension = XResQueryExtension(d, &event, &error) && XResQueryVersion(d, &major, &minor) &&
                                  (major > 1 || (major == 1 && minor >= 2));
        }
        return *m_resourceExtension;
    }

    static int keycodeFor(const KeymapTable& table, SyntheticKey key)
    {
        switch (key) {
        case SyntheticKey::v: return keycodeForKeysym(table, XK_v, 55);
        case SyntheticKey::c: return keycodeForKeysym(table, XK_c, 54);
        case SyntheticKey::enter: return keycodeForKeysym(table, XK_Return, 36);
        case SyntheticKey::insert: return keycodeForKeysym(table, XK_Insert, 118);
        }
        return 0;
    }

    static KeymapTable currentKeymap(Display* d)
    {
        KeymapTable table;
        XkbDescPtr xkb = XkbGetMap(d, XkbKeySymsMask | XkbKeyTypesMask, XkbUseCoreKbd);
        if (!xkb) return table;
        for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
            const int groups = XkbKeyNumGroups(xkb, code);
            std::vector<unsigned long> symbols;
            for (int group = 0; group < groups; ++group) symbols.push_back(XkbKeySymEntry(xkb, code, 0, group));
            if (!symbols.empty()) table.keys.emplace(code, std::move(symbols));
        }
        XkbFreeKeyboard(xkb, 0, True);
        XkbStateRec state{};
        if (XkbGetState(d, XkbUseCoreKbd, &state) == Success) table.activeGroup = state.group;
        return table;
    }

    XDisplayPtr m_display;
    bool m_triedOpen = false;
    std::optional<bool> m_resourceExtension;
    SelectionRequestFilter m_requests;
};
}  // namespace

DesktopSession* createX11DesktopSession() { return new X11DesktopSession; }
