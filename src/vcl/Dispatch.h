#pragma once

#include "SysUtils.h"
#include "TObject.h"

class ReportOnce;

/// The one road from the platform to a handler: runs it and hands any error it raises to the
/// error handler, so that no error crosses the platform's event loop.
void DispatchEvent(const TNotifyEvent& handler, TObject* sender);

/// Where the errors that escape handlers go: the application sets it when it is made.
using TErrorHandler = std::function<void(TObject* sender, const Exception& error)>;
void SetErrorHandler(TErrorHandler handler);

/// Whether a handler is running now, from the dispatch.
bool HandlerRunning();

/// Has work done once the outermost running handler has returned, however it ended; the same
/// work asked for twice is done once.
void WhenHandlersReturn(void (*work)());

/// The faults the player is being told of: a handler that runs through may fail with its
/// fault again and be told of it.
ReportOnce& ToldFaults();

/// What a component tells the dispatch when it is gone: no fault is held for it any more.
void SenderGone(const TObject* sender);
