// Measures one program the way bench/startup/run compares the game with the bare SDL program:
//   vt_bench_launch startup RUNS -- CMD... [-- CMD...]
//                                          time from spawn to the first presented frame (the
//                                          program's "vt-first-present" stamp) and peak RSS;
//                                          several commands are launched in turn, run by run, so
//                                          a busy machine slows them alike (figures _1, _2, ...)
//   vt_bench_launch idle SECONDS -- CMD...   CPU used over SECONDS on a still screen, after a
//                                          two-second settle, then SIGTERM
// Prints one "name value unit" line per figure (medians over the runs).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

long long MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

pid_t Spawn(char** cmd, int* stderrRead) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  setenv("VT_STARTUP_STAMP", "1", 1);
  pid_t pid = -1;
  if (posix_spawnp(&pid, cmd[0], &fa, nullptr, cmd, environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  *stderrRead = fds[0];
  return pid;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// utime + stime of a process, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t close = all.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
    std::fprintf(stderr, "usage: vt_bench_launch startup RUNS|idle SECONDS -- CMD...\n");
    return 2;
  }
  const std::string mode = argv[1];
  const int n = std::atoi(argv[2]);
  char** cmd = argv + 4;
  if (mode == "startup") {
    std::vector<std::vector<char*>> cmds(1);
    for (char** a = cmd; *a; ++a) {
      if (std::strcmp(*a, "--") == 0)
        cmds.emplace_back();
      else
        cmds.back().push_back(*a);
    }
    for (auto& c : cmds) c.push_back(nullptr);
    std::vector<std::vector<double>> startup(cmds.size()), rss(cmds.size());
    for (int run = 0; run < n; ++run)
      for (size_t k = 0; k < cmds.size(); ++k) {
        char** argvK = cmds[k].data();
        int err = -1;
        long long t0 = MonotonicNs();
        pid_t pid = Spawn(argvK, &err);
        if (pid < 0) {
          std::fprintf(stderr, "launch: cannot start %s\n", argvK[0]);
          return 1;
        }
        std::string out;
        char buf[4096];
        ssize_t got;
        while ((got = read(err, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(got));
        close(err);
        int status = 0;
        rusage ru{};
        wait4(pid, &status, 0, &ru);
        size_t at = out.find("vt-first-present ");
        if (at == std::string::npos || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
          std::fprintf(stderr, "launch: %s presented no frame (status %d):\n%s\n", argvK[0], status,
                       out.c_str());
          return 1;
        }
        long long stamp = std::atoll(out.c_str() + at + 17);
        startup[k].push_back(static_cast<double>(stamp - t0) / 1e6);
        rss[k].push_back(static_cast<double>(ru.ru_maxrss) / 1024.0);
      }
    for (size_t k = 0; k < cmds.size(); ++k)
      std::printf("startup_ms_%zu %.1f\npeak_rss_mib_%zu %.1f\n", k + 1, Median(startup[k]), k + 1,
                  Median(rss[k]));
    return 0;
  }
  if (mode == "idle") {
    int err = -1;
    pid_t pid = Spawn(cmd, &err);
    if (pid < 0) return 1;
    // Drain stderr in the background so the program never blocks on a full pipe.
    std::thread drain([err] {
      char buf[4096];
      while (read(err, buf, sizeof buf) > 0) {
      }
      close(err);
    });
    std::this_thread::sleep_for(std::chrono::seconds(2));
    double c0 = CpuSeconds(pid);
    auto w0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(n));
    double c1 = CpuSeconds(pid);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
    kill(pid, SIGTERM);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    drain.join();
    if (c0 < 0 || c1 < 0) {
      std::fprintf(stderr, "launch: %s ended before the measurement\n", cmd[0]);
      return 1;
    }
    std::printf("idle_cpu_percent %.2f\nidle_peak_rss_mib %.1f\n", (c1 - c0) / wall * 100.0,
                static_cast<double>(ru.ru_maxrss) / 1024.0);
    return 0;
  }
  std::fprintf(stderr, "launch: unknown mode %s\n", mode.c_str());
  return 2;
}
