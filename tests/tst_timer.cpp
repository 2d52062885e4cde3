// A timer changes nothing when given a value it has, restarts its period on a new interval,
// stays off when its interval changes while off, merges missed ticks, holds its ticks until
// its form has activated, hands a handler's error to the application's report, and reports
// a start the platform refuses.
#include "collected_errors.h"
#include "vcl/Dispatch.h"
#include "vcl/TApplication.h"
#include "vcl/TForm.h"
#include "vcl/TTimer.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <thread>

// Exercises a timer on a fresh form for each test, with a handler that counts ticks. Some tests
// let real time pass and read the platform timer through Handle(); others call Timer() to deliver
// a tick at once, without waiting. Enabled() tells what was asked for and Running() whether the
// platform timer is going, and several tests depend on the two differing.
class TestTimer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Application->Initialize(); }
    void init();
    void cleanup();

    void createdEnabledWithDefaultInterval();
    void sameValueChangesNothing();
    void newIntervalRestartsPeriod();
    void intervalOfDisabledTimerLeavesItDisabled();
    void zeroIntervalNeverTicks();
    void disabledTimerDeliversNoTick();
    void missedTicksMerge();
    void noTickBeforeFormActivates();
    void handlerErrorGoesToReport();
    void refusedStartIsReported();

private:
    std::unique_ptr<TForm> form_;
    TTimer* timer_ = nullptr;
    int ticks_ = 0;
};

void TestTimer::init()
{
    form_ = std::make_unique<TForm>(nullptr);
    timer_ = new TTimer(form_.get());
    ticks_ = 0;
    timer_->SetOnTimer([this](TObject*) { ++ticks_; });
    // Without activation the form would hold back its ticks and the counting tests would see none.
    form_->Activate();
}

void TestTimer::cleanup()
{
    form_.reset();
}

void TestTimer::createdEnabledWithDefaultInterval()
{
    QVERIFY(timer_->Enabled());
    QCOMPARE(timer_->Interval(), 1000);
    QVERIFY(timer_->Running());
    // Qt's default coarse timers may be off by 5 percent, 50 ms in this period.
    QCOMPARE(timer_->Handle()->timerType(), Qt::PreciseTimer);
}

void TestTimer::sameValueChangesNothing()
{
    QTest::qWait(60);
    const int before = timer_->Handle()->remainingTime();
    // About 940 ms should be left. This proves the countdown has moved, so a restart by the
    // setters below would show as a jump back towards 1000.
    QVERIFY(before < 960);
    timer_->SetInterval(1000);
    timer_->SetEnabled(true);
    QVERIFY(timer_->Handle()->remainingTime() <= before);
}

void TestTimer::newIntervalRestartsPeriod()
{
    QTest::qWait(60);
    timer_->SetInterval(2000);
    QCOMPARE(timer_->Interval(), 2000);
    QVERIFY(timer_->Running());
    // Stretching the old period would leave about 1940 ms; only a restart leaves more than 1950.
    QVERIFY(timer_->Handle()->remainingTime() > 1950);
}

void TestTimer::intervalOfDisabledTimerLeavesItDisabled()
{
    timer_->SetEnabled(false);
    timer_->SetInterval(115);
    QVERIFY(!timer_->Enabled());
    QVERIFY(!timer_->Running());
    QCOMPARE(timer_->Interval(), 115);
    timer_->SetEnabled(true);
    QVERIFY(timer_->Running());
}

void TestTimer::zeroIntervalNeverTicks()
{
    // A Qt timer with interval 0 fires on every pass of the event loop, so it must not be started
    // at all. The timer stays enabled, and a positive interval alone sets it going again.
    timer_->SetInterval(0);
    QVERIFY(timer_->Enabled());
    QVERIFY(!timer_->Running());
    timer_->SetInterval(-5);
    QVERIFY(!timer_->Running());
    timer_->SetInterval(100);
    QVERIFY(timer_->Running());
}

void TestTimer::disabledTimerDeliversNoTick()
{
    // The first tick shows that the handler is reached, so the unchanged count later is due to
    // disabling.
    timer_->Timer();
    QCOMPARE(ticks_, 1);
    timer_->SetEnabled(false);
    timer_->Timer();
    QCOMPARE(ticks_, 1);
}

void TestTimer::missedTicksMerge()
{
    timer_->SetInterval(5);
    // Busy for twenty periods: the platform owes one tick, not twenty.
    QThread::msleep(100);
    QCoreApplication::processEvents();
    QCOMPARE(ticks_, 1);
    timer_->SetEnabled(false);
}

void TestTimer::noTickBeforeFormActivates()
{
    // The shared form is already active, so this test needs its own.
    TForm fresh(nullptr);
    auto* timer = new TTimer(&fresh);
    int ticks = 0;
    timer->SetOnTimer([&](TObject*) { ++ticks; });
    timer->Timer();
    QCOMPARE(ticks, 0);
    fresh.Activate();
    timer->Timer();
    // The early tick was dropped, not saved for later: the count is 1, not 2.
    QCOMPARE(ticks, 1);
}

void TestTimer::handlerErrorGoesToReport()
{
    const CollectedErrors errors;
    // A lone x is a hex prefix without digits, so StrToInt throws. The error must not escape from
    // Timer().
    timer_->SetOnTimer([](TObject*) { StrToInt("x"); });
    timer_->Timer();
    QCOMPARE(errors.messages(), QStringList{"'x' is not a valid integer value"});
    QCOMPARE(errors.senders(), std::vector<TObject*>{timer_});
}

void TestTimer::refusedStartIsReported()
{
    // A thread without an event loop is a place where the platform cannot start a timer.
    const CollectedErrors errors;
    // Both flags start opposite to the expected results, so they pass only if the thread sets
    // them.
    bool running = true;
    bool enabled = false;
    std::thread([&] {
        TTimer timer(nullptr);
        // Off first, so that the start is attempted inside DispatchEvent, which passes the error
        // to the report. An exception leaving the thread's function would end the process.
        timer.SetEnabled(false);
        timer.SetOnTimer([](TObject*) {});
        DispatchEvent([&](TObject*) { timer.SetEnabled(true); }, &timer);
        running = timer.Running();
        enabled = timer.Enabled();
    }).join();
    QCOMPARE(errors.messages(), QStringList{"Not enough timers available"});
    QVERIFY(!running);
    // A refused start does not withdraw the request: the timer stays enabled though it is not
    // running.
    QVERIFY(enabled);
}

QTEST_MAIN(TestTimer)
#include "tst_timer.moc"
