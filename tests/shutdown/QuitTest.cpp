// The game executable quitting: at any moment, against a live tazuline-db and a closed port, it
// exits 0 with every thread joined; a win right before the quit reaches the server; on a slow
// network the last submission lands within its grace, or is cancelled and named.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "clients/rtdb/App.h"
#include "tests/rtdb/TestUtil.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Outcome {
  int status = -1;  // the exit status; 128 + signal when killed; -1 when it did not end in time
  std::string err;  // stderr
  Clock::duration took{};
};

// Runs the game headless in a fresh data folder, with the online service allowed to start.
Outcome Tazuline(const std::string& dir, const std::vector<std::string>& args,
                 std::chrono::seconds limit = 60s) {
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/settings.json") << R"({"reachability": "local"})";
  std::vector<std::string> all{TAZULINE_EXE,  "--headless", "--data-dir",
                               dir + "/data", "--settings", dir + "/settings.json"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string errFile = dir + "/stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Outcome run;
  pid_t pid = -1;
  const auto start = Clock::now();
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return run;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (Clock::now() - start > limit) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      run.err = ReadAll(errFile);
      return run;
    }
    std::this_thread::sleep_for(5ms);
  }
  run.took = Clock::now() - start;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.err = ReadAll(errFile);
  return run;
}

// A TCP relay on 127.0.0.1 that holds every chunk `delay` before passing it on, both ways: a slow
// network between the game and its database.
class SlowProxy {
 public:
  SlowProxy(int upstreamPort, std::chrono::milliseconds delay)
      : _Upstream(upstreamPort), _Delay(delay) {
    _Listen = rtdb::test::ListenLoopback(_Port);
    if (_Listen < 0) return;
    _Acceptor = std::jthread([this](std::stop_token stop) { Accept(stop); });
  }
  ~SlowProxy() {
    _Acceptor.request_stop();
    if (_Acceptor.joinable()) _Acceptor.join();
    for (std::jthread& t : _Connections) t.request_stop();
    _Connections.clear();  // joins
    close(_Listen);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(_Port); }
  int Port() const { return _Port; }

 private:
  void Accept(std::stop_token stop) {
    while (!stop.stop_requested()) {
      pollfd p{_Listen, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      int client = accept(_Listen, nullptr, nullptr);
      if (client < 0) continue;
      int server = rtdb::test::ConnectLoopback(_Upstream);
      if (server < 0) {
        close(client);
        continue;
      }
      _Connections.emplace_back(
          [this, client, server](std::stop_token s) { Relay(s, client, server); });
    }
  }

  struct Held {
    Clock::time_point due;
    std::string bytes;
  };

  // Both directions of one connection; ends when both sides have closed or on stop.
  void Relay(std::stop_token stop, int client, int server) {
    const int fds[2] = {client, server};
    std::deque<Held> held[2];  // [0]: client -> server, [1]: server -> client
    bool open[2] = {true, true};
    while (!stop.stop_requested() && (open[0] || open[1] || !held[0].empty() || !held[1].empty())) {
      pollfd p[2] = {{fds[0], static_cast<short>(open[0] ? POLLIN : 0), 0},
                     {fds[1], static_cast<short>(open[1] ? POLLIN : 0), 0}};
      poll(p, 2, 5);
      for (int d = 0; d < 2; ++d) {
        if (open[d] && (p[d].revents & (POLLIN | POLLHUP | POLLERR))) {
          char buf[16384];
          ssize_t n = read(fds[d], buf, sizeof buf);
          if (n <= 0)
            open[d] = false;
          else
            held[d].push_back({Clock::now() + _Delay, std::string(buf, static_cast<size_t>(n))});
        }
        while (!held[d].empty() && held[d].front().due <= Clock::now()) {
          const std::string& b = held[d].front().bytes;
          if (send(fds[1 - d], b.data(), b.size(), MSG_NOSIGNAL) < 0) open[0] = open[1] = false;
          held[d].pop_front();
        }
        if (!open[d] && held[d].empty()) shutdown(fds[1 - d], SHUT_WR);
      }
      if (!open[0] && !open[1]) break;
    }
    close(client);
    close(server);
  }

  int _Upstream;
  std::chrono::milliseconds _Delay;
  int _Listen = -1;
  int _Port = 0;
  std::list<std::jthread> _Connections;  // the acceptor's until it is joined
  std::jthread _Acceptor;
};

class Quit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_Server.Start({"--port", "0", "--data-dir", _Dir.Path() + "/server"}));
  }
  std::string Dir(const std::string& name) const { return _Dir.Path() + "/" + name; }
  // The server's "leaderboard" node.
  rtdb::Value Leaderboard() {
    rtdb::Config config;
    config.DatabaseUrl = _Server.Url();
    std::unique_ptr<rtdb::Database> db = rtdb::Open(config);
    auto read = db->GetReference("leaderboard").GetValueAsync();
    if (!read.Wait(10s) || read.IsFaulted()) return "unreadable";
    return read.Result()->GetValue();
  }

  rtdb::test::TempDir _Dir;
  rtdb::test::ServerProcess _Server;
};

const rtdb::Value FIRST_WIN = rtdb::Value::array({{{"name", "Anonymous"}, {"score", 1}}});

TEST_F(Quit, ExitsCleanlyAfterAnyNumberOfFrames) {
  struct Target {
    const char* name;
    std::string url;
  } targets[] = {{"live server", _Server.Url()}, {"closed port", "http://127.0.0.1:1"}};
  int runs = 0;
  for (const Target& t : targets) {
    for (int frames : {1, 3, 5, 10, 30}) {
      // Twice each: the fault this guards against (a client thread still in libcurl's start-up
      // while main returns) did not crash every time.
      for (int again = 0; again < 2; ++again) {
        Outcome r = Tazuline(Dir("run" + std::to_string(runs++)),
                             {"--frames", std::to_string(frames), "--database-url", t.url});
        // (A thread overrunning its bound is logged and still joined: on a loaded machine, under
        // ThreadSanitizer, libcurl's start-up alone can take longer than the bound.)
        EXPECT_EQ(r.status, 0) << t.name << ", " << frames << " frames:\n" << r.err;
      }
    }
  }
}

TEST_F(Quit, AWinRightBeforeTheQuitReachesTheServer) {
  Outcome r = Tazuline(Dir("win"), {"--autoplay", "1", "--database-url", _Server.Url()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Transaction complete."), std::string::npos) << r.err;
  EXPECT_EQ(Leaderboard(), FIRST_WIN);
}

TEST_F(Quit, OnASlowNetworkTheLastSubmissionLandsWithinItsGrace) {
  SlowProxy slow(_Server.Port(), 300ms);
  ASSERT_GT(slow.Port(), 0);
  Outcome r = Tazuline(Dir("slow"), {"--autoplay", "1", "--database-url", slow.Url()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("cancelled the submission"), std::string::npos) << r.err;
  EXPECT_EQ(Leaderboard(), FIRST_WIN);
}

TEST_F(Quit, ASubmissionStillUnansweredAfterItsGraceIsCancelledAndNamed) {
  SlowProxy stalled(_Server.Port(), 20s);
  ASSERT_GT(stalled.Port(), 0);
  Outcome r = Tazuline(Dir("stalled"), {"--autoplay", "1", "--database-url", stalled.Url()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("[error] [leaderboard] the quit cancelled the submission of Anonymous's "
                       "score 1 (no answer within 3000 ms)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("[threads]"), std::string::npos) << "every thread stopped in time:\n"
                                                        << r.err;
  // The grace, then the cancellation: well short of the network's 20 s.
  EXPECT_LT(r.took, 8s);
  EXPECT_EQ(Leaderboard(), nullptr);
}

}  // namespace
