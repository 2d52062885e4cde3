#pragma once

#include <QRect>
#include <QWidget>

#include <optional>
#include <vector>

class TControl;
class TGraphicControl;

/// A form's client area: it draws the controls that have no window of their own, in the order
/// they were made, under its windowed children, and hands each press to the topmost shown
/// control under it that takes presses.
class ClientArea : public QWidget {
public:
    ClientArea();
    ~ClientArea() override;

    /// The drawn controls, the lowest first.
    int Count() const { return static_cast<int>(drawn_.size()); }
    TGraphicControl* At(int index) const { return drawn_[index].control; }
    /// Those assistive technology is shown, in the same order.
    std::vector<TGraphicControl*> Exposed() const;
    /// Where the control is drawn now, which a handler's moves reach once it has returned.
    QRect DrawnRect(const TGraphicControl* control) const;
    /// The topmost shown, enabled control at the point that takes presses, or nullptr.
    TGraphicControl* ControlAt(QPoint point) const;

    // What the controls tell their client area.
    void Add(TGraphicControl* control);
    void Remove(TGraphicControl* control);
    void Repaint(const TGraphicControl* control);
    void Resized(const TGraphicControl* control);
    void Moved(const TGraphicControl* control);
    void ShownOrHidden(const TGraphicControl* control);
    void Renamed(const TGraphicControl* control);
    /// A windowed control on the area is going.
    void Forget(const TControl* windowed);

    /// Told of each control as it leaves its client area, by whoever keeps something of it.
    static void SetWhenRemoved(void (*forget)(const TGraphicControl* control));

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Drawn {
        TGraphicControl* control;
        QRect rect;
    };
    Drawn* find(const TGraphicControl* control);
    const Drawn* find(const TGraphicControl* control) const;
    QRect bounds(const TGraphicControl* control) const;
    /// Whether nothing else shown, drawn or windowed, lies within the rectangle.
    bool alone(const TGraphicControl* control, const QRect& rect) const;
    /// Fills the region of the pixels being painted with the brush without a painter, if it can.
    bool fillInPlace(const QRegion& region, const QBrush& brush) const;
    void tellAssistiveTechnology(const TGraphicControl* control, int event);
    void pointAt(QPoint point);
    /// Shows the cursor of what is under a pointer that stands still while the area changes.
    void pointerStill();

    std::vector<Drawn> drawn_;
    // The control a left press fell on, until its release.
    TGraphicControl* pressed_ = nullptr;
    bool handShown_ = false;
    // Where the pointer was last seen over the area, while it is over it.
    std::optional<QPoint> pointer_;
};
