#pragma once

#include <QWidget>

/// A title bar of the layer's own, in the classic colours, across the top of a window whose
/// title bar the program draws itself (on a Wayland compositor that leaves it to the client, as
/// GNOME's does): the window's title and a close button, and nothing else; dragging it moves
/// the window. The window gives it room with its contents margins.
class TitleBar : public QWidget {
public:
    /// The room a window gives its title bar: the height above its contents, and the border
    /// on every side.
    static constexpr int kHeight = 21, kBorder = 3;

    explicit TitleBar(QWidget* window);

    /// Takes its place across the top of its window, at the window's width.
    void FitToWindow();

    /// Whether Qt draws the title bars of this program's windows itself: where the compositor
    /// leaves them to the client, a shown window has a frame that Qt paints.
    static bool DrawnByTheProgram(const QWidget* shownWindow);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect closeButton() const;

    bool closing_ = false;
};
