// The benchmarks that run inside the game's process, on the game's own window:
//   inproc pace game|bare <seconds>   each timer's periods less its interval, over play
//   inproc repaint <ticks>            what each asteroid tick repaints
//   inproc benchmark [gbench flags]   a tick and a click, handler plus repaint (Google Benchmark)
//   inproc count tick|click <n>       n ticks or n clicks and nothing else, for callgrind
#include "Unit1.h"
#include "vcl/ClientArea.h"
#include "vcl/TApplication.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPaintEvent>
#include <QTimer>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Each timer's ticks: the period from the previous tick, or from the moment its interval
// last changed or it was started again (either restarts it), less the interval it ran with.
class PaceLog {
public:
    struct Timer {
        std::function<int()> interval;
        std::function<bool()> running;
        qint64 since = -1; // ns: the last tick or restart; -1 while stopped
        int lastInterval = 0;
        std::vector<double> deviations; // ms
    };

    explicit PaceLog(int timers) : timers_(timers) { clock_.start(); }

    void watch(int k, std::function<int()> interval, std::function<bool()> running)
    {
        timers_[k].interval = std::move(interval);
        timers_[k].running = std::move(running);
        timers_[k].lastInterval = timers_[k].interval();
        timers_[k].since = clock_.nsecsElapsed();
    }
    void ticked(int k)
    {
        Timer& t = timers_[k];
        const qint64 now = clock_.nsecsElapsed();
        // Ticks within a millisecond of the one before share its wake-up.
        if (now - lastTick_ > 1'000'000)
            ++wakeups_;
        lastTick_ = now;
        if (t.since >= 0)
            t.deviations.push_back(std::abs((now - t.since) / 1e6 - t.lastInterval));
        t.since = now;
    }
    // After any event: an interval that changed restarted its timer just now.
    void afterEvent()
    {
        const qint64 now = clock_.nsecsElapsed();
        for (Timer& t : timers_) {
            if (!t.interval)
                continue;
            if (!t.running())
                t.since = -1;
            else if (t.since < 0 || t.interval() != t.lastInterval)
                t.since = now;
            t.lastInterval = t.interval();
        }
    }
    // One line a timer: its name and every deviation, in ms; then the timers' wake-ups a second.
    void print(const char* const names[])
    {
        std::printf("wakeups %.2f\n", wakeups_ / (clock_.nsecsElapsed() / 1e9));
        for (size_t k = 0; k < timers_.size(); ++k) {
            std::printf("%s", names[k]);
            for (double d : timers_[k].deviations)
                std::printf(" %.4f", d);
            std::printf("\n");
        }
    }

private:
    std::vector<Timer> timers_;
    QElapsedTimer clock_;
    qint64 lastTick_ = -1'000'000'000;
    int wakeups_ = 0;
};

const char* const kTimerNames[] = {"Timer1", "Timer2", "Timer3", "Timer4"};

std::unique_ptr<TForm1> shownForm(bool timersRun)
{
    auto form = std::make_unique<TForm1>(nullptr);
    if (!timersRun)
        for (TTimer* t : {form->Timer1, form->Timer2, form->Timer3, form->Timer4})
            t->Handle()->blockSignals(true);
    form->Show();
    QElapsedTimer wait;
    wait.start();
    while (!form->Activated() && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return form;
}

int pace(bool game, int seconds)
{
    PaceLog log(4);
    std::unique_ptr<TForm1> form;
    QMainWindow bareWindow;
    QTimer bare[4];
    if (game) {
        form = shownForm(true);
        TForm1* f = form.get();
        TTimer* timers[4] = {f->Timer1, f->Timer2, f->Timer3, f->Timer4};
        const TNotifyEvent handlers[4] = {
            [f](TObject* s) { f->Timer1Timer(s); }, [f](TObject* s) { f->Timer2Timer(s); },
            [f](TObject* s) { f->Timer3Timer(s); }, [f](TObject* s) { f->Timer4Timer(s); }};
        f->start->Click();
        for (int k = 0; k < 4; ++k) {
            TTimer* t = timers[k];
            log.watch(
                k, [t] { return t->Interval(); }, [t] { return t->Running(); });
            t->SetOnTimer([&log, k, h = handlers[k]](TObject* s) {
                log.ticked(k);
                h(s);
                log.afterEvent();
            });
        }
        // The player: a click on an object in view each second, and a new game after one ends.
        auto* player = new QTimer(f->Handle());
        QObject::connect(player, &QTimer::timeout, [f, &log] {
            for (TImage* object : {f->Image1, f->Image2})
                if (object->Visible() && object->Top() > 0 && object->Top() < 300) {
                    object->Click();
                    break;
                }
            if (!f->Timer3->Enabled()) {
                f->New1->Click();
                f->start->Click();
            }
            log.afterEvent();
        });
        player->start(1000);
    } else {
        bareWindow.setFixedSize(285, 444);
        bareWindow.show();
        const int intervals[4] = {1000, 100, 100, 150};
        for (int k = 0; k < 4; ++k) {
            bare[k].setTimerType(Qt::PreciseTimer);
            bare[k].setInterval(intervals[k]);
            log.watch(
                k, [&t = bare[k]] { return t.interval(); }, [&t = bare[k]] { return t.isActive(); });
            QObject::connect(&bare[k], &QTimer::timeout, [&log, k] { log.ticked(k); });
            bare[k].start();
        }
    }
    QTimer::singleShot(seconds * 1000, [] { QCoreApplication::quit(); });
    QApplication::exec();
    log.print(kTimerNames);
    return 0;
}

// Paint events' regions, in the window's coordinates, since the last clear.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    QRegion region;
    bool wholeWindow = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->window() == window_) {
                const QRegion r =
                    static_cast<QPaintEvent*>(event)->region().translated(w->mapTo(window_, QPoint()));
                region += r;
                wholeWindow = wholeWindow || (w == window_ && r.contains(window_->rect()));
            }
        return false;
    }

private:
    QWidget* window_;
};

qint64 area(const QRegion& region)
{
    qint64 a = 0;
    for (const QRect& r : region)
        a += qint64(r.width()) * r.height();
    return a;
}

int repaint(int ticks)
{
    auto form = shownForm(false);
    TForm1& f = *form;
    f.start->Click();
    QCoreApplication::processEvents();
    PaintLog paints(f.Handle());
    // Where the form draws the asteroid, in the window's coordinates.
    const auto square = [&] {
        const QRect drawn = f.Client()->DrawnRect(f.Image1);
        return QRegion(QRect(f.ClientHandle()->mapTo(f.Handle(), drawn.topLeft()), drawn.size()));
    };
    const QRegion faults(QRect(f.fejl->Handle()->mapTo(f.Handle(), QPoint()), f.fejl->Handle()->size()));
    const QRegion client(f.ClientHandle()->geometry());
    qint64 most = 0, total = 0, uncovered = 0;
    int outside = 0, wholeWindow = 0, faultTicks = 0;
    // KRELLUM_BENCH_DEBUG=1: each tick's figures, and what it painted outside the squares.
    const bool debug = qEnvironmentVariableIsSet("KRELLUM_BENCH_DEBUG");
    for (int i = 0; i < ticks; ++i) {
        const QRegion before = square();
        const std::string faultsBefore = f.fejl->Text();
        paints.region = QRegion();
        paints.wholeWindow = false;
        f.Timer2->Timer();
        QCoreApplication::processEvents();
        // A tick's moves reach the screen once, from the square before to the square after.
        QRegion allowed = before + square();
        // The least a tick can repaint: what the move uncovered, and the faults field if it changed.
        QRegion least = (before - square()) & client;
        if (f.fejl->Text() != faultsBefore) {
            allowed += faults;
            least += faults;
            ++faultTicks;
        }
        uncovered += area(least);
        if (debug)
            std::fprintf(stderr, "tick %d: top %d, painted %lld, uncovered %lld\n", i, int(f.Image1->Top()),
                         area(paints.region), area(least));
        if (!(paints.region - allowed).isEmpty()) {
            ++outside;
            if (debug)
                for (const QRect& r : paints.region - allowed)
                    std::fprintf(stderr, "outside: %d,%d %dx%d\n", r.x(), r.y(), r.width(), r.height());
        }
        wholeWindow += paints.wholeWindow;
        most = std::max(most, area(paints.region));
        total += area(paints.region);
    }
    std::printf("ticks %d\nfault_ticks %d\nmean_pixels %.0f\nmost_pixels %lld\nsquares_pixels %d\n"
                "uncovered_pixels %.0f\noutside_squares %d\nwhole_window %d\n",
                ticks, faultTicks, double(total) / ticks, most, 2 * 75 * 75, double(uncovered) / ticks,
                outside, wholeWindow);
    return 0;
}

TForm1* benchForm = nullptr;

void BM_AsteroidTick(benchmark::State& state)
{
    for (auto _ : state) {
        benchForm->Timer2->Timer();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_AsteroidTick);

void BM_AsteroidClick(benchmark::State& state)
{
    for (auto _ : state) {
        benchForm->Image1->SetTop(100);
        benchForm->Image1->Click();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_AsteroidClick);

int count(bool clicks, int n)
{
    auto form = shownForm(false);
    form->start->Click();
    QCoreApplication::processEvents();
    for (int i = 0; i < n; ++i) {
        if (clicks) {
            form->Image1->SetTop(100);
            form->Image1->Click();
        } else {
            form->Timer2->Timer();
        }
        QCoreApplication::processEvents();
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(
            stderr,
            "usage: inproc pace game|bare <s> | repaint <ticks> | benchmark | count tick|click <n>\n");
        return 2;
    }
    Application->Initialize(argc, argv);
    Application->SetTitle("Krellum");
    const std::string mode = argv[1];
    if (mode == "pace" && argc == 4)
        return pace(std::strcmp(argv[2], "game") == 0, std::atoi(argv[3]));
    if (mode == "repaint" && argc == 3)
        return repaint(std::atoi(argv[2]));
    if (mode == "count" && argc == 4)
        return count(std::strcmp(argv[2], "click") == 0, std::atoi(argv[3]));
    if (mode == "benchmark") {
        auto form = shownForm(false);
        form->start->Click();
        benchForm = form.get();
        int gargc = argc - 1;
        benchmark::Initialize(&gargc, argv + 1);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    std::fprintf(stderr, "inproc: unknown mode %s\n", argv[1]);
    return 2;
}
