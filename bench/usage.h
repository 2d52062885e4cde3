// What the kernel counts for a running process, read from /proc.
#pragma once

#include <sys/types.h>

// The scheduler's counts for a process's threads so far: the time they ran, in ns, and the
// times they went to sleep of their own accord (each a wake-up to come), for all the threads
// together and for the main one alone.
struct Usage {
    double cpuNs = 0, wakeups = 0;
    double mainCpuNs = 0, mainWakeups = 0;
};

Usage usage(pid_t pid);

// The process's peak resident memory in kB, -1 if it cannot be read.
long peakKb(pid_t pid);

// CLOCK_MONOTONIC in ns: one clock for the driver and the programs it measures.
long long monotonicNs();
