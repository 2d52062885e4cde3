#include "DestroyedWindows.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QWidget>

#include <xcb/xproto.h>

namespace {

// A window is closed at once, before the events that follow: the desktop's activating the
// window that remains must find no report in its way, or that window would stay inactive to
// the program and refuse its shortcuts.
class DestroyedWindows : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // Only the X server's own notice counts, not one another client sent.
        if (event->response_type != XCB_DESTROY_NOTIFY)
            return false;
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->internalWinId() == destroyed->window)
                window->close();
        return false;
    }
};

} // namespace

void CloseWindowsDestroyedByOthers()
{
    // Made once and never destroyed, as the application object: no destructor of it runs
    // when the process ends.
    static auto* const destroyedWindows = new DestroyedWindows;
    QCoreApplication::instance()->installNativeEventFilter(destroyedWindows);
}
