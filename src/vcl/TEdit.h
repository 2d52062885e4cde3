#pragma once

#include "TWinControl.h"

#include <string>

/// A one-line edit box. Taking the focus selects its whole text, so the first key replaces it;
/// a key that is a menu shortcut (Ctrl+X for Exit) goes to the menu, not to the text.
class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* owner);

    std::string Text() const;
    void SetText(const std::string& text);

private:
    // The text as last read, until the box's text changes: the rules read the boxes several
    // times a tick, and each reading of Qt's text is a conversion.
    mutable std::string text_;
    mutable bool textRead_ = false;
};
