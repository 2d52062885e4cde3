/*
 * Finds the menu action meant by a Ctrl or Alt chord whose key gives no Latin letter or digit. The
 * key's native scan code is looked up in a table of US keys, and the chord is rebuilt with the
 * letter or digit found there. That sequence is then compared with the shortcuts in the window's
 * menu bars, going down into each submenu before the next entry.
 */
#include "MenuShortcuts.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <array>

namespace {

// The letters and digits of a US keyboard by X key code (the evdev code plus 8), which is
// what both X and Wayland report as a key's native scan code.
constexpr int kFirstCode = 10;
// Indexed by key code minus kFirstCode, with 0 for a key that is neither letter nor digit: code 53
// gives index 43, 'X'.
constexpr std::array<char, 49> kUsKeys{'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 0, 0, 0, 0, // 10-23
                                       'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', 0, 0, 0, 0, // 24-37
                                       'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', 0,   0, 0, 0, 0, // 38-51
                                       'Z', 'X', 'C', 'V', 'B', 'N', 'M'};                           // 52-58

int usKeyAt(quint32 code)
{
    if (code < kFirstCode || code >= kFirstCode + kUsKeys.size())
        return 0;
    return kUsKeys[code - kFirstCode];
}

bool latinOrDigit(int key)
{
    return (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
}

QAction* withShortcut(const QList<QAction*>& actions, const QKeySequence& pressed)
{
    for (QAction* action : actions) {
        if (action->isEnabled() && action->shortcut() == pressed)
            return action;
        if (QMenu* menu = action->menu())
            if (QAction* found = withShortcut(menu->actions(), pressed))
                return found;
    }
    return nullptr;
}

} // namespace

QAction* MenuActionFor(const QWidget* window, const QKeySequence& pressed)
{
    for (const QMenuBar* bar : window->findChildren<QMenuBar*>())
        if (QAction* action = withShortcut(bar->actions(), pressed))
            return action;
    return nullptr;
}

QAction* LatinShortcutAction(const QWidget* window, const QKeyEvent* event)
{
    const Qt::KeyboardModifiers chord = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    if (!chord || latinOrDigit(event->key()))
        return nullptr;
    const int us = usKeyAt(event->nativeScanCode());
    if (!us)
        return nullptr;
    // Shift is kept, so Ctrl+Shift+X does not match Ctrl+X; other modifiers are dropped because
    // the shortcut comparison is exact.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // The cast works because Qt's key values for A to Z and 0 to 9 equal their ASCII codes.
    return MenuActionFor(window, QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(us))));
}
