/*
 * Runs a Qt timer only while the component is enabled, its interval is above zero and it has a
 * handler. The setters end in Update, which stops the timer and starts it anew if all three hold.
 * A timeout goes through Timer, which filters the ticks before it dispatches them.
 */
#include "TTimer.h"

#include "Dispatch.h"
#include "SysUtils.h"
#include "TForm.h"

#include <QTimer>

namespace {

const TForm* owningForm(const TComponent* component)
{
    for (const TComponent* c = component; c; c = c->Owner())
        if (auto* form = dynamic_cast<const TForm*>(c))
            return form;
    return nullptr;
}

} // namespace

TTimer::TTimer(TComponent* owner) : TComponent(owner), timer_(std::make_unique<QTimer>())
{
    // The game's pace is its intervals: a coarse timer may be off by 5 %.
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(1000);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { Timer(); });
}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Update();
}

int32_t TTimer::Interval() const
{
    return timer_->interval();
}

void TTimer::SetInterval(int32_t interval)
{
    if (interval == timer_->interval())
        return;
    timer_->setInterval(interval);
    Update();
}

bool TTimer::Running() const
{
    return timer_->isActive();
}

void TTimer::Update()
{
    // Stopped first, the timer stays idle when a condition below fails.
    timer_->stop();
    if (!enabled_ || timer_->interval() <= 0 || !onTimer_)
        return;
    timer_->start();
    // A refused start leaves Qt's timer "active" with the id 0, which no real timer has.
    if (timer_->timerId() <= 0) {
        // Without this stop, Running would report a timer that never started.
        timer_->stop();
        throw EOutOfResources("Not enough timers available");
    }
}

void TTimer::Timer()
{
    if (!enabled_)
        return;
    // A tick dropped here is lost, while the timer runs on; a timer with no form above it is not
    // held back.
    if (const TForm* form = owningForm(Owner()); form && !form->Activated())
        return;
    DispatchEvent(onTimer_, this);
}

void TTimer::SetOnTimer(TNotifyEvent handler)
{
    onTimer_ = std::move(handler);
    Update();
}
