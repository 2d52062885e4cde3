#pragma once

/// Makes the layer's own components known to assistive technology (screen readers, switch
/// access, voice control) with the same rules the window keeps for the mouse and the keys:
/// a disabled box takes no text, nothing runs and no focus moves while a modal window is open,
/// offsets from a client are clamped to the text, and a falling picture can be pressed like a
/// click.
/// Called once the application object exists, before any window is shown.
void InstallAccessibility();
