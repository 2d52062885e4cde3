#include "ReportBox.h"

#include "TitleBar.h"
#include "WindowManagerHints.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <qdrawutil.h>

std::string ReportText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

ReportBox::ReportBox(Icon icon, const QString& title, const QString& text, StandardButtons buttons,
                     QWidget* parent)
    : QMessageBox(icon, title, text, buttons, parent)
{
    if (TitleBar::DrawnByTheProgram(parent)) {
        setContentsMargins(TitleBar::kBorder, TitleBar::kHeight, TitleBar::kBorder, TitleBar::kBorder);
        titleBar_ = new TitleBar(this);
    }
}

void ReportBox::setVisible(bool visible)
{
    // Set as it is shown: setting a message box's modality makes its flags anew.
    if (visible && titleBar_ && !(windowFlags() & Qt::FramelessWindowHint))
        setWindowFlag(Qt::FramelessWindowHint);
    QMessageBox::setVisible(visible);
}

void ReportBox::paintEvent(QPaintEvent* event)
{
    QMessageBox::paintEvent(event);
    // With its own title bar, the report draws its raised frame too.
    if (titleBar_) {
        QPainter painter(this);
        qDrawWinPanel(&painter, rect(), palette());
    }
}

void ReportBox::resizeEvent(QResizeEvent* event)
{
    QMessageBox::resizeEvent(event);
    if (titleBar_)
        titleBar_->FitToWindow();
}

void ReportBox::changeEvent(QEvent* event)
{
    QMessageBox::changeEvent(event);
    if (titleBar_ && event->type() == QEvent::ActivationChange)
        titleBar_->update();
}

void ReportBox::showEvent(QShowEvent* event)
{
    fitToScreen();
    QMessageBox::showEvent(event);
    // A report is read and closed: it is moved, never resized, maximised or minimised.
    OfferToWindowManager(this, WindowOffer::CloseOnly);
    if (!keepingTheKeys_) {
        keepingTheKeys_ = true;
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &ReportBox::takeTheKeysBack);
    }
}

void ReportBox::takeTheKeysBack(QWindow* focused)
{
    // GNOME's and KDE's compositors give the keyboard to the window behind the report when it
    // is clicked, refused as the click is; Qt then drops every key to that blocked window, and
    // Return, Escape and Space would do nothing until the mouse clicked OK. (Qt's X platform
    // hands such a focus on to the modal window itself.) From 6.8 on Qt tells a compositor
    // that offers xdg_wm_dialog_v1 that the report is modal, and GNOME's then sends the window
    // behind no click and keeps the keyboard with the report: the focus does not move, and
    // nothing is done here. What follows is for a compositor that is not told, under Qt 6.4 or
    // one without that protocol.
    if (focused == windowHandle())
        reshowing_ = false;
    if (!focused || focused == windowHandle() || !isVisible() || reshowing_ ||
        !QGuiApplication::platformName().startsWith("wayland"))
        return;
    // A Wayland compositor activates a window only for a token that carries the serial of the
    // press that asked for it, and Qt (6.4 as 6.8) asks with its latest event's, the release:
    // GNOME's refuses it. A window newly shown is given the keyboard, so the report is shown
    // anew, once this change of focus is done; and not again before it has had the keyboard,
    // which while it is away may go to the window behind.
    reshowing_ = true;
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && QGuiApplication::focusWindow() != windowHandle()) {
            hide();
            show();
        }
    });
}

void ReportBox::fitToScreen()
{
    const QString text = this->text();
    // A message box takes its size from its text once it is visible, as it is here.
    setText(text);
    const int room = screen()->availableGeometry().height() - frame;
    if (height() <= room)
        return;
    const auto shortened = [&](qsizetype kept) { return text.left(kept) + QChar(0x2026) + text.right(kept); };
    // The most characters kept at each end with which the report fits.
    qsizetype fits = 0, fitsNot = text.size() / 2;
    while (fitsNot - fits > 1) {
        const qsizetype kept = (fits + fitsNot) / 2;
        setText(shortened(kept));
        (height() <= room ? fits : fitsNot) = kept;
    }
    setText(shortened(fits));
}
