// One player of the end-to-end check: a headless game whose online leaderboard service talks to
// the database at --url. It signs in as --name, wins the round at --index once initialised, and
// waits until its submission has ended (committed, or refused by the update step) and its own
// Game._Leaderboard lists every name of --expect (comma-separated). It prints the board as
// "name: score" lines and exits 0, or exits 1 when the board did not get there.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "tests/firebase/ServiceHarness.h"

namespace {

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    if (comma > start) out.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

bool Lists(const std::vector<std::string>& names) {
  auto board = Game::instance()->_Leaderboard;
  if (!board) return false;
  for (const std::string& name : names) {
    bool found = false;
    for (const Leaderboard& row : *board) found = found || row.name == name;
    if (!found) return false;
  }
  return true;
}

// The submission's end: the continuation's line either way.
bool SubmissionEnded() {
  for (const eng::LogLine& line : eng::Log::Lines()) {
    if (line.text == "Transaction complete.") return true;
    if (line.text.find("transaction at /leaderboard") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string url, name, expect;
  int index = -1;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string arg = argv[i], value = argv[i + 1];
    if (arg == "--url")
      url = value;
    else if (arg == "--name")
      name = value;
    else if (arg == "--index")
      index = std::stoi(value);
    else if (arg == "--expect")
      expect = value;
  }
  if (url.empty() || name.empty() || index < 0 || expect.empty()) {
    std::fprintf(stderr,
                 "usage: firebase_e2e_player --url URL --name NAME --index N --expect A,B\n");
    return 2;
  }

  firebase_test::RegisterTemplates();
  rtdb::Config config;
  config.DatabaseUrl = url;
  FirebaseManager::InstallDatabase(config);
  int status = 1;
  {
    firebase_test::ServiceWorld game;
    Game::instance()->_Username.Set(name);
    if (!game.StartService()) {
      std::fprintf(stderr, "%s: the service did not initialise\n", name.c_str());
    } else {
      // The readers may not have delivered yet; the transaction reads the stored value itself.
      Services::Board().SubmitBest(index + 1);  // a fresh player: their best is this word
      if (game.RunUntil([&] { return SubmissionEnded() && Lists(Split(expect)); },
                        std::chrono::seconds(30)))
        status = 0;
      else
        std::fprintf(stderr, "%s: the board never listed %s\n", name.c_str(), expect.c_str());
    }
    for (const Leaderboard& row : Game::instance()->_Leaderboard ? *Game::instance()->_Leaderboard
                                                                 : std::vector<Leaderboard>{})
      std::printf("%s: %d\n", row.name.c_str(), row.score);
    std::fflush(stdout);
  }
  Services::Cleanup();
  return status;
}
