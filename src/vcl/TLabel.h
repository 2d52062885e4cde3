#pragma once

#include "TControl.h"

#include <string>

/// A caption drawn on the form, sized to its text, on the form's colour.
class TLabel : public TControl {
public:
    explicit TLabel(TComponent* owner);

    std::string Caption() const;
    void SetCaption(const std::string& caption);
    /// Keeps the label as large as its caption in its font.
    void SetFont(const TFont& font) override;
    /// The control this label names: assistive technology reads the label as its label.
    void SetFocusControl(TControl* control);

private:
    /// Sizes the label to its caption as the classic desktop measures text: the sum of the
    /// glyphs' whole-pixel advances, by the ascent and the descent each rounded up.
    void AutoSize();
};
