#include "ReportBox.h"

#include "WindowManagerHints.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

std::string ReportText(const std::string& message)
{
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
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
    // Return, Escape and Space would do nothing until the mouse clicked OK. The report takes
    // the keyboard back.
    if (!focused || !isVisible() || focused == windowHandle())
        return;
    if (!QGuiApplication::platformName().startsWith("wayland")) {
        activateWindow();
        return;
    }
    // A Wayland compositor activates a window only for a token that carries the serial of the
    // press that asked for it, and Qt 6.4 asks with its latest event's, the release: GNOME's
    // refuses it. A window newly shown is given the keyboard, so the report is shown anew, once
    // this change of focus is done.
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
