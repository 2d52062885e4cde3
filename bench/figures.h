// The bench's table: each figure with its reference, ratio and target, from what was measured.
#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <vector>

// What a run of the game or the bare window measured from inside logged over its stretch of
// play (inproc pace): each timer's ticks' deviations from their intervals, the distinct
// deadlines the timers woke the program for and the player's input events, a second. -1 where
// the run logged nothing.
struct TimerLogs {
    std::map<std::string, std::vector<double>> deviations; // ms
    double deadlinesPerSecond = -1;
    double inputPerSecond = -1;
};

// The log of a run from inside, over the stretch [from, to] for the pace and [from, countTo]
// for the wake-ups (CLOCK_MONOTONIC ns).
TimerLogs timerLogs(const std::string& output, long long from, long long to, long long countTo);

class Figures {
public:
    void startup(const std::vector<double>& gameMs, const std::vector<double>& bareMs);
    void memory(const std::vector<double>& gameKb, const std::vector<double>& bareKb);
    void cpu(int seconds, const std::vector<double>& game, const std::vector<double>& peer,
             const std::vector<double>& floor, const std::vector<double>& bare);
    void wakeupCost(const std::vector<double>& gameUs, const std::vector<double>& peerUs);
    void wakeups(const std::vector<double>& all, const std::vector<double>& main,
                 const std::vector<TimerLogs>& game,
                 const std::map<std::string, std::vector<double>>& others);
    void pace(const std::vector<TimerLogs>& game, const std::vector<TimerLogs>& bare);
    void wayland(int seconds, const std::vector<double>& game, const std::vector<double>& peer);
    void repaint(std::map<QString, QStringList> values);
    void eventCost(const std::string& what, double us, double instructions);

    /** Prints the table; whether every target holds. */
    bool print() const;

private:
    struct Row {
        std::string figure, game, reference, ratio, target;
        bool pass; // the target holds, or a figure only reported was measured
    };
    void paired(const std::string& figure, const char* format, const std::vector<double>& game,
                const std::vector<double>& reference, double limit);
    void compare(const std::string& figure, const char* format, double game, double reference, double limit);
    void spread(const std::string& figure, const std::vector<double>& game, const std::vector<double>& peer);

    std::vector<Row> rows_;
};
