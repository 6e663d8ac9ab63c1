/*
 * Works out how many worker threads a run gets and limits the memory each one reserves. threads
 * takes the environment's number if there is one and otherwise asks available_cpus, which starts
 * from the affinity mask and lowers it to the smallest cgroup quota found. The quota helpers
 * return 0 for "no limit", so callers test for a positive value before comparing.
 */
#include "pipeline/threads.h"

#include <pthread.h>
#include <sched.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "text/messages.h"

namespace pipeline {

namespace {

// CPUs allowed by a cgroup v2 "cpu.max" ("<quota> <period>" or "max <period>"), or by the
// cgroup v1 pair cpu.cfs_quota_us / cpu.cfs_period_us of dir; 0 when there is no quota.
long quota_cpus(const std::string &dir) {
  long quota = -1, period = 0;
  std::ifstream v2(dir + "/cpu.max");
  std::string q;
  if (v2 >> q >> period) {
    if (q == "max") return 0;
    quota = std::strtol(q.c_str(), nullptr, 10);
  } else {
    std::ifstream qf(dir + "/cpu.cfs_quota_us"), pf(dir + "/cpu.cfs_period_us");
    if (!(qf >> quota) || !(pf >> period)) return 0;
  }
  // A cgroup v1 quota of -1 means unlimited and ends here; the test also keeps a zero period out
  // of the division.
  if (quota <= 0 || period <= 0) return 0;
  // Rounds up, so a part of a CPU still counts as one: 150000 over 100000 gives 249999 / 100000 =
  // 2.
  return (quota + period - 1) / period;
}

// The lowest CPU quota of the process's cgroup and its parents, 0 when none is set.
long cgroup_cpus() {
  std::ifstream in("/proc/self/cgroup");
  long best = 0;
  for (std::string line; std::getline(in, line);) {
    // "<id>:<controllers>:<path>": the v2 line has no controllers, v1 lines name "cpu".
    const size_t a = line.find(':'), b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos) continue;
    const std::string controllers = line.substr(a + 1, b - a - 1);
    std::string path = line.substr(b + 1);
    std::string root;
    if (controllers.empty()) {
      root = "/sys/fs/cgroup";
    } else {
      std::stringstream ss(controllers);
      bool cpu = false;
      for (std::string c; std::getline(ss, c, ',');) cpu = cpu || c == "cpu";
      if (!cpu) continue;
      // The v1 directory carries the whole controller list as its name, such as "cpu,cpuacct".
      root = "/sys/fs/cgroup/" + controllers;
    }
    // A parent's quota binds its children too, so each level is read: "/a/b", then "/a", then the
    // empty path, which is the root itself.
    for (;;) {
      const long n = quota_cpus(root + path);
      if (n > 0 && (best == 0 || n < best)) best = n;
      if (path.empty() || path == "/") break;
      path.erase(path.find_last_of('/'));
    }
  }
  return best;
}

int from_environment(const char *program) {
  const char *value = std::getenv("PARTSCORE_THREADS");
  if (!value) return 0;
  errno = 0;
  char *end = nullptr;
  const long n = std::strtol(value, &end, 10);
  // strtol accepts leading blanks and a sign, hence the test of the first character, which also
  // rejects an empty value. The end pointer catches "8x" and errno a number too large for long.
  if (*value < '0' || *value > '9' || *end != '\0' || errno != 0 || n < 1 || n > kMaxThreads) {
    std::fputs(text::bad_thread_count(program, value, kMaxThreads).c_str(), stderr);
    return -1;
  }
  return static_cast<int>(n);
}

}  // namespace

void limit_thread_memory() {
#ifdef __GLIBC__
  mallopt(M_ARENA_MAX, kMallocArenas);
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) == 0) {
    // std::thread has no stack size setting, so the process-wide default is changed; it applies
    // only to threads created afterwards.
    if (pthread_attr_setstacksize(&attr, kThreadStack) == 0) pthread_setattr_default_np(&attr);
    pthread_attr_destroy(&attr);
  }
#endif
}

int available_cpus() {
  long n = 0;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
  if (n <= 0) n = static_cast<long>(std::thread::hardware_concurrency());
  if (n <= 0) n = 1;
  const long quota = cgroup_cpus();
  if (quota > 0 && quota < n) n = quota;
  return static_cast<int>(n > kMaxThreads ? kMaxThreads : n);
}

int threads(const char *program) {
  // The static is initialised once even with concurrent callers. A failure's 0 is kept as well, so
  // its message appears once and a later program argument has no effect.
  static const int n = [program] {
    const int env = from_environment(program);
    if (env < 0) return 0;
    return env > 0 ? env : available_cpus();
  }();
  return n;
}

}  // namespace pipeline
