#pragma once

#include "Unit1.h"
#include "vcl/TApplication.h"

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
