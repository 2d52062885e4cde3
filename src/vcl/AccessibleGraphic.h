#pragma once

#include <QAccessible>
#include <QList>
#include <QPair>

class QObject;
class QWidget;
class TControl;

/// The accessible interface of a form's client area, whose children are first the controls it
/// draws (in the order they paint) and then its windowed controls; nullptr for other objects.
QAccessibleInterface* AccessibleClientArea(QObject* object);

/// The interface assistive technology is shown for a control: its widget's, or for a control
/// its form draws, an object of its client area's. nullptr for a decorative one.
QAccessibleInterface* AccessibleControl(TControl* control);

/// The labels that name a windowed control's widget, as its relations.
QList<QPair<QAccessibleInterface*, QAccessible::Relation>> LabelsOf(const QWidget* widget);
