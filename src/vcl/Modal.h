#pragma once

class QString;
class QWidget;

/// True while a modal window (the error report) holds the program: no command of a form runs
/// then, whether it comes from the mouse, the keys, the menu or an accessibility client.
bool CommandsBlocked();

/// Whether a modal window other than the widget's own holds the program, so that the widget
/// takes nothing from any input.
bool BlockedByModal(const QWidget* widget);

/// Whether an accessibility client's action is a focus move that the modal window refuses: a
/// client moves the focus into a control as a click would, not behind the report (where it
/// would stay, and come back after OK).
bool FocusRefused(const QString& action, const QWidget* widget);
