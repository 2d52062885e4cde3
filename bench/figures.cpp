#include "figures.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {

// The median of what was measured; -1, which fails the row, if any run measured nothing.
double median(std::vector<double> v)
{
    if (std::any_of(v.begin(), v.end(), [](double x) { return x < 0; }))
        return -1;
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string fmt(const char* f, double v)
{
    char b[64];
    std::snprintf(b, sizeof b, f, v);
    return b;
}

} // namespace

TimerLogs timerLogs(const std::string& output, long long from, long long to, long long countTo)
{
    TimerLogs logs;
    std::istringstream in(output);
    std::string line;
    long long lastTick = -1'000'000'000;
    int deadlines = 0, input = 0;
    bool logged = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key, name;
        long long at = 0;
        if (!(words >> key >> name >> at))
            continue;
        if (key == "tick") {
            double deviation = -1;
            words >> deviation;
            logged = true;
            // Ticks within a millisecond of the one before share its wake-up.
            if (at >= from && at <= countTo && at - lastTick > 1'000'000)
                ++deadlines;
            lastTick = at;
            if (at >= from && at <= to && deviation >= 0)
                logs.deviations[name].push_back(deviation);
        } else if (key == "input" && (name == "press" || name == "release") && at >= from && at <= countTo) {
            // What wakes the program is a press or a release: the motion that takes the
            // pointer to a click comes in the same read as the press. (In a bare Qt window on
            // this X server, the session helper's click, a motion, a press and a release, woke
            // each of Qt's two threads about twice; the press and release without the motion
            // did the same, and a motion alone woke each once.) A key is a press and a release.
            ++input;
        }
    }
    if (logged && countTo > from) {
        logs.deadlinesPerSecond = deadlines / ((countTo - from) / 1e9);
        logs.inputPerSecond = input / ((countTo - from) / 1e9);
    }
    return logs;
}

void Figures::compare(const std::string& figure, const char* format, double game, double reference,
                      double limit)
{
    const bool target = limit > 0;
    rows_.push_back({figure, fmt(format, game), fmt(format, reference), fmt("%.2f", game / reference),
                     target ? "<= " + fmt("%.2f", limit) : "reported",
                     game >= 0 && reference > 0 && (!target || game <= limit * reference)});
}

// Runs taken in pairs, one of each close together in time: what the machine was doing then
// weighs on both, and the ratio is the median of the pairs' ratios; beside it, each side's
// median.
void Figures::paired(const std::string& figure, const char* format, const std::vector<double>& game,
                     const std::vector<double>& reference, double limit)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < game.size() && i < reference.size(); ++i)
        ratios.push_back(game[i] > 0 && reference[i] > 0 ? game[i] / reference[i] : -1);
    const double ratio = median(ratios);
    rows_.push_back({figure + ", median of " + std::to_string(ratios.size()) + " pairs' ratios",
                     fmt(format, median(game)), fmt(format, median(reference)), fmt("%.2f", ratio),
                     "<= " + fmt("%.2f", limit), ratio > 0 && ratio <= limit});
}

void Figures::startup(const std::vector<double>& gameMs, const std::vector<double>& bareMs)
{
    paired("start-up (ms to the first frame: map event, then a pixel polled each ms) vs bare", "%.1f", gameMs,
           bareMs, 1.05);
}

void Figures::memory(const std::vector<double>& gameKb, const std::vector<double>& bareKb)
{
    paired("memory (peak resident kB, 5 s into a game) vs bare", "%.0f", gameKb, bareKb, 1.05);
}

// How far the game's figure over the peer's swung from run to run, each run's game set against
// the peer's run right after it: the least, the median and the most of those ratios.
void Figures::spread(const std::string& figure, const std::vector<double>& game,
                     const std::vector<double>& peer)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < game.size() && i < peer.size(); ++i)
        if (game[i] >= 0 && peer[i] > 0)
            ratios.push_back(game[i] / peer[i]);
    std::sort(ratios.begin(), ratios.end());
    if (ratios.empty())
        return;
    rows_.push_back({figure + ", run by run (least / median / most of " + std::to_string(ratios.size()) + ")",
                     fmt("%.2f", ratios.front()) + " / " + fmt("%.2f", median(ratios)) + " / " +
                         fmt("%.2f", ratios.back()),
                     "", "", "reported", true});
}

void Figures::cpu(int seconds, const std::vector<double>& game, const std::vector<double>& peer,
                  const std::vector<double>& floor, const std::vector<double>& bare)
{
    const std::string over = " (% of one core over " + std::to_string(seconds) + " s)";
    compare("CPU in play" + over + " vs the same-work Qt peer", "%.3f", median(game), median(peer), 0.85);
    spread("CPU in play vs the peer", game, peer);
    compare("CPU in play vs the Xlib floor (long goal <= 2.5)", "%.3f", median(game), median(floor), 0);
    compare("CPU in play vs the bare program", "%.3f", median(game), median(bare), 0);
}

void Figures::wakeupCost(const std::vector<double>& gameUs, const std::vector<double>& peerUs)
{
    compare(
        "cost of a main-thread wake-up in play (its CPU us per voluntary switch) vs the same-work Qt peer",
        "%.1f", median(gameUs), median(peerUs), 1.00);
    spread("cost of a main-thread wake-up vs the peer's", gameUs, peerUs);
}

// The least the game can wake for: each distinct deadline of its timers, each input event the
// player gives it, and once a second more. An input event wakes Qt's thread that reads the X
// connection as well as the main thread, and counts once all the same.
void Figures::wakeups(const std::vector<double>& all, const std::vector<double>& main,
                      const std::vector<TimerLogs>& game,
                      const std::map<std::string, std::vector<double>>& others)
{
    std::vector<double> deadlines, input;
    for (const TimerLogs& logs : game) {
        deadlines.push_back(logs.deadlinesPerSecond);
        input.push_back(logs.inputPerSecond);
    }
    const double d = median(deadlines), i = median(input), wakeups = median(all);
    const double budget = d >= 0 && i >= 0 ? d + i + 1 : -1;
    std::string reference = fmt("%.1f", budget) + " = " + fmt("%.1f", d) + " deadlines + " + fmt("%.1f", i) +
                            " presses and releases + 1";
    for (const auto& [name, values] : others)
        reference += "; " + name + " " + fmt("%.1f", median(values));
    rows_.push_back(
        {"wake-ups in play (a second, all threads; main thread) vs the timers' distinct deadlines, "
         "the player's input events and one more, a second",
         fmt("%.1f", wakeups) + "; " + fmt("%.1f", median(main)), reference, fmt("%.2f", wakeups / budget),
         "<= 1.00", wakeups >= 0 && budget > 0 && wakeups <= budget});
}

void Figures::pace(const std::vector<TimerLogs>& game, const std::vector<TimerLogs>& bare)
{
    // Each timer's deviations over all runs together.
    const auto pooled = [](const std::vector<TimerLogs>& runs, const std::string& timer) {
        std::vector<double> all;
        for (const TimerLogs& logs : runs)
            if (auto it = logs.deviations.find(timer); it != logs.deviations.end())
                all.insert(all.end(), it->second.begin(), it->second.end());
        return all;
    };
    for (const std::string timer : {"Timer1", "Timer2", "Timer3", "Timer4"}) {
        const std::vector<double> d = pooled(game, timer), rd = pooled(bare, timer);
        const double med = median(d), most = d.empty() ? -1 : *std::max_element(d.begin(), d.end());
        const double refMost = rd.empty() ? -1 : *std::max_element(rd.begin(), rd.end());
        rows_.push_back({"pace of " + timer + " (ms off its interval: median / largest, over " +
                             std::to_string(d.size()) + " ticks)",
                         fmt("%.3f", med) + " / " + fmt("%.3f", most),
                         fmt("%.3f", median(rd)) + " / " + fmt("%.3f", refMost) + " (bare)", "",
                         "<= 0.5 / <= 2.5", med >= 0 && med <= 0.5 && most >= 0 && most <= 2.5});
    }
    std::vector<double> deadlines, bareDeadlines;
    for (const TimerLogs& logs : game)
        deadlines.push_back(logs.deadlinesPerSecond);
    for (const TimerLogs& logs : bare)
        bareDeadlines.push_back(logs.deadlinesPerSecond);
    rows_.push_back({"wake-ups the timers alone need in play (distinct deadlines a second)",
                     fmt("%.1f", median(deadlines)), fmt("%.1f", median(bareDeadlines)) + " (bare)", "",
                     "reported", median(deadlines) >= 0});
}

void Figures::wayland(int seconds, const std::vector<double>& game, const std::vector<double>& peer)
{
    compare("CPU in play on Wayland, under weston (% of one core over " + std::to_string(seconds) +
                " s) vs the same-work Qt peer on Wayland",
            "%.3f", median(game), median(peer), 0);
}

void Figures::repaint(std::map<QString, QStringList> r)
{
    const auto value = [&](const char* key) { return r[key].isEmpty() ? -1.0 : r[key][0].toDouble(); };
    rows_.push_back({"repaint (pixels per asteroid tick: mean / most)",
                     fmt("%.0f", value("mean_pixels")) + " / " + fmt("%.0f", value("most_pixels")),
                     fmt("%.0f", value("squares_pixels")) + " (two squares); " +
                         fmt("%.0f", value("uncovered_pixels")) + " (what the moves uncover)",
                     fmt("%.2f", value("mean_pixels") / value("squares_pixels")),
                     "mean <= 1500, inside the old and new squares",
                     value("outside_squares") == 0 && value("whole_window") == 0 &&
                         value("most_pixels") > 0 && value("mean_pixels") <= 1500});
}

void Figures::eventCost(const std::string& what, double us, double instructions)
{
    // The instructions of a tick before the game was made cheaper, for reference.
    constexpr double kTickBefore = 59627;
    const double limit = what == "tick" ? 30000 : 120000;
    rows_.push_back({"event cost of a " + what + " (handler + repaint: CPU us / instructions)",
                     fmt("%.1f", us) + " / " + fmt("%.0f", instructions),
                     what == "tick" ? fmt("%.0f", kTickBefore) + " instructions before" : "", "",
                     "<= " + fmt("%.0f", limit) + " instructions",
                     instructions > 0 && instructions <= limit});
}

bool Figures::print() const
{
    std::printf("| Figure | Krellum | Reference | Ratio | Target | Result |\n|---|---|---|---|---|---|\n");
    bool all = true;
    for (const Row& row : rows_) {
        std::printf("| %s | %s | %s | %s | %s | %s |\n", row.figure.c_str(), row.game.c_str(),
                    row.reference.c_str(), row.ratio.c_str(), row.target.c_str(), row.pass ? "pass" : "FAIL");
        all = all && row.pass;
    }
    return all;
}
