#pragma once

/// Puts the layer's edge in front of Qt's accessibility bus adaptor, once accessibility is on:
/// calls whose ranges or lengths Qt would walk or grow to the client's figure are bounded by
/// the object's text first.
void GuardAccessibilityBus();
