#pragma once

#include <cstdint>

class QWidget;

/// What an X window manager offers for a window besides moving and closing, with a title, its
/// menu and a border. Maximising never.
enum class WindowOffer {
    CloseOnly,         ///< a report
    Minimise,          ///< a form of fixed size
    MinimiseAndResize, ///< a form whose size the desktop has freed
};

/// Tells the X window manager what to offer for the window (its Motif hints); nothing on other
/// platforms.
void OfferToWindowManager(QWidget* window, WindowOffer offer);

/// The X atom of the name, or 0 (None) where the platform is not X.
uint32_t X11Atom(const char* name);
