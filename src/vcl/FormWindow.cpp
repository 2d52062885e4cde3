#include "FormWindow.h"

#include "MenuShortcuts.h"
#include "WindowManagerHints.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QMainWindow>

#include <xcb/xcb.h>

namespace {

class FormWindow : public QMainWindow {
public:
    explicit FormWindow(FormWindowEvents events) : events_(std::move(events)) {}

protected:
    void changeEvent(QEvent* event) override
    {
        QMainWindow::changeEvent(event);
        if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
            keepNothingFocused();
            // By its first activation a window manager has framed the window.
            if (!framed_) {
                framed_ = true;
                events_.framed();
            }
            events_.activated();
        }
        if (event->type() == QEvent::WindowStateChange)
            events_.stateChanged();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // A chord no control took: under a layout without Latin letters, Ctrl+X is the key
        // where X stands on a US keyboard.
        if (QAction* action = LatinShortcutAction(this, event)) {
            action->trigger();
            return;
        }
        QMainWindow::keyPressEvent(event);
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QMainWindow::resizeEvent(event);
        events_.resized();
    }

    // An X window manager that restores the window may remove its state property instead of
    // emptying it, and the platform takes no notice of a removal: it would go on believing
    // the window maximised. A removed state is read as the empty state it means.
    bool nativeEvent(const QByteArray& type, void* message, qintptr* result) override
    {
        if (type == "xcb_generic_event_t") {
            auto* event = static_cast<xcb_generic_event_t*>(message);
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (property->state == XCB_PROPERTY_DELETE && property->atom == netWmState())
                    property->state = XCB_PROPERTY_NEW_VALUE;
            }
        }
        return QMainWindow::nativeEvent(type, message, result);
    }

private:
    // Qt gives a window that becomes active with nothing focused its first field that takes
    // the focus: in play, a hidden one, which then took the keys. Active again, the window is
    // as it was: with nothing focused, the window itself holds the focus until Qt has placed
    // it, and then lets it go. The first time it becomes active, Qt's choice stands.
    void keepNothingFocused()
    {
        if (!beenActive_) {
            beenActive_ = true;
            return;
        }
        if (focusWidget())
            return;
        setFocus(Qt::ActiveWindowFocusReason);
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (focusWidget() == this)
                    clearFocus();
            },
            Qt::QueuedConnection);
    }

    xcb_atom_t netWmState()
    {
        if (netWmState_ == XCB_ATOM_NONE)
            netWmState_ = X11Atom("_NET_WM_STATE");
        return netWmState_;
    }

    FormWindowEvents events_;
    bool framed_ = false;
    xcb_atom_t netWmState_ = XCB_ATOM_NONE;
    bool beenActive_ = false;
};

} // namespace

std::unique_ptr<QMainWindow> MakeFormWindow(FormWindowEvents events)
{
    return std::make_unique<FormWindow>(std::move(events));
}
