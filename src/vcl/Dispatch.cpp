#include "Dispatch.h"

#include "ReportOnce.h"

#include <algorithm>
#include <vector>

namespace {

int running = 0;

TErrorHandler& errorHandler()
{
    static TErrorHandler handler;
    return handler;
}

std::vector<void (*)()>& afterHandlers()
{
    static std::vector<void (*)()> work;
    return work;
}

// One handler running, and perhaps others it started (a click from a handler, say); when the
// outermost returns, however it ends, the work it left is done.
class Running {
public:
    Running() { ++running; }
    ~Running()
    {
        if (--running > 0)
            return;
        std::vector<void (*)()> work;
        work.swap(afterHandlers());
        for (void (*w)() : work)
            w();
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
};

void handOn(TObject* sender, const Exception& error)
{
    if (errorHandler())
        errorHandler()(sender, error);
}

} // namespace

void SetErrorHandler(TErrorHandler handler)
{
    errorHandler() = std::move(handler);
}

bool HandlerRunning()
{
    return running > 0;
}

void WhenHandlersReturn(void (*work)())
{
    auto& queued = afterHandlers();
    if (std::find(queued.begin(), queued.end(), work) == queued.end())
        queued.push_back(work);
}

ReportOnce& ToldFaults()
{
    // Never destroyed: a component may go as late as the program's end (a test's form, the
    // application itself), after a static destroyed before it.
    static ReportOnce* const told = new ReportOnce;
    return *told;
}

void DispatchEvent(const TNotifyEvent& handler, TObject* sender)
{
    if (!handler)
        return;
    const Running handlerRunning;
    try {
        handler(sender);
        ToldFaults().RanThrough(sender);
    } catch (const Exception& error) {
        handOn(sender, error);
    } catch (const std::exception& error) {
        handOn(sender, Exception(error.what()));
    }
}

void SenderGone(const TObject* sender)
{
    ToldFaults().Gone(sender);
}
