/*
 * Stores a control's position and decides when a change reaches the screen. The setters update the
 * fields at once, then Place either calls Moved directly or, while a handler runs, queues the
 * control in a list shared by all controls, which PlaceMoved later empties.
 */
#include "TControl.h"

#include "Dispatch.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int32_t kQtCoordinateLimit = 1'000'000;

// Controls moved by the running handler, in the order they were first moved.
std::vector<TControl*>& waitingToMove()
{
    static std::vector<TControl*> controls;
    return controls;
}

} // namespace

TControl::TControl(TComponent* owner, int32_t left, int32_t top) : TComponent(owner), left_(left), top_(top)
{
}

TControl::~TControl()
{
    // A control deleted while queued must leave the list, or PlaceMoved would call through a
    // dangling pointer.
    if (waitingToMove_)
        std::erase(waitingToMove(), this);
}

int TControl::ToQtCoordinate(int32_t coordinate)
{
    return std::clamp(coordinate, -kQtCoordinateLimit, kQtCoordinateLimit);
}

int TControl::ToQtLength(int32_t length)
{
    return std::clamp(length, 0, kQtCoordinateLimit);
}

void TControl::SetLeft(int32_t left)
{
    if (left == left_)
        return;
    left_ = left;
    Place();
}

void TControl::SetTop(int32_t top)
{
    if (top == top_)
        return;
    top_ = top;
    Place();
}

void TControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height)
{
    left_ = left;
    top_ = top;
    // The size takes effect at once even inside a handler, while the move may wait.
    Resize(width, height);
    Place();
}

void TControl::Place()
{
    if (!HandlerRunning()) {
        Moved();
        return;
    }
    // An empty list means no flush has been requested yet, so one request serves every control
    // queued after it.
    if (waitingToMove().empty())
        WhenHandlersReturn(&TControl::PlaceMoved);
    if (!waitingToMove_)
        waitingToMove().push_back(this);
    waitingToMove_ = true;
}

void TControl::PlaceMoved()
{
    // Taken out first: a move may send events, but no handler runs from them.
    std::vector<TControl*> moved;
    moved.swap(waitingToMove());
    for (TControl* control : moved) {
        control->waitingToMove_ = false;
        control->Moved();
    }
}

void TControl::Click()
{
    DispatchEvent(onClick_, this);
}
