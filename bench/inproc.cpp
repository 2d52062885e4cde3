// The benchmarks that run inside the game's process, on the game's own window:
//   inproc pace game|bare             each tick's moment and period less its interval, and the
//                                     input events, while the driver plays, until SIGTERM
//   inproc repaint <ticks>            what each asteroid tick repaints
//   inproc benchmark [gbench flags]   a tick and a click, handler plus repaint (Google Benchmark)
//   inproc count tick|click <n>       n ticks or n clicks and nothing else, for callgrind
#include "Unit1.h"
#include "vcl/ClientArea.h"
#include "vcl/TApplication.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenuBar>
#include <QPaintEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

long long monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

// Each timer's ticks as they come: the moment of each (CLOCK_MONOTONIC, the driver's clock too)
// and its period from the previous tick, or from the moment its interval last changed or it
// was started again (either restarts it), less the interval it ran with.
class PaceLog {
public:
    struct Timer {
        std::function<int()> interval;
        std::function<bool()> running;
        long long since = -1; // ns: the last tick or restart; -1 while stopped
        int lastInterval = 0;
    };
    struct Tick {
        int timer;
        long long at;     // ns
        double deviation; // ms; -1 for the first tick after the timer was stopped
    };

    explicit PaceLog(int timers) : timers_(timers) {}

    void watch(int k, std::function<int()> interval, std::function<bool()> running)
    {
        timers_[k].interval = std::move(interval);
        timers_[k].running = std::move(running);
        timers_[k].lastInterval = timers_[k].interval();
        timers_[k].since = timers_[k].running() ? monotonicNs() : -1;
    }
    void ticked(int k)
    {
        Timer& t = timers_[k];
        const long long now = monotonicNs();
        ticks_.push_back({k, now, t.since >= 0 ? std::abs((now - t.since) / 1e6 - t.lastInterval) : -1});
        t.since = now;
    }
    // After any handler: a timer started, or one whose interval changed, restarted just now.
    void afterEvent()
    {
        const long long now = monotonicNs();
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
    // "tick <timer> <ns> <ms off>" a line.
    void print(const char* const names[]) const
    {
        for (const Tick& t : ticks_)
            std::printf("tick %s %lld %.4f\n", names[t.timer], t.at, t.deviation);
    }

private:
    std::vector<Timer> timers_;
    std::vector<Tick> ticks_;
};

// The input events the X server gives the program, with their moments: the pointer's (by
// XInput 2, as Qt takes them, or core events) and the keyboard's, after Qt's own merging of
// motions. Qt takes the pointer's buttons from the master pointer and from the device behind
// it too, so each press and release comes twice, with the same server time and button: the
// second is not logged.
class InputLog : public QAbstractNativeEventFilter {
public:
    InputLog()
    {
        if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
            xcb_connection_t* c = x11->connection();
            const char name[] = "XInputExtension";
            xcb_query_extension_reply_t* reply =
                xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr);
            if (reply && reply->present)
                xinput_ = reply->major_opcode;
            std::free(reply);
        }
        qApp->installNativeEventFilter(this);
    }
    ~InputLog() override { qApp->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_BUTTON_PRESS:
        case XCB_KEY_PRESS:
            log("press");
            break;
        case XCB_BUTTON_RELEASE:
        case XCB_KEY_RELEASE:
            log("release");
            break;
        case XCB_MOTION_NOTIFY:
            log("motion");
            break;
        case XCB_GE_GENERIC:
            if (static_cast<const xcb_ge_generic_event_t*>(message)->extension == xinput_)
                logDeviceEvent(static_cast<const unsigned char*>(message));
            break;
        }
        return false;
    }
    // "input <press|release|motion> <ns>" a line.
    void print() const
    {
        for (const auto& [kind, at] : events_)
            std::printf("input %s %lld\n", kind, at);
    }

private:
    void log(const char* kind) { events_.push_back({kind, monotonicNs()}); }

    // An XInput 2 device event starts with its type at byte 8, then the device (2 bytes), the
    // server time (4) and the button or key (4).
    void logDeviceEvent(const unsigned char* event)
    {
        uint16_t type = 0;
        uint32_t time = 0, detail = 0;
        std::memcpy(&type, event + 8, sizeof type);
        std::memcpy(&time, event + 12, sizeof time);
        std::memcpy(&detail, event + 16, sizeof detail);
        // XInput 2's event types.
        constexpr uint16_t keyPress = 2, keyRelease = 3, buttonPress = 4, buttonRelease = 5, motion = 6;
        const char* kind = type == keyPress || type == buttonPress       ? "press"
                           : type == keyRelease || type == buttonRelease ? "release"
                           : type == motion                              ? "motion"
                                                                         : nullptr;
        if (!kind || (type == lastType_ && time == lastTime_ && detail == lastDetail_))
            return;
        lastType_ = type;
        lastTime_ = time;
        lastDetail_ = detail;
        log(kind);
    }

    int xinput_ = -1;
    uint16_t lastType_ = 0;
    uint32_t lastTime_ = 0, lastDetail_ = 0;
    std::vector<std::pair<const char*, long long>> events_;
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

// SIGTERM ends the event loop, through a pipe that wakes it, so that the logs are printed.
int quitPipe[2] = {-1, -1};

void quitOnSignal(int)
{
    const char c = 0;
    [[maybe_unused]] const auto written = write(quitPipe[1], &c, 1);
}

// The game's window, or a bare one with four timers of the game's intervals that do nothing,
// shown for the driver to play on the X server until it ends the program; then every tick and
// every input event, for the driver to pick the stretch of play it measures. The game's
// handlers that can start, stop or restart a timer (the timers' own, the pictures' clicks,
// Start and New) are wrapped so that each restart is seen when it happens.
int pace(bool game)
{
    if (pipe2(quitPipe, O_CLOEXEC) != 0)
        return 1;
    struct sigaction action = {};
    action.sa_handler = quitOnSignal;
    sigaction(SIGTERM, &action, nullptr);
    QSocketNotifier quit(quitPipe[0], QSocketNotifier::Read);
    QObject::connect(&quit, &QSocketNotifier::activated, [] { QCoreApplication::quit(); });

    PaceLog log(4);
    std::unique_ptr<TForm1> form;
    // The same as bench/bare.cpp.
    QMainWindow bareWindow;
    QTimer bare[4];
    if (game) {
        form = shownForm(true);
        TForm1* f = form.get();
        TTimer* timers[4] = {f->Timer1, f->Timer2, f->Timer3, f->Timer4};
        const TNotifyEvent handlers[4] = {
            [f](TObject* s) { f->Timer1Timer(s); }, [f](TObject* s) { f->Timer2Timer(s); },
            [f](TObject* s) { f->Timer3Timer(s); }, [f](TObject* s) { f->Timer4Timer(s); }};
        for (int k = 0; k < 4; ++k) {
            TTimer* t = timers[k];
            const auto interval = [t] { return t->Interval(); };
            const auto running = [t] { return t->Running(); };
            log.watch(k, interval, running);
            t->SetOnTimer([&log, k, h = handlers[k]](TObject* s) {
                log.ticked(k);
                h(s);
                log.afterEvent();
            });
        }
        const auto watched = [&log](TNotifyEvent h) {
            return [&log, h = std::move(h)](TObject* s) {
                h(s);
                log.afterEvent();
            };
        };
        f->Image1->SetOnClick(watched([f](TObject* s) { f->Image1Click(s); }));
        f->Image2->SetOnClick(watched([f](TObject* s) { f->Image2Click(s); }));
        f->start->SetOnClick(watched([f](TObject* s) { f->startClick(s); }));
        f->New1->SetOnClick(watched([f](TObject* s) { f->New1Click(s); }));
    } else {
        bareWindow.menuBar()->addMenu("&File")->addAction("E&xit", &bareWindow, &QWidget::close);
        auto* client = new QWidget;
        QPalette palette = client->palette();
        palette.setColor(QPalette::Window, QColor(52, 126, 188));
        client->setPalette(palette);
        client->setAutoFillBackground(true);
        bareWindow.setCentralWidget(client);
        bareWindow.setFixedSize(285, 444);
        bareWindow.move(193, 109);
        const int intervals[4] = {1000, 100, 100, 150};
        for (int k = 0; k < 4; ++k) {
            bare[k].setTimerType(Qt::PreciseTimer);
            bare[k].setInterval(intervals[k]);
            QObject::connect(&bare[k], &QTimer::timeout, [&log, k] { log.ticked(k); });
            bare[k].start();
            const auto interval = [&t = bare[k]] { return t.interval(); };
            const auto running = [&t = bare[k]] { return t.isActive(); };
            log.watch(k, interval, running);
        }
        bareWindow.show();
    }
    InputLog input;
    QApplication::exec();
    log.print(kTimerNames);
    input.print();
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
        std::fprintf(stderr,
                     "usage: inproc pace game|bare | repaint <ticks> | benchmark | count tick|click <n>\n");
        return 2;
    }
    Application->Initialize(argc, argv);
    Application->SetTitle("Krellum");
    const std::string mode = argv[1];
    if (mode == "pace" && argc == 3)
        return pace(std::strcmp(argv[2], "game") == 0);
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
