#pragma once

#include <string>

class QWidget;

/// Makes the layer's own components known to assistive technology (screen readers, switch
/// access, voice control) with the same rules the window keeps for the mouse and the keys:
/// a disabled box takes no text, nothing runs and no focus moves while a modal window is open,
/// offsets from a client are clamped to the text, and a falling picture can be pressed like a
/// click.
/// Called once the application object exists, before any window is shown.
void InstallAccessibility();

/// Tells assistive technology text that a screen reader speaks at once, whatever has the
/// focus, without anything changing on the screen.
void Announce(QWidget* window, const std::string& text);

/// True while a modal window (the error report) holds the program: no command of a form runs
/// then, whether it comes from the mouse, the keys, the menu or an accessibility client.
bool CommandsBlocked();
