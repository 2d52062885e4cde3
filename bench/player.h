// The bench's player, who plays a window on the screen as a person would.
#pragma once

#include "Desktop.h"

#include <functional>
#include <vector>

// The play field's colour, in the game and in every program it is measured against.
inline constexpr xsession::Rgb kFieldColour{52, 126, 188};
// The client area below the menu bar, the same size in every one of them.
inline constexpr int kClientWidth = 285, kClientHeight = 425;

// Start, then once a second a click on an object in view, found by its colour in its lane, or
// on the play field where there is none (always, in the bare window). Objects in view that
// stood still for a whole second mean the game is over: New (F2) and Start again.
class Player {
public:
    using Click = std::function<void(int x, int y)>;
    /** The screen the window is on, the top left of its client area there, and how a click
        is made on that screen. */
    Player(const xsession::Desktop& screen, int left, int top, Click click);

    void start() const;
    /** One second's play. */
    void play();
    /** The games ended and begun anew so far. */
    int newGames() const { return newGames_; }

private:
    std::vector<xsession::Rgb> lanes() const;

    const xsession::Desktop& screen_;
    int left_, top_;
    Click click_;
    std::vector<xsession::Rgb> last_;
    int newGames_ = 0;
};
