// The service against tazuline-db on a free loopback port: two game processes each submit a win
// and see the other's in their own Game._Leaderboard; twenty processes winning at once on a full
// board of strangers end with the top 25, one row per name; a board whose rules lack the index
// still loads and updates; a refused token ends the board's listener with one error, and no loop;
// a write the rules refuse is an error line with the server's reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "clients/rtdb/App.h"
#include "engine/Log.h"
#include "tests/firebase/ServiceHarness.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// A child process with its stdout on a pipe or in a file.
struct Child {
  pid_t pid = -1;
  int out = -1;  // read end when piped

  Child() = default;
  // One owner: the one that goes stops the process.
  Child(Child&& other) noexcept : pid(other.pid), out(other.out) {
    other.pid = -1;
    other.out = -1;
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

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

// A tazuline-db in a temporary folder, with a rules file and a token file when given; the address
// is empty when it did not start.
struct Server {
  std::string dir;
  Child child;
  std::string url;
  explicit Server(const std::string& rules = "", const std::string& token = "")
      : dir(MakeDir()), child(Child::Spawn(Args(dir, rules, token))) {
    const std::string first = child.FirstLine(10s);
    const std::string prefix = "listening on ";
    if (first.rfind(prefix, 0) == 0) url = first.substr(prefix.size());
  }
  ~Server() {
    child.Stop();
    std::filesystem::remove_all(dir);
  }
  static std::string MakeDir() {
    char pattern[] = "/tmp/vt-firebase-rest-XXXXXX";
    return mkdtemp(pattern) ? pattern : "/tmp/vt-firebase-rest-failed";
  }
  static std::vector<std::string> Args(const std::string& dir, const std::string& rules,
                                       const std::string& token) {
    std::vector<std::string> args{VT_TAZULINE_DB, "--port", "0", "--data-dir", dir + "/server"};
    if (!rules.empty()) {
      std::ofstream(dir + "/rules.json") << rules;
      args.insert(args.end(), {"--rules", dir + "/rules.json"});
    }
    if (!token.empty()) {
      std::ofstream(dir + "/token") << token << "\n";
      args.insert(args.end(), {"--auth-token-file", dir + "/token"});
    }
    return args;
  }
};

TEST(FirebaseEndToEnd, TwoGamesOnOneServerSeeEachOthersWins) {
  char pattern[] = "/tmp/vt-firebase-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;

  {
    Server server;
    ASSERT_FALSE(server.url.empty()) << "tazuline-db did not start";
    const std::string url = server.url;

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

// The board as (name, score) pairs, highest first.
std::vector<std::pair<std::string, int>> Ranked(const rtdb::Value& list) {
  std::vector<std::pair<std::string, int>> rows;
  for (const rtdb::Value& entry : list)
    rows.emplace_back(entry.value("name", ""), entry.value("score", 0));
  std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.second > b.second; });
  return rows;
}

TEST(FirebaseEndToEnd, TwentyGamesWinningAtOnceEndWithTheTopRowsOneRowPerName) {
  char pattern[] = "/tmp/vt-firebase-crowd-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  {
    Server server;
    ASSERT_FALSE(server.url.empty()) << "tazuline-db did not start";
    const std::string url = server.url;

    // A full board of strangers: S0..S19 at 40..59, and five rows of one name, "Dup", lower.
    rtdb::Value board = rtdb::Value::array();
    for (int i = 0; i < 20; ++i)
      board.push_back({{"name", "S" + std::to_string(i)}, {"score", 40 + i}});
    for (int score : {18, 10, 16, 12, 14}) board.push_back({{"name", "Dup"}, {"score", score}});
    rtdb::Config config;
    config.DatabaseUrl = url;
    std::unique_ptr<rtdb::Database> database = rtdb::Open(config);
    auto put = database->GetReference("leaderboard").SetValueAsync(board);
    ASSERT_TRUE(put.Wait(10s));
    ASSERT_FALSE(put.IsFaulted()) << put.Exception();

    // Twenty players at once: P0..P17 with bests 101..118, "Dup" with 119 (its five rows become
    // one), and "S19" with 30, below its own row of 59 (which stays as it is).
    struct Player {
      std::string name;
      int best;
    };
    std::vector<Player> players;
    for (int i = 0; i < 18; ++i) players.push_back({"P" + std::to_string(i), 101 + i});
    players.push_back({"Dup", 119});
    players.push_back({"S19", 30});
    std::vector<std::unique_ptr<Child>> children;
    const auto started = std::chrono::steady_clock::now();
    for (const Player& p : players) {
      children.push_back(std::make_unique<Child>(
          Child::Spawn({VT_FIREBASE_PLAYER, "--url", url, "--name", p.name, "--index",
                        std::to_string(p.best - 1), "--expect", p.name},
                       dir + "/" + p.name + ".txt")));
      ASSERT_GT(children.back()->pid, 0);
    }
    for (size_t i = 0; i < children.size(); ++i)
      EXPECT_EQ(children[i]->Wait(60s), 0)
          << players[i].name << ": " << ReadAll(dir + "/" + players[i].name + ".txt");
    const auto took = std::chrono::steady_clock::now() - started;

    // The top 25 of every name's best: the 19 players who rose, then S19 (59) down to S14 (54).
    std::vector<std::pair<std::string, int>> expected{{"Dup", 119}};
    for (int i = 17; i >= 0; --i) expected.emplace_back("P" + std::to_string(i), 101 + i);
    for (int i = 19; i >= 14; --i) expected.emplace_back("S" + std::to_string(i), 40 + i);
    auto read = database->GetReference("leaderboard").GetValueAsync();
    ASSERT_TRUE(read.Wait(10s));
    ASSERT_FALSE(read.IsFaulted()) << read.Exception();
    const rtdb::Value stored = read.Result()->GetValue();
    ASSERT_TRUE(stored.is_array()) << stored.dump();
    EXPECT_EQ(Ranked(stored), expected) << stored.dump();
    std::printf("[ crowd    ] %zu games, %zu rows (%zu strangers' at the start), %lld ms\n",
                players.size(), stored.size(), board.size(),
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
  }
  std::filesystem::remove_all(dir);
}

class FirebaseHosted : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Log::Clear();
    firebase_test::RegisterTemplates();
  }
  void TearDown() override {
    game_.reset();
    Services::Cleanup();
  }
  void Start(rtdb::Config config) {
    FirebaseManager::InstallDatabase(config);
    game_ = std::make_unique<firebase_test::ServiceWorld>();
    ASSERT_TRUE(game_->StartService());
  }
  static std::vector<std::pair<std::string, int32_t>> Rows() {
    std::vector<std::pair<std::string, int32_t>> out;
    if (auto list = Game::instance()->_Leaderboard)
      for (const Leaderboard& row : *list) out.emplace_back(row.name, row.score);
    return out;
  }
  static size_t Lines(eng::LogLevel level, const std::string& piece) {
    size_t n = 0;
    for (const eng::LogLine& line : eng::Log::Lines())
      n += line.level == level && line.text.find(piece) != std::string::npos;
    return n;
  }
  std::unique_ptr<firebase_test::ServiceWorld> game_;
};

TEST_F(FirebaseHosted, TheBoardLoadsAndUpdatesFromANodeWhoseRulesLackTheIndex) {
  Server server(R"({"rules": {".read": true, ".write": true}})");
  ASSERT_FALSE(server.url.empty());
  rtdb::Config seed;
  seed.DatabaseUrl = server.url;
  auto seeder = rtdb::Open(seed);
  auto put = seeder->GetReference("leaderboard")
                 .SetValueAsync(rtdb::Value::parse(
                     R"([{"name":"Aiko","score":10},{"name":"Botan","score":30},
                         {"name":"Chiyo","score":20}])"));
  ASSERT_TRUE(put.Wait(10s));
  ASSERT_FALSE(put.IsFaulted()) << put.Exception();

  rtdb::Config config;
  config.DatabaseUrl = server.url;
  Start(config);
  using Rows_ = std::vector<std::pair<std::string, int32_t>>;
  ASSERT_TRUE(game_->RunUntil([] { return Rows().size() == 3; }))
      << game_->PopUpText().value_or("");
  EXPECT_EQ(Rows(), (Rows_{{"Botan", 30}, {"Chiyo", 20}, {"Aiko", 10}}));
  auto update = seeder->GetReference("leaderboard/0/score").SetValueAsync(40);
  ASSERT_TRUE(update.Wait(10s));
  ASSERT_TRUE(game_->RunUntil([] { return !Rows().empty() && Rows().front().second == 40; }));
  EXPECT_EQ(Rows(), (Rows_{{"Aiko", 40}, {"Botan", 30}, {"Chiyo", 20}}));
  EXPECT_FALSE(game_->PopUpText());
  EXPECT_EQ(Lines(eng::LogLevel::Info, R"(".indexOn": "score")"), 1u);
  EXPECT_EQ(Lines(eng::LogLevel::Error, ""), 0u);
}

TEST_F(FirebaseHosted, ARefusedTokenEndsTheBoardWithOneErrorAndNoReconnectLoop) {
  const std::string token = "tok-9f2e-dead";
  Server server("", "tok-1c4b-right");
  ASSERT_FALSE(server.url.empty());
  rtdb::Config config;
  config.DatabaseUrl = server.url;
  config.AccessToken = token;
  config.ReloadToken = [token] { return token; };  // read again, still the same
  Start(config);
  ASSERT_TRUE(game_->RunUntil([&] { return game_->PopUpText().has_value(); }));
  game_->RunFor(1500ms);  // a loop would keep refusing meanwhile
  const std::string message = *game_->PopUpText();
  EXPECT_NE(message.find("access token was refused again"), std::string::npos) << message;
  EXPECT_EQ(Lines(eng::LogLevel::Error, "/leaderboard"), 1u);
  EXPECT_EQ(Lines(eng::LogLevel::Info, "/leaderboard: the database refused"), 1u);
  EXPECT_EQ(Lines(eng::LogLevel::Error, "dropped"), 0u);
  for (const eng::LogLine& line : eng::Log::Lines())
    EXPECT_EQ(line.text.find(token), std::string::npos) << line.text;
}

TEST_F(FirebaseHosted, AWriteTheRulesRefuseIsAnErrorLineWithTheServersReason) {
  Server server(R"({"rules": {".read": true, ".write": false}})");
  ASSERT_FALSE(server.url.empty());
  rtdb::Config config;
  config.DatabaseUrl = server.url;
  Start(config);
  FirebaseManager::instance()->AddScore("Aiko", 3);
  ASSERT_TRUE(game_->RunUntil([] { return Lines(eng::LogLevel::Error, "[leaderboard]") > 0; }));
  EXPECT_EQ(Lines(eng::LogLevel::Error, "[leaderboard] the submission of Aiko's score 3 failed: "),
            1u);
  EXPECT_EQ(Lines(eng::LogLevel::Error, "Permission denied"), 1u);
}

}  // namespace
