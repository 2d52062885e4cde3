// Runs the benchmarks and prints one table of figures, references, ratios and targets. The
// programs measured from outside run interleaved (the game, the same-work Qt peer, the Xlib
// floor, the bare Qt program, the game and the bare window measured from inside, the game and
// the peer on Wayland, the game, ...): on the X server named by DISPLAY, with no window
// manager, and on a weston of the bench's own on an X server of its own. The driver watches
// the screen and plays through the session helper's library, and watches for a window's map
// with Xlib.
//   driver <krellum> <peer> <floor> <bare> <inproc> <runs>
#include "Desktop.h"
#include "Session.h"
#include "figures.h"
#include "player.h"
#include "usage.h"
#include "weston.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every window on the X server stands at (193, 109) with no frame; its client area is below
// the 19-pixel menu bar, and this point of it is play field in all of them.
constexpr int kClientX = 193, kClientY = 109 + 19;
constexpr int kProbeX = kClientX + 180, kProbeY = kClientY + 231;

// SIGINT, SIGTERM or SIGHUP (which xsession passes on) stop the driver at its next wait, and
// what it started and made goes with it.
volatile sig_atomic_t stopping = 0;
struct Stopped {};

void stop(int)
{
    stopping = 1;
}

void sleepMs(int ms)
{
    if (!stopping)
        QThread::msleep(ms);
    if (stopping)
        throw Stopped{};
}

bool waitFor(auto condition, int timeoutMs, int pollMs = 1)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        sleepMs(pollMs);
    }
    return true;
}

// The screen, the mouse and the keyboard of the X server named by DISPLAY.
const xsession::Desktop& desktop()
{
    static const xsession::Desktop display("");
    return display;
}

// The same server, for its map events.
Display* display = nullptr;

bool fieldAtProbe()
{
    return desktop().pixel(kProbeX, kProbeY) == kFieldColour;
}

// The bench's own folder in TMPDIR, removed at the end: the home, runtime folder and TMPDIR of
// every program it starts (weston's X server and its folder too), their logs and callgrind's.
class Scratch {
public:
    Scratch()
    {
        std::string folder = xsession::tempFolder() + "/krellum-bench-XXXXXX";
        if (!mkdtemp(folder.data()))
            throw std::runtime_error("cannot make the bench's folder in " + xsession::tempFolder());
        folder_ = folder;
        for (const char* sub : {"home", "runtime", "tmp"})
            std::filesystem::create_directory(folder_ + "/" + sub);
        std::filesystem::permissions(folder_ + "/runtime", std::filesystem::perms::owner_all);
        // The session helper's allow-list passes TMPDIR on: from here on, this one.
        setenv("TMPDIR", (folder_ + "/tmp").c_str(), 1);
    }
    ~Scratch()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
};

const Scratch* scratch = nullptr;

// A program's environment on the X server: the session helper's allow-list and nothing of the
// caller's, with the bench's home and runtime folder.
std::vector<std::string> xEnvironment(const std::vector<std::string>& more = {})
{
    std::vector<std::string> env = xsession::cleanEnvironment();
    env.insert(env.end(),
               {std::string("DISPLAY=") + DisplayString(display), "HOME=" + scratch->folder() + "/home",
                "XDG_RUNTIME_DIR=" + scratch->folder() + "/runtime"});
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

// A program started for one measure, its output and errors in a log of its own; ended when it
// goes, if it still runs.
class Started {
public:
    Started(const std::vector<std::string>& argv, const std::vector<std::string>& env)
        : log_(scratch->folder() + "/program-" + std::to_string(++count_) + ".log")
    {
        program_.start(argv, env, log_);
    }
    ~Started()
    {
        std::error_code ignored;
        std::filesystem::remove(log_, ignored);
    }
    pid_t pid() const { return program_.pid(); }
    /** Asks it to end, and what it wrote. */
    std::string end()
    {
        if (program_.running()) {
            kill(program_.pid(), SIGTERM);
            program_.waitForExit(5000);
        }
        std::ifstream in(log_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    static inline int count_ = 0;
    std::string log_;
    xsession::Program program_;
};

// From the start of the program to its first frame: the map of its window, then one pixel
// of the field polled every millisecond until it has the field's colour.
double startupMs(const std::string& path)
{
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);
    QElapsedTimer t;
    t.start();
    Started program({path}, xEnvironment());
    bool mapped = false;
    while (!mapped && t.elapsed() < 10000 && !stopping) {
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        if (!XPending(display))
            poll(&fd, 1, 100);
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
            mapped = mapped || e.type == MapNotify;
        }
    }
    XSelectInput(display, DefaultRootWindow(display), NoEventMask);
    const double ms = mapped && waitFor(fieldAtProbe, 10000) ? t.nsecsElapsed() / 1e6 : -1;
    program.end();
    // The next run starts on a screen without the window.
    waitFor([] { return !fieldAtProbe(); }, 5000);
    return ms;
}

double memoryKb(const std::string& path)
{
    Started program({path}, xEnvironment());
    double kb = -1;
    if (waitFor(fieldAtProbe, 10000)) {
        Player(desktop(), kClientX, kClientY, [](int x, int y) { desktop().click(x, y); }).start();
        sleepMs(5000);
        kb = double(peakKb(program.pid()));
    }
    program.end();
    waitFor([] { return !fieldAtProbe(); }, 5000);
    return kb;
}

// A stretch of play as the CPU runs measure it.
struct InPlay {
    double cpuPercent = -1, wakeups = -1, mainWakeups = -1;
    // The main thread's CPU time per wake-up, in µs.
    double mainWakeupCostUs = -1;
    // The stretch measured, on the CLOCK_MONOTONIC the programs measured from inside log by.
    long long from = 0, to = 0;
    std::string output;
};

// Start, a second of play, then `seconds` of play measured.
InPlay played(pid_t pid, Player& player, int seconds)
{
    player.start();
    sleepMs(1000);
    const Usage before = usage(pid);
    InPlay r;
    r.from = monotonicNs();
    for (int s = 0; s < seconds; ++s) {
        player.play();
        sleepMs(
            int(std::max<long long>(0, (r.from + (s + 1) * 1'000'000'000LL - monotonicNs()) / 1'000'000)));
    }
    const Usage after = usage(pid);
    r.to = monotonicNs();
    const double s = (r.to - r.from) / 1e9;
    r.cpuPercent = (after.cpuNs - before.cpuNs) / (s * 1e9) * 100.0;
    r.wakeups = (after.wakeups - before.wakeups) / s;
    r.mainWakeups = (after.mainWakeups - before.mainWakeups) / s;
    if (after.mainWakeups > before.mainWakeups)
        r.mainWakeupCostUs =
            (after.mainCpuNs - before.mainCpuNs) / 1000 / (after.mainWakeups - before.mainWakeups);
    return r;
}

InPlay onX(const std::vector<std::string>& argv, int seconds)
{
    Started program(argv, xEnvironment());
    InPlay r;
    if (waitFor(fieldAtProbe, 10000)) {
        Player player(desktop(), kClientX, kClientY, [](int x, int y) { desktop().click(x, y); });
        r = played(program.pid(), player, seconds);
    }
    r.output = program.end();
    waitFor([] { return !fieldAtProbe(); }, 5000);
    return r;
}

// weston places a window where it likes: the player finds its client area by the field's colour.
InPlay onWayland(const Weston& weston, const std::string& path, int seconds)
{
    Started program({path}, weston.clientEnvironment());
    InPlay r;
    std::optional<xsession::Rect> area;
    const bool shown = waitFor(
        [&] {
            area = weston.areaOf(kFieldColour);
            return area && area->width == kClientWidth && area->height == kClientHeight;
        },
        10000, 10);
    if (shown) {
        Player player(weston.screen(), area->x, area->y, [&weston](int x, int y) { weston.click(x, y); });
        r = played(program.pid(), player, seconds);
    }
    program.end();
    waitFor([&] { return !weston.areaOf(kFieldColour); }, 5000, 10);
    return r;
}

QString run(const QString& program, const QStringList& args, const std::vector<std::string>& env)
{
    QProcess p;
    QStringList environment;
    for (const std::string& kv : env)
        environment << QString::fromStdString(kv);
    p.setEnvironment(environment);
    p.start(program, args);
    while (!p.waitForFinished(200))
        if (stopping || p.state() == QProcess::NotRunning)
            break;
    if (stopping)
        throw Stopped{};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// "name value value ..." lines into a map.
std::map<QString, QStringList> lines(const QString& text)
{
    std::map<QString, QStringList> out;
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        QStringList words = line.split(' ', Qt::SkipEmptyParts);
        const QString key = words.takeFirst();
        out[key] = words;
    }
    return out;
}

double callgrindTotal(const QString& inproc, const QString& what, int n)
{
    const std::string out = scratch->folder() + "/callgrind-" + what.toStdString() + "-" + std::to_string(n);
    run("valgrind",
        {"--tool=callgrind", "--callgrind-out-file=" + QString::fromStdString(out), inproc, "count", what,
         QString::number(n)},
        xEnvironment({"QT_QPA_PLATFORM=offscreen"}));
    std::ifstream file(out);
    std::string line;
    double total = -1;
    while (std::getline(file, line))
        if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0)
            total = std::stod(line.substr(line.find(':') + 1));
    return total;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 7) {
        std::fprintf(stderr, "usage: driver <krellum> <peer> <floor> <bare> <inproc> <runs>\n");
        return 2;
    }
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "driver: no X display\n");
        return 2;
    }
    struct sigaction action = {};
    action.sa_handler = stop;
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaction(s, &action, nullptr);
    const Scratch folder;
    scratch = &folder;
    const std::string game = argv[1], peer = argv[2], floor = argv[3], bare = argv[4];
    const std::string inproc = argv[5];
    const int runs = std::max(1, std::atoi(argv[6]));
    // Seconds of play per CPU run: 30 unless a positive number is given (an empty one is none).
    bool given = false;
    const int asked = qEnvironmentVariableIntValue("KRELLUM_BENCH_SECONDS", &given);
    const int seconds = given && asked > 0 ? asked : 30;
    Figures figures;
    // KRELLUM_BENCH_ONLY=startup,memory,cpu,pace,wayland,repaint,cost picks figures; all by default.
    const QStringList only = qEnvironmentVariable("KRELLUM_BENCH_ONLY").split(',', Qt::SkipEmptyParts);
    const auto wanted = [&](const char* figure) { return only.isEmpty() || only.contains(figure); };

    try {
        if (wanted("startup")) {
            // In pairs, the game then the bare window, so that every run follows one of the
            // other program; a pair goes first that counts for nothing, as the first start after
            // a build reads the programs from disk. A start's time swings by a tenth from run to
            // run on a shared machine, so it takes many.
            const int pairs = 20 * runs + 1;
            std::vector<double> gameMs, bareMs;
            startupMs(game);
            startupMs(bare);
            for (int i = 0; i < pairs; ++i) {
                gameMs.push_back(startupMs(game));
                bareMs.push_back(startupMs(bare));
            }
            figures.startup(gameMs, bareMs);
        }
        if (wanted("memory")) {
            std::vector<double> gameKb, bareKb;
            for (int i = 0; i < runs; ++i) {
                gameKb.push_back(memoryKb(game));
                bareKb.push_back(memoryKb(bare));
            }
            figures.memory(gameKb, bareKb);
        }

        // The CPU runs, the runs measured from inside and the runs on Wayland, interleaved. The
        // runs from inside give the wake-ups the game's timers need in play as the CPU runs
        // play, and the pace; they go on long enough for Timer1 to tick 60 times over all of
        // them, and the timers' wake-ups are counted over the CPU runs' stretch.
        const bool cpu = wanted("cpu"), pace = wanted("pace"), wayland = wanted("wayland");
        const int paceSeconds = std::max(seconds, (80 + runs - 1) / runs);
        std::unique_ptr<Weston> weston;
        if (wayland)
            try {
                weston = std::make_unique<Weston>();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "driver: %s\n", e.what());
            }
        std::map<std::string, std::vector<InPlay>> play;
        for (int i = 0; i < runs; ++i) {
            if (cpu)
                for (const std::string& program : {game, peer, floor, bare})
                    play[program].push_back(onX({program}, seconds));
            if (cpu || pace)
                play["inproc game"].push_back(onX({inproc, "pace", "game"}, paceSeconds));
            if (pace)
                play["inproc bare"].push_back(onX({inproc, "pace", "bare"}, paceSeconds));
            if (weston)
                for (const std::string& program : {game, peer})
                    play["wayland " + program].push_back(onWayland(*weston, program, seconds));
        }
        std::vector<TimerLogs> gameLogs, bareLogs;
        for (const InPlay& p : play["inproc game"])
            gameLogs.push_back(timerLogs(p.output, p.from, p.to, p.from + seconds * 1'000'000'000LL));
        for (const InPlay& p : play["inproc bare"])
            bareLogs.push_back(timerLogs(p.output, p.from, p.to, p.from + seconds * 1'000'000'000LL));
        using Figure = double InPlay::*;
        const auto figure = [&](const std::string& program, Figure of) {
            std::vector<double> v;
            for (const InPlay& p : play[program])
                v.push_back(p.*of);
            return v;
        };
        if (cpu) {
            figures.cpu(seconds, figure(game, &InPlay::cpuPercent), figure(peer, &InPlay::cpuPercent),
                        figure(floor, &InPlay::cpuPercent), figure(bare, &InPlay::cpuPercent));
            figures.wakeupCost(figure(game, &InPlay::mainWakeupCostUs),
                               figure(peer, &InPlay::mainWakeupCostUs));
            figures.wakeups(figure(game, &InPlay::wakeups), figure(game, &InPlay::mainWakeups), gameLogs,
                            {{"peer", figure(peer, &InPlay::wakeups)},
                             {"floor", figure(floor, &InPlay::wakeups)},
                             {"bare", figure(bare, &InPlay::wakeups)}});
        }
        if (pace)
            figures.pace(gameLogs, bareLogs);
        if (wayland)
            figures.wayland(seconds, figure("wayland " + game, &InPlay::cpuPercent),
                            figure("wayland " + peer, &InPlay::cpuPercent));

        if (wanted("repaint"))
            figures.repaint(lines(run(QString::fromStdString(inproc), {"repaint", "2000"},
                                      xEnvironment({"QT_QPA_PLATFORM=offscreen"}))));

        if (wanted("cost")) {
            const QString csv = run(QString::fromStdString(inproc),
                                    {"benchmark", "--benchmark_format=csv", "--benchmark_min_time=1"},
                                    xEnvironment({"QT_QPA_PLATFORM=offscreen"}));
            std::map<std::string, double> ns;
            for (const QString& line : csv.split('\n'))
                if (line.startsWith("\"BM_")) {
                    const QStringList f = line.split(',');
                    ns[f[0].mid(1, f[0].size() - 2).toStdString()] = f[3].toDouble();
                }
            // Instructions per event, from the difference of runs of 200 and 600 events: what
            // both runs spend on starting and ending cancels out.
            const auto instructions = [&](const char* what) {
                const QString inprocPath = QString::fromStdString(inproc);
                const double small = callgrindTotal(inprocPath, what, 200);
                const double large = callgrindTotal(inprocPath, what, 600);
                return large > small && small > 0 ? (large - small) / 400 : -1;
            };
            figures.eventCost("tick", ns["BM_AsteroidTick"] / 1000, instructions("tick"));
            figures.eventCost("click", ns["BM_AsteroidClick"] / 1000, instructions("click"));
        }
    } catch (const Stopped&) {
        std::fprintf(stderr, "driver: stopped\n");
        XCloseDisplay(display);
        return 130;
    }

    const bool all = figures.print();
    XCloseDisplay(display);
    return all ? 0 : 1;
}
