#pragma once

#include <cstdint>

class QWidget;

/// The functions and decorations an X window manager offers for the window: moving,
/// minimising and closing, a title with its menu and a border; resizing and resize handles
/// only while the size is free. Maximising never. Nothing on other platforms.
void OfferResizing(QWidget* window, bool resizable);

/// The X atom of the name, or 0 (None) where the platform is not X.
uint32_t X11Atom(const char* name);
