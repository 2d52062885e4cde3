#pragma once

#include <functional>
#include <memory>

class QMainWindow;

/// What a form's window tells its form: it became the active window, its state changed
/// (maximised, full screen, restored), its size changed, and, once, that a window manager has
/// framed it (by its first activation).
struct FormWindowEvents {
    std::function<void()> activated, stateChanged, resized, framed;
};

/// The platform's window of a form: a main window that tells the form of the events above,
/// leaves nothing focused when it becomes active again, reads a removed X state property as
/// the empty state, and reads a chord that no control took, under a layout without Latin
/// letters, at its place on a US keyboard.
std::unique_ptr<QMainWindow> MakeFormWindow(FormWindowEvents events);
