#pragma once

#include "TGraphicControl.h"

#include <string>

class QFont;
class QRect;
class QString;
class TWinControl;

/// A caption drawn on the form, sized to its text, on the form's colour.
class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* owner);

    std::string Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    /// Keeps the label as large as its caption in its font.
    void SetFont(const TFont& font) override;
    /// The control this label names: assistive technology reads the label as its label.
    void SetFocusControl(TWinControl* control) { focusControl_ = control; }
    TWinControl* FocusControl() const { return focusControl_; }
    /// The font the caption is drawn in: the label's own, the rest from its form's.
    QFont DrawnFont() const;

    /// The size the caption takes, measured when first asked unless it was given or measured
    /// before: a label that is given its bounds and font as soon as it is made never loads
    /// the form's font to measure an empty caption.
    int32_t Width() const override;
    int32_t Height() const override;

    void Forget(const TControl* control) override;
    void Paint(QPainter& painter, const QWidget& client) const override;
    /// It fills its box in the form's colour, over whatever lies beneath.
    bool Opaque() const override { return true; }

protected:
    void Resize(int32_t width, int32_t height) override;

private:
    void Fit() const;
    void drawOnBaseline(QPainter& painter, const QWidget& client, const QRect& box, int flags,
                        const QFont& font, const QString& text) const;
    /// Sizes the label to its caption as the classic desktop measures text: the sum of the
    /// glyphs' whole-pixel advances, by the ascent and the descent each rounded up.
    void AutoSize();

    std::string caption_;
    TWinControl* focusControl_ = nullptr;
    bool sized_ = false;
};
