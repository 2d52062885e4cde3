#pragma once

#include "TGraphicControl.h"

/// A lowered box: top and left edges in the 3-D shadow colour, bottom and right edges in the
/// 3-D highlight colour, the bottom-left corner pixel in shadow. One pixel thick it is a line.
class TBevel : public TGraphicControl {
public:
    explicit TBevel(TComponent* owner);

    void Paint(QPainter& painter, const QWidget& client) const override;
    bool Decorative() const override { return true; }
};
