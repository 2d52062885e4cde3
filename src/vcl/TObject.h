#pragma once

#include <functional>

/// Root of every class of the layer, so that an event can name its sender.
class TObject {
public:
    virtual ~TObject() = default;
};

/// A handler of a plain event; it receives the component that sent it.
using TNotifyEvent = std::function<void(TObject* sender)>;
