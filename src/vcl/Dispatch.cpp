#include "Dispatch.h"

#include "SysUtils.h"
#include "TApplication.h"
#include "TControl.h"

class DispatchEdge {
public:
    static void RanThrough(const TObject* sender) { Application->RanThrough(sender); }
    static void Gone(const TObject* sender) { Application->Gone(sender); }
};

namespace {

int running = 0;

// One handler running, and perhaps others it started (a click from a handler, say); when the
// outermost returns, however it ends, the controls it moved take their places.
class Running {
public:
    Running() { ++running; }
    ~Running()
    {
        if (--running == 0)
            TControl::PlaceMoved();
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
};

} // namespace

bool HandlerRunning()
{
    return running > 0;
}

void DispatchEvent(const TNotifyEvent& handler, TObject* sender)
{
    if (!handler)
        return;
    const Running handlerRunning;
    try {
        handler(sender);
        DispatchEdge::RanThrough(sender);
    } catch (const Exception& error) {
        Application->HandleException(sender, error);
    } catch (const std::exception& error) {
        Application->HandleException(sender, Exception(error.what()));
    }
}

void SenderGone(const TObject* sender)
{
    // The application is a component too, and goes last, with its report.
    if (sender != Application)
        DispatchEdge::Gone(sender);
}
