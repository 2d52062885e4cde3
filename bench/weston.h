// A Wayland compositor for the bench's programs to be played on as Wayland clients.
#pragma once

#include "Desktop.h"
#include "Session.h"

#include <optional>
#include <string>
#include <vector>

// weston on an X server of its own, drawn by its X11 back end into a window there, so that
// the session helper's pointer and keyboard reach it as a seat's and it passes them on to its
// clients as a player's. The X server, weston and the clients get environments made from the
// session helper's allow-list, with the session's own home and runtime folder; the session's
// folder goes with it. Throws std::runtime_error with what weston said if it does not come up.
class Weston {
public:
    Weston();

    /** The X server weston draws on: its screen and the mouse and keyboard that reach it. */
    const xsession::Desktop& screen() const { return screen_; }
    /** The environment of a Qt program that is a client of this weston and of no X server. */
    std::vector<std::string> clientEnvironment() const;
    /** The box around every pixel of the colour in weston's output, if there is any. */
    std::optional<xsession::Rect> areaOf(xsession::Rgb colour) const;
    /** A click at the screen point. weston takes a press where it last saw the pointer, so
        the pointer comes in from outside its window and the click waits until weston has
        drawn the pointer there. */
    void click(int x, int y) const;

private:
    std::string log() const;

    xsession::Session session_;
    xsession::Desktop screen_;
    xsession::Program weston_;
};
