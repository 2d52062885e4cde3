/*
 * Paints a title bar as a child widget of its window and turns left-button presses on it into
 * moving or closing that window. A press on the close button only sets closing_, which paintEvent
 * shows as a sunken button; the release decides whether the window closes. A press anywhere else
 * hands the drag to the windowing system.
 */
#include "TitleBar.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace {

const QColor kActive(0, 0, 128), kInactive(128, 128, 128);

} // namespace

TitleBar::TitleBar(QWidget* window) : QWidget(window)
{
    FitToWindow();
}

void TitleBar::FitToWindow()
{
    // In a window 300 wide this gives x 3, y 3, width 294 and height 17: rows 3 to 19, with row 20
    // left free above the contents.
    setGeometry(kBorder, kBorder, window()->width() - 2 * kBorder, kHeight - kBorder - 1);
}

bool TitleBar::DrawnByTheProgram(const QWidget* shownWindow)
{
    // The window handle and its frame margins exist only once the window has been created, hence
    // the checks before them.
    return QGuiApplication::platformName().startsWith("wayland") && shownWindow &&
           shownWindow->windowHandle() && shownWindow->windowHandle()->frameMargins().top() > 0;
}

QRect TitleBar::closeButton() const
{
    return {width() - 18, (height() - 14) / 2, 16, 14};
}

void TitleBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), window()->isActiveWindow() ? kActive : kInactive);
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(Qt::white);
    // The text ends 20 pixels from the right edge, 2 short of the button, which starts at 18.
    p.drawText(rect().adjusted(3, 0, -closeButton().width() - 4, 0), Qt::AlignVCenter | Qt::AlignLeft,
               window()->windowTitle());
    // The close button: a raised square, sunken while pressed, with its cross.
    const QRect b = closeButton();
    const QPalette& pal = palette();
    p.fillRect(b, pal.button());
    p.setPen(closing_ ? pal.dark().color() : pal.light().color());
    // Both lines stop a pixel short, leaving the corners to the lower and right edges.
    p.drawLine(b.topLeft(), b.topRight() - QPoint(1, 0));
    p.drawLine(b.topLeft(), b.bottomLeft() - QPoint(0, 1));
    p.setPen(closing_ ? pal.light().color() : pal.shadow().color());
    p.drawLine(b.bottomLeft(), b.bottomRight());
    p.drawLine(b.topRight(), b.bottomRight());
    p.setPen(QPen(pal.buttonText().color(), 2));
    const QRect cross = b.adjusted(5, 4, -5, -4).translated(closing_ ? 1 : 0, closing_ ? 1 : 0);
    p.drawLine(cross.topLeft(), cross.bottomRight());
    p.drawLine(cross.bottomLeft(), cross.topRight());
}

void TitleBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (closeButton().contains(event->position().toPoint())) {
        closing_ = true;
        update();
    } else if (QWindow* w = window()->windowHandle()) {
        w->startSystemMove();
    }
}

void TitleBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !closing_)
        return;
    // Cleared before the position is tested, so a release outside cancels the press, and a window
    // that refuses to close has its button raised again.
    closing_ = false;
    update();
    if (closeButton().contains(event->position().toPoint()))
        window()->close();
}
