// Runs the benchmarks and prints one table of figures, references, ratios and targets. The
// programs measured from outside run interleaved (the game, the same-work Qt peer, the Xlib
// floor, the bare Qt program, the game, ...) on the X server named by DISPLAY, with no window
// manager; the driver watches the screen and plays through the session helper's library, and
// watches for a window's map with Xlib.
//   driver <krellum> <peer> <floor> <bare> <inproc> <runs>
#include "Desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Every window stands at (193, 109) with no frame; this point is play field in all of them.
constexpr int kProbeX = 193 + 180, kProbeY = 109 + 250;
const xsession::Rgb kFieldColour{52, 126, 188};
// The Start button, below the game's menu bar; in the other windows, plain client area.
constexpr int kStartX = 193 + 40, kStartY = 109 + 40;
// The play field's lanes, below the menu bar.
constexpr int kLanesX = 193, kLanesY = 128, kLanesW = 285, kLanesH = 400;

// The screen, the mouse and the keyboard.
const xsession::Desktop& desktop()
{
    static const xsession::Desktop display("");
    return display;
}

// The same server, for its map events.
Display* display = nullptr;

xsession::Rgb pixel(int x, int y)
{
    return desktop().pixel(x, y);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void sleepMs(int ms)
{
    QThread::msleep(ms);
}

bool waitFor(auto condition, int timeoutMs, int pollMs = 0)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        if (pollMs)
            sleepMs(pollMs);
    }
    return true;
}

// What the scheduler counted for all of a process's threads so far: CPU time in ns, and the
// times a thread went to sleep of its own accord (a wake-up each), for all and for the main one.
struct Usage {
    double cpuNs = 0;
    double wakeups = 0, mainWakeups = 0;
};

class Child {
public:
    explicit Child(const std::string& path)
    {
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0)
            pid_ = -1;
    }
    ~Child()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        // The next run starts on a screen without the window.
        waitFor([] { return pixel(kProbeX, kProbeY) != kFieldColour; }, 5000, 1);
    }
    pid_t pid() const { return pid_; }
    bool shown() const
    {
        return waitFor([] { return pixel(kProbeX, kProbeY) == kFieldColour; }, 10000, 1);
    }

    // Peak resident memory in kB.
    long peakKb() const
    {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string key;
        while (status >> key) {
            long kb = 0;
            if (key == "VmHWM:" && status >> kb)
                return kb;
            status.ignore(1 << 12, '\n');
        }
        return -1;
    }

    Usage usage() const
    {
        Usage u;
        const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
        for (const QString& task :
             QDir(QString::fromStdString(tasks)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const std::string dir = tasks + "/" + task.toStdString();
            std::ifstream stat(dir + "/schedstat");
            double ns = 0;
            if (stat >> ns)
                u.cpuNs += ns;
            std::ifstream status(dir + "/status");
            std::string key;
            while (status >> key) {
                double n = 0;
                if (key == "voluntary_ctxt_switches:" && status >> n) {
                    u.wakeups += n;
                    if (task.toInt() == pid_)
                        u.mainWakeups += n;
                }
                status.ignore(1 << 12, '\n');
            }
        }
        return u;
    }

private:
    pid_t pid_ = -1;
};

void click(int x, int y)
{
    desktop().click(x, y);
}

// From the start of the program to its first frame: the map of its window, then one pixel
// of the field polled every millisecond until it has the field's colour.
double startupMs(const std::string& path)
{
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);
    QElapsedTimer t;
    t.start();
    Child child(path);
    bool mapped = false;
    while (!mapped && t.elapsed() < 10000) {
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
    if (!mapped || !child.shown())
        return -1;
    return t.nsecsElapsed() / 1e6;
}

double memoryKb(const std::string& path)
{
    Child child(path);
    if (!child.shown())
        return -1;
    click(kStartX, kStartY);
    sleepMs(5000);
    return double(child.peakKb());
}

// The play field's lanes as they stand: the asteroid's column and the planet's.
std::vector<xsession::Rgb> lanes()
{
    const xsession::Image image = desktop().grab({kLanesX, kLanesY, kLanesW, kLanesH});
    std::vector<xsession::Rgb> out;
    if (image.width < kLanesW || image.height < kLanesH)
        return out;
    for (int laneX : {132, 232})
        for (int y = 0; y < 300; ++y)
            out.push_back(image.at(laneX, y));
    return out;
}

// The player, once a second: a click on an object in view, found by its colour in its lane,
// or on the play field where there is none (always, in the bare window). Objects in view that
// stood still for a whole second mean the game is over: New (F2) and Start again.
class Player {
public:
    void play()
    {
        const std::vector<xsession::Rgb> now = lanes();
        const auto object =
            std::find_if(now.begin(), now.end(), [](const xsession::Rgb& p) { return p != kFieldColour; });
        if (object != now.end() && now == last_) {
            desktop().key("F2");
            click(kStartX, kStartY);
            ++newGames;
            last_.clear();
            return;
        }
        last_ = now;
        if (object == now.end()) {
            click(kProbeX, kProbeY);
            return;
        }
        const int i = int(object - now.begin());
        click(kLanesX + (i < 300 ? 132 : 232), kLanesY + i % 300 + 20);
    }
    int newGames = 0;

private:
    std::vector<xsession::Rgb> last_;
};

struct InPlay {
    double cpuPercent = -1, wakeups = -1, mainWakeups = -1;
};

InPlay inPlay(const std::string& path, int seconds)
{
    Child child(path);
    if (!child.shown())
        return {};
    click(kStartX, kStartY);
    sleepMs(1000);
    const Usage before = child.usage();
    QElapsedTimer t;
    t.start();
    Player player;
    for (int s = 0; s < seconds; ++s) {
        player.play();
        sleepMs(int(std::max<qint64>(0, (s + 1) * 1000 - t.elapsed())));
    }
    const Usage after = child.usage();
    const double s = t.nsecsElapsed() / 1e9;
    return {(after.cpuNs - before.cpuNs) / (s * 1e9) * 100.0, (after.wakeups - before.wakeups) / s,
            (after.mainWakeups - before.mainWakeups) / s};
}

QString run(const QString& program, const QStringList& args, const QStringList& env = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const QString& kv : env)
        e.insert(kv.section('=', 0, 0), kv.section('=', 1));
    p.setProcessEnvironment(e);
    p.start(program, args);
    p.waitForFinished(-1);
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
    const QString out = QDir::temp().filePath(QString("krellum-callgrind-%1-%2").arg(what).arg(n));
    run("valgrind",
        {"--tool=callgrind", "--callgrind-out-file=" + out, inproc, "count", what, QString::number(n)},
        {"QT_QPA_PLATFORM=offscreen"});
    std::ifstream file(out.toStdString());
    std::string line;
    double total = -1;
    while (std::getline(file, line))
        if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0)
            total = std::stod(line.substr(line.find(':') + 1));
    QFile::remove(out);
    return total;
}

struct Row {
    std::string figure, game, reference, ratio, target;
    bool pass; // the target holds, or a figure only reported was measured
};

std::string fmt(const char* f, double v)
{
    char b[64];
    std::snprintf(b, sizeof b, f, v);
    return b;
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
    const std::string game = argv[1], peer = argv[2], floor = argv[3], bare = argv[4];
    const QString inproc = argv[5];
    const int runs = std::max(1, std::atoi(argv[6]));
    // Seconds of play per CPU run.
    const int seconds = qEnvironmentVariableIsSet("KRELLUM_BENCH_SECONDS")
                            ? qEnvironmentVariableIntValue("KRELLUM_BENCH_SECONDS")
                            : 30;
    std::vector<Row> rows;
    // KRELLUM_BENCH_ONLY=startup,memory,cpu,pace,repaint,cost picks figures; all by default.
    const QStringList only = qEnvironmentVariable("KRELLUM_BENCH_ONLY").split(',', Qt::SkipEmptyParts);
    const auto wanted = [&](const char* figure) { return only.isEmpty() || only.contains(figure); };

    // Each program's median of a measure taken on each in turn, n times over.
    const auto interleaved = [&](const std::vector<std::string>& programs, int n, auto measure) {
        std::map<std::string, std::vector<double>> values;
        for (int i = 0; i < n; ++i)
            for (const std::string& program : programs)
                values[program].push_back(measure(program));
        std::map<std::string, double> medians;
        for (const auto& [program, v] : values)
            medians[program] = median(v);
        return medians;
    };
    const auto compare = [&](const std::string& figure, const char* format, double game, double reference,
                             double limit) {
        const bool target = limit > 0;
        rows.push_back({figure, fmt(format, game), fmt(format, reference), fmt("%.2f", game / reference),
                        target ? "<= " + fmt("%.2f", limit) : "reported",
                        game >= 0 && reference > 0 && (!target || game <= limit * reference)});
    };

    if (wanted("startup")) {
        auto m = interleaved({game, bare}, std::max(runs, 7), startupMs);
        compare("start-up (ms to the first frame: map event, then a pixel polled each ms) vs bare", "%.1f",
                m[game], m[bare], 1.05);
    }
    if (wanted("memory")) {
        auto m = interleaved({game, bare}, runs, memoryKb);
        compare("memory (peak resident kB, 5 s into a game) vs bare", "%.0f", m[game], m[bare], 1.05);
    }
    if (wanted("cpu")) {
        std::map<std::string, std::vector<InPlay>> play;
        for (int i = 0; i < runs; ++i)
            for (const std::string& program : {game, peer, floor, bare})
                play[program].push_back(inPlay(program, seconds));
        const auto med = [&](const std::string& program, double InPlay::*figure) {
            std::vector<double> v;
            for (const InPlay& p : play[program])
                v.push_back(p.*figure);
            return median(v);
        };
        const double cpu = med(game, &InPlay::cpuPercent);
        const std::string over = " (% of one core over " + std::to_string(seconds) + " s)";
        compare("CPU in play" + over + " vs the same-work Qt peer", "%.3f", cpu,
                med(peer, &InPlay::cpuPercent), 0.85);
        compare("CPU in play vs the Xlib floor (long goal <= 2.5)", "%.3f", cpu,
                med(floor, &InPlay::cpuPercent), 0);
        compare("CPU in play vs the bare program", "%.3f", cpu, med(bare, &InPlay::cpuPercent), 0);
        const double wakeups = med(game, &InPlay::wakeups);
        std::string references;
        for (const auto& [name, program] : {std::pair{"peer", peer}, {"floor", floor}, {"bare", bare}})
            references += (references.empty() ? "" : ", ") + std::string(name) + " " +
                          fmt("%.1f", med(program, &InPlay::wakeups));
        rows.push_back({"wake-ups in play (a second, all threads; main thread)",
                        fmt("%.1f", wakeups) + "; " + fmt("%.1f", med(game, &InPlay::mainWakeups)),
                        references, "", "<= 20", wakeups >= 0 && wakeups <= 20});
    }

    // Each timer's deviations over all runs together, so that Timer1 is seen at least 60 times.
    const int paceSeconds = std::max(10, (60 + runs - 1) / runs + 2);
    std::map<QString, std::vector<double>> deviations[2];
    for (int i = 0; wanted("pace") && i < runs; ++i)
        for (int side = 0; side < 2; ++side)
            for (const auto& [timer, values] :
                 lines(run(inproc, {"pace", side ? "bare" : "game", QString::number(paceSeconds)})))
                for (const QString& v : values)
                    deviations[side][timer].push_back(v.toDouble());
    for (const QString timer : {"Timer1", "Timer2", "Timer3", "Timer4"}) {
        if (!wanted("pace"))
            break;
        const auto& d = deviations[0][timer];
        const auto& rd = deviations[1][timer];
        const double med = median(d), most = d.empty() ? -1 : *std::max_element(d.begin(), d.end());
        const double refMost = rd.empty() ? -1 : *std::max_element(rd.begin(), rd.end());
        rows.push_back({"pace of " + timer.toStdString() + " (ms off its interval: median / largest, over " +
                            std::to_string(d.size()) + " ticks)",
                        fmt("%.3f", med) + " / " + fmt("%.3f", most),
                        fmt("%.3f", median(rd)) + " / " + fmt("%.3f", refMost) + " (bare)", "",
                        "<= 0.5 / <= 2.5", med <= 0.5 && most <= 2.5 && most >= 0});
    }
    if (wanted("pace"))
        rows.push_back({"wake-ups the timers alone need in play (distinct deadlines a second)",
                        fmt("%.1f", median(deviations[0]["wakeups"])),
                        fmt("%.1f", median(deviations[1]["wakeups"])) + " (bare)", "", "reported",
                        !deviations[0]["wakeups"].empty()});
    auto r = !wanted("repaint") ? std::map<QString, QStringList>{}
                                : lines(run(inproc, {"repaint", "2000"}, {"QT_QPA_PLATFORM=offscreen"}));
    const auto value = [&](const char* key) { return r[key].isEmpty() ? -1.0 : r[key][0].toDouble(); };
    if (wanted("repaint"))
        rows.push_back({"repaint (pixels per asteroid tick: mean / most)",
                        fmt("%.0f", value("mean_pixels")) + " / " + fmt("%.0f", value("most_pixels")),
                        fmt("%.0f", value("squares_pixels")) + " (two squares); " +
                            fmt("%.0f", value("uncovered_pixels")) + " (what the moves uncover)",
                        fmt("%.2f", value("mean_pixels") / value("squares_pixels")),
                        "mean <= 1500, inside the old and new squares",
                        value("outside_squares") == 0 && value("whole_window") == 0 &&
                            value("most_pixels") > 0 && value("mean_pixels") <= 1500});

    const QString csv = !wanted("cost")
                            ? QString()
                            : run(inproc, {"benchmark", "--benchmark_format=csv", "--benchmark_min_time=1"},
                                  {"QT_QPA_PLATFORM=offscreen"});
    std::map<std::string, double> ns;
    for (const QString& line : csv.split('\n'))
        if (line.startsWith("\"BM_")) {
            const QStringList f = line.split(',');
            ns[f[0].mid(1, f[0].size() - 2).toStdString()] = f[3].toDouble();
        }
    // The instructions of a tick before the game was made cheaper; the target is half of it.
    constexpr double kTickBefore = 59627;
    for (const auto& [name, what] :
         std::map<std::string, QString>{{"BM_AsteroidTick", "tick"}, {"BM_AsteroidClick", "click"}}) {
        if (!wanted("cost"))
            break;
        const double small = callgrindTotal(inproc, what, 200), large = callgrindTotal(inproc, what, 600);
        const double instructions = (large - small) / 400;
        const bool tick = what == "tick";
        rows.push_back(
            {"event cost of a " + what.toStdString() + " (handler + repaint: CPU us / instructions)",
             fmt("%.1f", ns[name] / 1000) + " / " + fmt("%.0f", instructions),
             tick ? fmt("%.0f", kTickBefore) + " (before)" : "",
             tick ? fmt("%.2f", instructions / kTickBefore) : "", tick ? "<= 0.50" : "reported",
             large > small && (!tick || instructions <= kTickBefore / 2)});
    }

    std::printf("| Figure | Krellum | Reference | Ratio | Target | Result |\n|---|---|---|---|---|---|\n");
    bool all = true;
    for (const Row& row : rows) {
        std::printf("| %s | %s | %s | %s | %s | %s |\n", row.figure.c_str(), row.game.c_str(),
                    row.reference.c_str(), row.ratio.c_str(), row.target.c_str(), row.pass ? "pass" : "FAIL");
        all = all && row.pass;
    }
    XCloseDisplay(display);
    return all ? 0 : 1;
}
