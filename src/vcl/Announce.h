#pragma once

#include <string>

class QAccessibleInterface;
class QObject;
class QWidget;

/// Tells assistive technology text that a screen reader speaks at once, whatever has the
/// focus, without anything changing on the screen.
void Announce(QWidget* window, const std::string& text);

/// The accessible interface of an announcement Announce made, or nullptr for any other object.
QAccessibleInterface* AccessibleAnnouncement(QObject* object);
