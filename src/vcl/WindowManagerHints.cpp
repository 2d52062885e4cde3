/*
 * Tells an X11 window manager which functions and decorations a window should have, by writing a
 * property on the window. Both public functions first ask Qt for its X11 connection; on another
 * platform there is none, so one returns no atom and the other does nothing.
 */
#include "WindowManagerHints.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_connection_t* x11Connection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // The 0 has the server create the name if it is new. Waiting for the reply costs a round trip
    // on each call, and the reply is the caller's to free.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

uint32_t X11Atom(const char* name)
{
    xcb_connection_t* connection = x11Connection();
    return connection ? atom(connection, name) : uint32_t(XCB_ATOM_NONE);
}

void OfferToWindowManager(QWidget* window, WindowOffer offer)
{
    xcb_connection_t* connection = x11Connection();
    // The property needs a native window to go on, so an offer made before the window has one is
    // dropped.
    if (!connection || !window->windowHandle() || !window->windowHandle()->handle())
        return;
    // The window manager's hints as Motif defined them: what they give, which functions,
    // which decorations.
    constexpr uint32_t functionsGiven = 1, decorationsGiven = 2;
    constexpr uint32_t resize = 2, move = 4, minimise = 8, close = 32;
    constexpr uint32_t border = 2, resizeHandles = 4, title = 8, menu = 16, minimiseButton = 32;
    const bool resizable = offer == WindowOffer::MinimiseAndResize;
    const bool minimisable = offer != WindowOffer::CloseOnly;
    // CloseOnly gives functions 4 + 32 = 36 and decorations 2 + 8 + 16 = 26; MinimiseAndResize
    // gives 46 and 62.
    const uint32_t hints[5] = {
        functionsGiven | decorationsGiven,
        move | close | (minimisable ? minimise : 0) | (resizable ? resize : 0),
        border | title | menu | (minimisable ? minimiseButton : 0) | (resizable ? resizeHandles : 0), 0, 0};
    const xcb_atom_t motif = atom(connection, "_MOTIF_WM_HINTS");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), motif,
                        motif, 32, 5, hints);
    // xcb buffers requests, so without the flush the change could wait unsent.
    xcb_flush(connection);
}
