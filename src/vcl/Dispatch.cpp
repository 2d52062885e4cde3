#include "Dispatch.h"

#include "SysUtils.h"
#include "TApplication.h"

class DispatchEdge {
public:
    static void RanThrough(const TObject* sender) { Application->RanThrough(sender); }
    static void Gone(const TObject* sender) { Application->Gone(sender); }
};

void DispatchEvent(const TNotifyEvent& handler, TObject* sender)
{
    if (!handler)
        return;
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
