#pragma once

// What a benchmark program reads about its own process: its memory from
// /proc/self/status, its CPU time, and the median of repeated figures.
#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <ctime>
#include <vector>

// A "kB" line of /proc/self/status: "VmRSS:" (resident now), "VmHWM:" (the
// peak since the start, or since "5" was written to /proc/self/clear_refs).
// 0 when it cannot be read.
inline long processStatusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix(key);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLong();
    return 0;
}

// The CPU time the process has used, in ms: on a machine shared with other
// work it tells the program's own cost where the wall time cannot.
inline double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
