#pragma once

class QAccessibleInterface;
class TWinControl;

/// The accessible interface of an edit box or a memo of the layer, or nullptr for any other
/// control. Offsets from a client are clamped to the text, and a box takes text from a client
/// only as it would from the keyboard.
QAccessibleInterface* AccessibleTextBox(TWinControl* control);
