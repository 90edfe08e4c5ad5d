#ifndef GKCONVERT_BENCH_PEAKMEMORY_H
#define GKCONVERT_BENCH_PEAKMEMORY_H

#include <sys/resource.h>

// The most memory the process has held so far, MiB: its peak resident set.
inline double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

#endif
