/*
 * Remembers the last recorded failure text per sender and compares texts across all senders, so
 * one fault met by several handlers is news once.
 */
#include "ReportOnce.h"

#include <algorithm>

bool ReportOnce::Told(const std::string& message) const
{
    return std::any_of(holds_.begin(), holds_.end(),
                       [&](const auto& hold) { return hold.second == message; });
}

bool ReportOnce::Failed(const TObject* sender, const std::string& message, bool reportOpen)
{
    if (Told(message)) {
        holds_[sender] = message;
        return false;
    }
    // Left unrecorded, so it still counts as new later.
    if (reportOpen)
        return false;
    holds_[sender] = message;
    return true;
}

void ReportOnce::RanThrough(const TObject* sender)
{
    const auto hold = holds_.find(sender);
    if (hold == holds_.end())
        return;
    // Copied because erase_if destroys the string hold points to while still comparing.
    const std::string mended = hold->second;
    std::erase_if(holds_, [&](const auto& other) { return other.second == mended; });
}

void ReportOnce::Gone(const TObject* sender)
{
    holds_.erase(sender);
}
