// Two game processes pointed at one tazuline-db on a free loopback port: each submits a win and
// sees the other's in its own Game._Leaderboard, and the server holds both entries.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "clients/rtdb/App.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// A child process with its stdout on a pipe or in a file.
struct Child {
  pid_t pid = -1;
  int out = -1;  // read end when piped

  static Child Spawn(const std::vector<std::string>& args, const std::string& outFile = "") {
    Child child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (outFile.empty()) {
      if (pipe(pipeFds) != 0) return child;
      posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
      posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
      posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    } else {
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
      child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pipeFds[1] >= 0) close(pipeFds[1]);
    child.out = pipeFds[0];
    return child;
  }

  // The first line of a piped stdout, within `limit`.
  std::string FirstLine(std::chrono::milliseconds limit) {
    std::string line;
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{out, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char c;
      if (read(out, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return line;
  }

  // The exit status within `limit`; -1 (and the child killed) when it did not end.
  int Wait(std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(10ms);
    }
    Stop();
    return -1;
  }

  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~Child() {
    Stop();
    if (out >= 0) close(out);
  }
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(FirebaseEndToEnd, TwoGamesOnOneServerSeeEachOthersWins) {
  char pattern[] = "/tmp/vt-firebase-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;

  {
    Child server = Child::Spawn({VT_TAZULINE_DB, "--port", "0", "--data-dir", dir + "/server"});
    ASSERT_GT(server.pid, 0);
    const std::string first = server.FirstLine(10s);
    const std::string prefix = "listening on ";
    ASSERT_EQ(first.rfind(prefix, 0), 0u) << "server said: " << first;
    const std::string url = first.substr(prefix.size());

    Child aiko = Child::Spawn({VT_FIREBASE_PLAYER, "--url", url, "--name", "Aiko", "--index", "6",
                               "--expect", "Aiko,Botan"},
                              dir + "/aiko.txt");
    Child botan = Child::Spawn({VT_FIREBASE_PLAYER, "--url", url, "--name", "Botan", "--index", "2",
                                "--expect", "Aiko,Botan"},
                               dir + "/botan.txt");
    ASSERT_GT(aiko.pid, 0);
    ASSERT_GT(botan.pid, 0);
    EXPECT_EQ(aiko.Wait(60s), 0) << ReadAll(dir + "/aiko.txt");
    EXPECT_EQ(botan.Wait(60s), 0) << ReadAll(dir + "/botan.txt");
    // Each game's own list, highest first.
    EXPECT_EQ(ReadAll(dir + "/aiko.txt"), "Aiko: 7\nBotan: 3\n");
    EXPECT_EQ(ReadAll(dir + "/botan.txt"), "Aiko: 7\nBotan: 3\n");

    // And the server holds exactly the two entries, as a list.
    rtdb::Config config;
    config.DatabaseUrl = url;
    std::unique_ptr<rtdb::Database> database = rtdb::Open(config);
    auto read = database->GetReference("leaderboard").GetValueAsync();
    ASSERT_TRUE(read.Wait(10s));
    ASSERT_FALSE(read.IsFaulted()) << read.Exception();
    rtdb::Value stored = read.Result()->GetValue();
    ASSERT_TRUE(stored.is_array()) << stored.dump();
    ASSERT_EQ(stored.size(), 2u);
    std::multiset<std::string> names;
    for (const rtdb::Value& entry : stored) names.insert(entry.value("name", ""));
    EXPECT_EQ(names, (std::multiset<std::string>{"Aiko", "Botan"}));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
