#pragma once

#include "TComponent.h"

#include <cstdint>
#include <memory>

class QTimer;

/// Delivers OnTimer every Interval milliseconds while Enabled. Setting a value it already has
/// changes nothing; a new Interval on a running timer restarts its period from that moment;
/// ticks that fall due while an earlier one waits are merged into it, never made up. A timer
/// owned by a form delivers no tick before that form's activation handler has run.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    /// Raises EOutOfResources "Not enough timers available" when the platform cannot run it.
    void SetEnabled(bool enabled);
    int32_t Interval() const;
    /// Same error as SetEnabled. An interval of 0 or below never ticks.
    void SetInterval(int32_t interval);

    /// True while the platform is counting down to the next tick.
    bool Running() const;

    /// Delivers one tick as the platform does when the interval has elapsed.
    void Timer();
    /// The tick handler; a timer without one does not run.
    void SetOnTimer(TNotifyEvent handler);

    QTimer* Handle() const { return timer_.get(); }

private:
    void Update();

    std::unique_ptr<QTimer> timer_;
    TNotifyEvent onTimer_;
    // Qt's timer cannot be enabled yet idle (interval 0, or no handler), so the flag lives here.
    bool enabled_ = true;
};
