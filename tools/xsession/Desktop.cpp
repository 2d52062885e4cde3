/*
 * Drives an X display over one Xlib connection: it reads pixels, windows and properties, and plays
 * mouse and keyboard input through XTEST. The Desktop constructor replaces Xlib's fatal error
 * handlers, so a failed request comes back as a null or zero result that the queries turn into
 * empty answers. Property reads share one holder that frees Xlib's buffer, and activation and
 * active-window lookup first check whether a window manager runs. Methods that change something
 * end in XSync, so the server has handled the request when they return.
 */
#include "Desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <stdexcept>

namespace xsession {

namespace {

// Xlib's default handler ends the process on a failed request, such as one naming a window that
// has just closed. With this one the call returns its failure value, which callers must check.
int ignoreErrors(::Display*, XErrorEvent*)
{
    return 0;
}

// The X server has gone: the connection is marked dead and every later request answers empty,
// instead of Xlib's default of ending the process.
int ignoreLostServer(::Display*)
{
    return 0;
}
void keepRunning(::Display*, void*) {}

// The property's data, freed with XFree; empty if the window or the property is not there.
struct Property {
    Property(::Display* display, ::Window window, Atom name, Atom type)
    {
        Atom actualType;
        unsigned long after;
        // The length limit counts 32-bit units, so 1 << 22 allows 4194304 * 4 bytes, or 16 MiB.
        if (XGetWindowProperty(display, window, name, 0, 1 << 22, False, type, &actualType, &format, &count,
                               &after, &data) != Success) {
            data = nullptr;
            count = 0;
        }
    }
    ~Property()
    {
        if (data)
            XFree(data);
    }
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    // Format 32 arrives as longs, whatever the platform's width.
    const unsigned long* longs() const
    {
        return format == 32 ? reinterpret_cast<unsigned long*>(data) : nullptr;
    }

    unsigned char* data = nullptr;
    unsigned long count = 0;
    int format = 0;
};

// How far to shift a pixel right, and how to scale it, to read one channel of a mask as 0..255.
int channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    // Shifted down to its lowest set bit, the mask is also the channel's largest value. Red mask
    // 0xf800 gives shift 11 and mask 31, so a raw 16 becomes 16 * 255 / 31 = 131. A zero mask
    // would loop here for ever.
    int shift = 0;
    while (!(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return int(((pixel >> shift) & mask) * 255 / mask);
}

} // namespace

Desktop::Desktop(const std::string& display)
    : display_(XOpenDisplay(display.empty() ? nullptr : display.c_str()))
{
    if (!display_)
        throw std::runtime_error("cannot connect to the X server " +
                                 (display.empty() ? "named by DISPLAY" : display));
    // These two handlers are global to the process, while the exit handler set after them belongs
    // to this display alone.
    XSetErrorHandler(ignoreErrors);
    XSetIOErrorHandler(ignoreLostServer);
    XSetIOErrorExitHandler(display_, keepRunning, nullptr);
    int event, error, major, minor;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
        // The destructor does not run when a constructor throws, so the connection is closed here.
        XCloseDisplay(display_);
        throw std::runtime_error("the X server " + display + " has no XTEST extension");
    }
}

Desktop::~Desktop()
{
    XCloseDisplay(display_);
}

int Desktop::width() const
{
    return DisplayWidth(display_, DefaultScreen(display_));
}

int Desktop::height() const
{
    return DisplayHeight(display_, DefaultScreen(display_));
}

// Tracks inclusive corners, starting from values that the first match replaces. Matches at (3, 2)
// and (5, 2) give a box 3 wide and 1 high at (3, 2). If nothing matches, right stays -1.
std::optional<Rect> Image::boundsOf(Rgb colour) const
{
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (at(x, y) == colour) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
    if (right < 0)
        return std::nullopt;
    return Rect{left, top, right - left + 1, bottom - top + 1};
}

Image Desktop::grab(const Rect& area) const
{
    // The server rejects a root grab that reaches off the screen. An area at x -10 with width 30
    // becomes columns 0 to 19, so the image's column 0 is then screen column 0, not -10.
    const int x0 = std::max(area.x, 0), y0 = std::max(area.y, 0);
    const int x1 = std::min(area.x + area.width, width()), y1 = std::min(area.y + area.height, height());
    Image out;
    if (x1 <= x0 || y1 <= y0)
        return out;
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), x0, y0, unsigned(x1 - x0),
                              unsigned(y1 - y0), AllPlanes, ZPixmap);
    if (!image)
        return out;
    out.width = x1 - x0;
    out.height = y1 - y0;
    out.pixels.reserve(size_t(out.width) * size_t(out.height));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            out.pixels.push_back(
                {channel(p, image->red_mask), channel(p, image->green_mask), channel(p, image->blue_mask)});
        }
    XDestroyImage(image);
    return out;
}

Rgb Desktop::pixel(int x, int y) const
{
    const Image image = grab({x, y, 1, 1});
    // Real channels run from 0 to 255, so -1 marks a point off the screen or a failed grab.
    return image.pixels.empty() ? Rgb{-1, -1, -1} : image.pixels[0];
}

void Desktop::moveMouse(int x, int y) const
{
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XSync(display_, False);
}

void Desktop::click(int x, int y, int button) const
{
    // The motion goes first because the server delivers button events wherever the pointer is by
    // then.
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XTestFakeButtonEvent(display_, unsigned(button), True, CurrentTime);
    XTestFakeButtonEvent(display_, unsigned(button), False, CurrentTime);
    XSync(display_, False);
}

// Resolves every name to a key code before sending anything, so an unknown key throws with none
// left held down. "ctrl+#53" presses Control_L, then key code 53, and releases them in reverse,
// which keeps the modifier down for the other key's whole stroke.
void Desktop::key(const std::string& combination) const
{
    std::vector<KeyCode> codes;
    size_t from = 0;
    for (;;) {
        const size_t plus = combination.find('+', from);
        std::string name =
            combination.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
        if (name == "ctrl")
            name = "Control_L";
        else if (name == "alt")
            name = "Alt_L";
        else if (name == "shift")
            name = "Shift_L";
        else if (name == "super")
            name = "Super_L";
        KeyCode code = 0;
        if (name.size() > 1 && name[0] == '#') {
            code = KeyCode(std::stoi(name.substr(1)));
        } else {
            const KeySym sym = XStringToKeysym(name.c_str());
            code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
        }
        if (code == 0)
            throw std::invalid_argument("no key " + name + " in " + combination);
        codes.push_back(code);
        if (plus == std::string::npos)
            break;
        from = plus + 1;
    }
    for (KeyCode code : codes)
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        XTestFakeKeyEvent(display_, *code, False, CurrentTime);
    XSync(display_, False);
}

// Walks the tree from the root with an explicit stack. A window that closes during the walk fails
// its queries and is passed over.
std::vector<WindowId> Desktop::windowsOfClass(const std::string& instance) const
{
    std::vector<WindowId> found;
    std::vector<::Window> pending{DefaultRootWindow(display_)};
    while (!pending.empty()) {
        const ::Window window = pending.back();
        pending.pop_back();
        XClassHint hint{nullptr, nullptr};
        if (XGetClassHint(display_, window, &hint)) {
            if (hint.res_name && instance == hint.res_name)
                found.push_back(window);
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        ::Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display_, window, &root, &parent, &children, &count)) {
            pending.insert(pending.end(), children, children + count);
            if (children)
                XFree(children);
        }
    }
    return found;
}

std::string Desktop::title(WindowId window) const
{
    const Property name(display_, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
    if (name.data && name.format == 8)
        return std::string(reinterpret_cast<char*>(name.data), name.count);
    const Property plain(display_, window, XA_WM_NAME, AnyPropertyType);
    if (plain.data && plain.format == 8)
        return std::string(reinterpret_cast<char*>(plain.data), plain.count);
    return {};
}

Rect Desktop::geometry(WindowId window) const
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(display_, window, &a))
        return {};
    // The attributes give a position relative to the parent, which may be a frame, so the window's
    // own origin is translated to root coordinates.
    int x = 0, y = 0;
    ::Window child;
    if (!XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child))
        return {};
    return {x, y, a.width, a.height};
}

bool Desktop::viewable(WindowId window) const
{
    XWindowAttributes a;
    return XGetWindowAttributes(display_, window, &a) && a.map_state == IsViewable;
}

std::vector<std::string> Desktop::atoms(WindowId window, const std::string& property) const
{
    std::vector<std::string> names;
    const Property p(display_, window, atom(property), XA_ATOM);
    for (unsigned long i = 0; p.longs() && i < p.count; ++i)
        if (char* name = XGetAtomName(display_, p.longs()[i])) {
            names.emplace_back(name);
            XFree(name);
        }
    return names;
}

std::vector<unsigned long> Desktop::values(WindowId window, const std::string& property) const
{
    const Property p(display_, window, atom(property), AnyPropertyType);
    if (!p.longs())
        return {};
    // Copied into the vector before p frees Xlib's buffer.
    return {p.longs(), p.longs() + p.count};
}

bool Desktop::windowManagerRunning() const
{
    // A stale property of a window manager that has gone does not count: its window names
    // itself too.
    const auto own = values(DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK");
    // If the root names window 0x200001, that window must hold the same value. Once it has gone,
    // the second read is empty and differs.
    return own.size() == 1 && values(own[0], "_NET_SUPPORTING_WM_CHECK") == own;
}

WindowId Desktop::activeWindow() const
{
    if (windowManagerRunning()) {
        const auto active = values(DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW");
        return active.empty() ? 0 : active[0];
    }
    ::Window focus = 0;
    int revert;
    XGetInputFocus(display_, &focus, &revert);
    if (focus == None || focus == PointerRoot)
        return 0;
    return topLevel(focus);
}

void Desktop::activate(WindowId window) const
{
    if (!windowManagerRunning()) {
        // Mapping comes before focus because the server refuses to focus a window that is not
        // viewable.
        XMapRaised(display_, window);
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        XSync(display_, False);
        return;
    }
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2; // from a pager or task bar: the user's own request
    e.xclient.data.l[1] = CurrentTime;
    // The substructure masks bring the event to the window manager, which holds the redirect on
    // the root; the window field says which window is meant.
    XSendEvent(display_, DefaultRootWindow(display_), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(display_, False);
}

void Desktop::move(WindowId window, int x, int y) const
{
    // A top-level's configure request goes to the window manager, which applies it in its own
    // way; without one the server moves the window itself.
    XMoveWindow(display_, window, x, y);
    XSync(display_, False);
}

void Desktop::resize(WindowId window, int width, int height) const
{
    XResizeWindow(display_, window, unsigned(width), unsigned(height));
    XSync(display_, False);
}

void Desktop::killClient(WindowId window) const
{
    XKillClient(display_, window);
    XSync(display_, False);
}

void Desktop::destroyWindow(WindowId window) const
{
    XDestroyWindow(display_, window);
    XSync(display_, False);
}

void Desktop::sync() const
{
    XSync(display_, False);
}

void Desktop::listenForStartupNotices() const
{
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, DefaultRootWindow(display_), &attributes);
    // XSelectInput replaces this client's whole mask on the window, so the new bit is added to the
    // current ones. Notices are sent to the root under the property change mask.
    XSelectInput(display_, DefaultRootWindow(display_), attributes.your_event_mask | PropertyChangeMask);
    XSync(display_, False);
}

// Drains the event queue, dropping other events, and keeps an unfinished message in startupPiece_
// for the next call. A 25-byte text comes as a full piece of 20, then 5 bytes and a NUL, whose
// length below 20 completes it. Earlier messages are returned again each time.
std::vector<std::string> Desktop::startupNotices() const
{
    const unsigned long begin = atom("_NET_STARTUP_INFO_BEGIN"), more = atom("_NET_STARTUP_INFO");
    XSync(display_, False);
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type != ClientMessage || event.xclient.format != 8 ||
            (event.xclient.message_type != begin && event.xclient.message_type != more))
            continue;
        if (event.xclient.message_type == begin)
            startupPiece_.clear();
        // A message ends at its first NUL, in whichever piece that falls.
        const char* data = event.xclient.data.b;
        const size_t length = std::find(data, data + 20, '\0') - data;
        startupPiece_.append(data, length);
        if (length < 20) {
            startupNotices_.push_back(startupPiece_);
            startupPiece_.clear();
        }
    }
    return startupNotices_;
}

unsigned long Desktop::atom(const std::string& name) const
{
    return XInternAtom(display_, name.c_str(), False);
}

// Climbs until the parent is the root, so a window inside a window manager's frame gives the
// frame. The root itself has no parent and is returned as is; a window that vanishes meanwhile
// gives 0.
WindowId Desktop::topLevel(WindowId window) const
{
    const ::Window rootWindow = DefaultRootWindow(display_);
    for (;;) {
        ::Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, window, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == rootWindow || parent == None)
            return window;
        window = parent;
    }
}

} // namespace xsession
