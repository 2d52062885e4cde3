#pragma once

#include "TComponent.h"

/// The one road from the platform to a handler: runs it and hands any error it raises to
/// Application->HandleException, so that no error crosses the platform's event loop.
void DispatchEvent(const TNotifyEvent& handler, TObject* sender);

/// Whether a handler is running now, from the dispatch.
bool HandlerRunning();

/// What a component tells the application when it is gone: no error is held for it any more.
void SenderGone(const TObject* sender);
