// Runs the benchmarks, the game and the bare reference program interleaved, and prints one
// table of figures, references, ratios and targets. It runs on the X server named by
// DISPLAY, with no window manager, and watches the screen itself.
//   driver <krellum> <bare> <inproc> <runs>
#include "Desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Both windows stand at (193, 109) with no frame; this point is play field in both.
constexpr int kProbeX = 193 + 180, kProbeY = 109 + 250;
const xsession::Rgb kFieldColour{52, 126, 188};
// The Start button, below the game's menu bar; in the bare window, plain client area.
constexpr int kStartX = 193 + 40, kStartY = 109 + 40;

// The screen, and the mouse.
const xsession::Desktop& desktop()
{
    static const xsession::Desktop display("");
    return display;
}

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

bool waitFor(auto condition, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!condition())
        if (t.elapsed() > timeoutMs)
            return false;
    return true;
}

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
        waitFor([] { return pixel(kProbeX, kProbeY) != kFieldColour; }, 5000);
    }
    pid_t pid() const { return pid_; }
    bool shown() const
    {
        return waitFor([] { return pixel(kProbeX, kProbeY) == kFieldColour; }, 10000);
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

    // CPU time of all its threads so far, in ns, from the scheduler's own accounting.
    double cpuNs() const
    {
        double total = 0;
        const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
        for (const QString& task :
             QDir(QString::fromStdString(tasks)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            std::ifstream stat(tasks + "/" + task.toStdString() + "/schedstat");
            double ns = 0;
            if (stat >> ns)
                total += ns;
        }
        return total;
    }

private:
    pid_t pid_ = -1;
};

void click(int x, int y)
{
    desktop().click(x, y);
}

double startupMs(const std::string& path)
{
    QElapsedTimer t;
    t.start();
    Child child(path);
    if (!child.shown())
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

// A click each second on an object in view, found by its colour in its lane; where none is
// found (always, in the bare window), on the play field.
void clickAnObject()
{
    const xsession::Image lanes = desktop().grab({193, 128, 285, 400});
    for (int laneX : {132, 232})
        for (int y = 0; y < 300; ++y)
            if (lanes.at(laneX, y) != kFieldColour) {
                click(193 + laneX, 128 + y + 20);
                return;
            }
    click(kProbeX, kProbeY);
}

double cpuPercent(const std::string& path, int seconds)
{
    Child child(path);
    if (!child.shown())
        return -1;
    click(kStartX, kStartY);
    sleepMs(1000);
    const double before = child.cpuNs();
    QElapsedTimer t;
    t.start();
    for (int s = 0; s < seconds; ++s) {
        clickAnObject();
        sleepMs(int(std::max<qint64>(0, (s + 1) * 1000 - t.elapsed())));
    }
    return (child.cpuNs() - before) / (t.nsecsElapsed()) * 100.0;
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
    bool pass;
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
    if (argc != 5) {
        std::fprintf(stderr, "usage: driver <krellum> <bare> <inproc> <runs>\n");
        return 2;
    }
    const std::string game = argv[1], bare = argv[2];
    const QString inproc = argv[3];
    const int runs = std::atoi(argv[4]);
    std::vector<Row> rows;
    // KRELLUM_BENCH_ONLY=startup,memory,cpu,pace,repaint,cost picks figures; all by default.
    const QStringList only = qEnvironmentVariable("KRELLUM_BENCH_ONLY").split(',', Qt::SkipEmptyParts);
    const auto wanted = [&](const char* figure) { return only.isEmpty() || only.contains(figure); };

    // The game's and the bare program's medians of a measure taken on each in turn.
    const auto interleaved = [&](auto measure) {
        std::vector<double> g, r;
        for (int i = 0; i < runs; ++i) {
            g.push_back(measure(game));
            r.push_back(measure(bare));
        }
        return std::pair{median(g), median(r)};
    };
    const auto compare = [&](const char* figure, const char* format, double limit,
                             std::pair<double, double> m) {
        rows.push_back({figure, fmt(format, m.first), fmt(format, m.second), fmt("%.2f", m.first / m.second),
                        "<= " + fmt("%.2f", limit), m.first <= limit * m.second});
    };

    if (wanted("startup"))
        compare("start-up (ms to the first frame on the X server)", "%.1f", 1.15, interleaved(startupMs));
    if (wanted("memory"))
        compare("memory (peak resident kB, 5 s into a game)", "%.0f", 1.10, interleaved(memoryKb));
    if (wanted("cpu")) {
        compare("CPU in play (% of one core over 30 s)", "%.3f", 1.3,
                interleaved([](const std::string& path) { return cpuPercent(path, 30); }));
        rows.back().target += " and < 0.5 %";
        rows.back().pass = rows.back().pass && std::stod(rows.back().game) < 0.5;
    }

    // Each timer: the median over runs of its median deviation, and its largest deviation.
    std::map<QString, std::vector<double>> medians[2], largest[2];
    for (int i = 0; wanted("pace") && i < runs; ++i)
        for (int side = 0; side < 2; ++side)
            for (const auto& [timer, values] : lines(run(inproc, {"pace", side ? "bare" : "game", "10"}))) {
                if (values.size() < 2)
                    continue;
                medians[side][timer].push_back(values[0].toDouble());
                largest[side][timer].push_back(values[1].toDouble());
            }
    for (const QString timer : {"Timer1", "Timer2", "Timer3", "Timer4"}) {
        if (!wanted("pace"))
            break;
        const double med = median(medians[0][timer]), refMed = median(medians[1][timer]);
        const auto& l = largest[0][timer];
        const auto& rl = largest[1][timer];
        const double most = l.empty() ? -1 : *std::max_element(l.begin(), l.end());
        const double refMost = rl.empty() ? -1 : *std::max_element(rl.begin(), rl.end());
        rows.push_back({"pace of " + timer.toStdString() + " (ms off its interval: median / largest)",
                        fmt("%.3f", med) + " / " + fmt("%.3f", most),
                        fmt("%.3f", refMed) + " / " + fmt("%.3f", refMost), "", "<= 0.5 / <= 2.5",
                        med <= 0.5 && most <= 2.5 && most >= 0});
    }
    auto r = !wanted("repaint") ? std::map<QString, QStringList>{}
                                : lines(run(inproc, {"repaint", "2000"}, {"QT_QPA_PLATFORM=offscreen"}));
    const auto value = [&](const char* key) { return r[key].isEmpty() ? -1.0 : r[key][0].toDouble(); };
    if (wanted("repaint"))
        rows.push_back(
            {"repaint (pixels per asteroid tick: mean / most)",
             fmt("%.0f", value("mean_pixels")) + " / " + fmt("%.0f", value("most_pixels")),
             fmt("%.0f", value("squares_pixels")) + " (two squares)", "",
             "old and new squares only, never the window",
             value("outside_squares") == 0 && value("whole_window") == 0 && value("most_pixels") > 0});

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
    for (const auto& [name, what] :
         std::map<std::string, QString>{{"BM_AsteroidTick", "tick"}, {"BM_AsteroidClick", "click"}}) {
        if (!wanted("cost"))
            break;
        const double small = callgrindTotal(inproc, what, 200), large = callgrindTotal(inproc, what, 600);
        rows.push_back(
            {"event cost of a " + what.toStdString() + " (handler + repaint: CPU us / instructions)",
             fmt("%.1f", ns[name] / 1000) + " / " + fmt("%.0f", (large - small) / 400), "", "", "reported",
             large > small});
    }

    std::printf("| Figure | Krellum | Reference | Ratio | Target | Result |\n|---|---|---|---|---|---|\n");
    bool all = true;
    for (const Row& row : rows) {
        std::printf("| %s | %s | %s | %s | %s | %s |\n", row.figure.c_str(), row.game.c_str(),
                    row.reference.c_str(), row.ratio.c_str(), row.target.c_str(), row.pass ? "pass" : "FAIL");
        all = all && row.pass;
    }
    return all ? 0 : 1;
}
