#include "player.h"

#include <algorithm>

namespace {

// In the client area: the Start button, a point of the field away from the lanes and the
// menu's reach, and the asteroid's lane and the planet's, of which the top 300 rows are looked at.
constexpr int kStartX = 40, kStartY = 21;
constexpr int kFieldX = 180, kFieldY = 231;
constexpr int kLanes[] = {132, 232};
constexpr int kLaneRows = 300;

} // namespace

Player::Player(const xsession::Desktop& screen, int left, int top, Click click)
    : screen_(screen), left_(left), top_(top), click_(std::move(click))
{
}

void Player::start() const
{
    click_(left_ + kStartX, top_ + kStartY);
}

// The lanes as they stand, one after the other.
std::vector<xsession::Rgb> Player::lanes() const
{
    const xsession::Image image = screen_.grab({left_, top_, kClientWidth, kClientHeight});
    std::vector<xsession::Rgb> out;
    if (image.width < kClientWidth || image.height < kClientHeight)
        return out;
    for (int laneX : kLanes)
        for (int y = 0; y < kLaneRows; ++y)
            out.push_back(image.at(laneX, y));
    return out;
}

void Player::play()
{
    const std::vector<xsession::Rgb> now = lanes();
    const auto object =
        std::find_if(now.begin(), now.end(), [](const xsession::Rgb& p) { return p != kFieldColour; });
    if (object != now.end() && now == last_) {
        screen_.key("F2");
        start();
        ++newGames_;
        last_.clear();
        return;
    }
    last_ = now;
    if (object == now.end()) {
        click_(left_ + kFieldX, top_ + kFieldY);
        return;
    }
    // Some way into the object, which may have come only partly into view.
    const int i = int(object - now.begin());
    click_(left_ + kLanes[i / kLaneRows], top_ + i % kLaneRows + 20);
}
