#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Xlib's own types stay out of this header: its macros (None, Bool, KeyPress, ...) clash with
// other libraries' names.
struct _XDisplay;

namespace xsession {

using WindowId = unsigned long;

struct Rgb {
    int red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// A part of the screen as it was when grabbed.
struct Image {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    /** The box around every pixel of the colour, in the image's coordinates, if any. */
    std::optional<Rect> boundsOf(Rgb colour) const;
};

// A client of an X server that looks at the screen and its windows and acts as the user:
// the mouse and the keyboard through the XTEST extension. Requests about windows that have
// gone give empty answers rather than errors, and so does every request once the X server
// itself has gone.
class Desktop {
public:
    /** Connects to the display named (DISPLAY's when empty); throws std::runtime_error if it
        cannot. */
    explicit Desktop(const std::string& display);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    int width() const;
    int height() const;

    /** The screen's pixels in the rectangle (clipped to the screen). */
    Image grab(const Rect& area) const;
    Rgb pixel(int x, int y) const;

    /** The pointer moved to the screen point, and a click of the button there. */
    void click(int x, int y, int button = 1) const;
    void moveMouse(int x, int y) const;
    /** Keys pressed together and released, as "ctrl+x", "alt+F4", "Tab", "a" (X key names;
        modifiers ctrl, alt, shift, super), or a physical key by its key code, as "ctrl+#53",
        whatever the keyboard layout gives for it. Throws std::invalid_argument for a key the
        layout has not. */
    void key(const std::string& combination) const;

    /** Every window in the tree whose WM_CLASS instance name is `instance`, top-levels and
        their frames' children alike. */
    std::vector<WindowId> windowsOfClass(const std::string& instance) const;
    /** The window's title (_NET_WM_NAME, else WM_NAME). */
    std::string title(WindowId window) const;
    /** The window's place on the screen (without a frame) and size; empty if it has gone. */
    Rect geometry(WindowId window) const;
    /** The same with the frame the window manager put around it, if any. */
    Rect frameGeometry(WindowId window) const { return geometry(topLevel(window)); }
    /** Whether the window is mapped and all its ancestors too. */
    bool viewable(WindowId window) const;
    /** The names of the atoms in a property of atoms (_NET_WM_STATE, _NET_WM_ALLOWED_ACTIONS). */
    std::vector<std::string> atoms(WindowId window, const std::string& property) const;
    /** A property of 32-bit values (CARDINAL, WINDOW), such as _NET_WM_ICON or WM_TRANSIENT_FOR. */
    std::vector<unsigned long> values(WindowId window, const std::string& property) const;

    /** Whether a window manager runs (it names its own window on the root). */
    bool windowManagerRunning() const;
    /** The active window: as the window manager says (_NET_ACTIVE_WINDOW) where one runs, else
        the top-level window holding the keyboard focus; 0 for none. */
    WindowId activeWindow() const;
    /** Asks the window manager to activate (and so restore) the window, as a task bar would. */
    void activate(WindowId window) const;
    /** Asks for the top-level window to be moved, its client's corner to the screen point, as
        a user dragging it would; the window manager, where one runs, decides. */
    void move(WindowId window, int x, int y) const;
    /** Resizes the window as another program can (XResizeWindow): with no window manager the
        server does it at once, whatever size the window asks to keep. */
    void resize(WindowId window, int width, int height) const;
    /** Ends the connection of the program that made the window, as xkill does (XKillClient). */
    void killClient(WindowId window) const;
    /** Destroys the window outright, as xdotool windowclose does (XDestroyWindow). */
    void destroyWindow(WindowId window) const;

    /** Waits until the server has handled every request sent so far. */
    void sync() const;

    /** From now on, gathers the start-up notification messages (freedesktop.org's, which a
        program sends to the root window in pieces of _NET_STARTUP_INFO_BEGIN and
        _NET_STARTUP_INFO) that any client sends. */
    void listenForStartupNotices() const;
    /** The whole messages gathered so far, in the order they were sent. */
    std::vector<std::string> startupNotices() const;

private:
    unsigned long atom(const std::string& name) const;
    WindowId topLevel(WindowId window) const;

    _XDisplay* display_;
    mutable std::string startupPiece_;
    mutable std::vector<std::string> startupNotices_;
};

} // namespace xsession
