#pragma once

#include "Unit1.h"
#include "vcl/ClientArea.h"
#include "vcl/TApplication.h"
#include "vcl/TWinControl.h"

#include <QMainWindow>
#include <QTimer>
#include <QtTest>

#include <memory>

// The test delivers every tick itself, through the timer's own dispatch; the platform's
// ticks, which would come at moments of their own, are held back.
inline void ticksByHand(TForm1& form)
{
    for (TTimer* t : {form.Timer1, form.Timer2, form.Timer3, form.Timer4})
        t->Handle()->blockSignals(true);
}

// Where a control stands on its form, as Qt's rectangle.
inline QRect boundsOf(const TControl* control)
{
    return {control->Left(), control->Top(), control->Width(), control->Height()};
}

// The widget of a windowed control; nullptr for one its form draws.
inline QWidget* widgetOf(TControl* control)
{
    auto* windowed = dynamic_cast<TWinControl*>(control);
    return windowed ? windowed->Handle() : nullptr;
}

// A left click at a point of a control its form draws, as the mouse gives it to the form.
inline void clickOn(TGraphicControl* control, QPoint point)
{
    QTest::mouseClick(control->Parent(), Qt::LeftButton, {}, point + QPoint(control->Left(), control->Top()));
}

// The game's window shown and active, its ticks by hand; nullptr if it never became active.
inline std::unique_ptr<TForm1> shownGameWindow()
{
    auto form = std::make_unique<TForm1>(nullptr);
    ticksByHand(*form);
    form->Show();
    if (!QTest::qWaitForWindowActive(form->Handle()))
        return nullptr;
    return form;
}
