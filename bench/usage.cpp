#include "usage.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <string>
#include <time.h>

namespace {

// The value after `key` in a /proc status file, -1 if there is none.
double statusValue(const std::string& path, const std::string& key)
{
    std::ifstream status(path);
    std::string word;
    while (status >> word) {
        double value = 0;
        if (word == key && status >> value)
            return value;
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

} // namespace

Usage usage(pid_t pid)
{
    Usage u;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return u;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = tasks + "/" + entry->d_name;
        // schedstat's first figure is the time the thread has run, in ns.
        std::ifstream stat(task + "/schedstat");
        double ns = 0;
        if (!(stat >> ns))
            continue; // the thread ended meanwhile
        const double wakeups = std::max(0.0, statusValue(task + "/status", "voluntary_ctxt_switches:"));
        u.cpuNs += ns;
        u.wakeups += wakeups;
        if (std::stol(entry->d_name) == pid) {
            u.mainCpuNs = ns;
            u.mainWakeups = wakeups;
        }
    }
    closedir(dir);
    return u;
}

long peakKb(pid_t pid)
{
    return long(statusValue("/proc/" + std::to_string(pid) + "/status", "VmHWM:"));
}

long long monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}
