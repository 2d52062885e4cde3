#pragma once

#include "Unit1.h"

#include <QTimer>

// The test delivers every tick itself, through the timer's own dispatch; the platform's
// ticks, which would come at moments of their own, are held back.
inline void ticksByHand(TForm1& form)
{
    for (TTimer* t : {form.Timer1, form.Timer2, form.Timer3, form.Timer4})
        t->Handle()->blockSignals(true);
}
