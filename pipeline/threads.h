// Number of worker threads of a run.
#pragma once

#include <cstddef>

namespace pipeline {

// Largest number of worker threads a run uses.
inline constexpr int kMaxThreads = 1024;

// The worker threads of this run: PARTSCORE_THREADS when it is set, otherwise every CPU the
// process may run on (its affinity mask, lowered to a cgroup CPU quota where one is set), at most
// kMaxThreads. A PARTSCORE_THREADS that is not a whole number from 1 to kMaxThreads is reported
// on standard error, naming program, and gives 0. The value is worked out on the first call and
// kept.
int threads(const char *program);

// Keeps what each thread the process starts takes of its address space small, so that a limit
// on it (ulimit -v) leaves room for many: thread stacks of kThreadStack bytes (the searches keep
// their paths on the heap), and at most kMallocArenas malloc arenas in all instead of one of
// 64 MiB per thread. Call before any thread starts.
inline constexpr size_t kThreadStack = size_t{1} << 20;
inline constexpr int kMallocArenas = 2;
void limit_thread_memory();

// CPUs the process may use: its affinity mask, lowered to its cgroup CPU quota (rounded up).
int available_cpus();

}  // namespace pipeline
