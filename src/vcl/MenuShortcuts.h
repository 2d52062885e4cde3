#pragma once

class QAction;
class QKeyEvent;
class QKeySequence;
class QWidget;

/// The enabled action of the window's menu bar, at any depth of its menus, whose shortcut is
/// the key sequence; nullptr if there is none.
QAction* MenuActionFor(const QWidget* window, const QKeySequence& pressed);

/// The menu action of the window whose shortcut the key press means when the keyboard layout
/// has no Latin letter for it (Russian, Greek or Ukrainian alone): the key is read as the
/// letter or digit at its place on a US keyboard, as desktop toolkits do. Only a chord with
/// Ctrl or Alt is read so, and only when the key gives no Latin letter or digit of its own;
/// nullptr when the chord names no enabled action.
QAction* LatinShortcutAction(const QWidget* window, const QKeyEvent* event);
