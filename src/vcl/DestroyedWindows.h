#pragma once

/// Another program can destroy a window of ours outright (xdotool windowclose does, through
/// XDestroyWindow): the window is then closed as its close button would close it, so that the
/// main form's going ends the program instead of leaving it running with no window, and the
/// report's going gives the window back. Called once the application exists.
void CloseWindowsDestroyedByOthers();
