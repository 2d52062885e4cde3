#pragma once

#include <map>
#include <string>

class TObject;

/// Which failures the player is told of. A lasting fault fails at every event that meets it,
/// often in more than one handler (two timers reading one field, a tick and a click): its
/// message is told once, whichever handler meets it, until a handler that failed with it runs
/// through. A new text is a new fault. One report is open at a time, and what fails while it
/// is open is told at its next failure after OK, unless it is the fault being told.
class ReportOnce {
public:
    /// A handler of sender failed with message; true if the player is to be told of it now.
    bool Failed(const TObject* sender, const std::string& message, bool reportOpen);
    /// A handler of sender ran to its end: what it failed with may be told again.
    void RanThrough(const TObject* sender);
    /// sender is gone: it holds no fault any more, the others keep theirs.
    void Gone(const TObject* sender);

private:
    bool Told(const std::string& message) const;

    // Per sender, the fault it last failed with, for as long as that fault is told.
    std::map<const TObject*, std::string> holds_;
};
