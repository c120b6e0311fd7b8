// The browser's game-services client on the storages it meets: its records survive a reload
// (a player name outside ASCII included), and a refused write fails only that report, logged.
// Its behaviour beside the desktop client is tested with it in tests/services.
#include <gtest/gtest.h>

#include <deque>

#include "clients/gameservices/WebGameServices.h"
#include "engine/Log.h"
#include "tests/webio/StorageFixture.h"

namespace {

// Plays a page reload by building a second client under the same player name on the same storage.
// Clients post their callbacks to mainLoop, where they wait until Drain runs them, so answers and
// screens arrive only after a drain. The presenter keeps just the latest screen, which Best reads
// back for the score.
class WebGameServicesTest : public webio::StorageTest {
 protected:
  // The base goes first because it opens and empties the storage that Make hands out. Clearing the
  // log lets Errors count only lines from this test.
  void SetUp() override {
    StorageTest::SetUp();
    eng::Log::SetStderr(false);
    eng::Log::Clear();
  }
  std::unique_ptr<gs::WebClient> Make(const std::string& name) {
    gs::WebConfig c;
    c.storage = storage;
    c.playerName = name;
    c.leaderboards = {{"board", "Velmora Tazuline"}};
    c.presenter = [this](const gs::Screen& s) { screen = s; };
    c.post = [this](std::function<void()> fn) { mainLoop.push_back(std::move(fn)); };
    return std::make_unique<gs::WebClient>(c);
  }
  // Runs the call; its answer comes on the main loop, not inside the call.
  bool Answer(const std::function<void(std::function<void(bool)>)>& call) {
    std::optional<bool> answer;
    call([&](bool ok) { answer = ok; });
    EXPECT_FALSE(answer) << "answered inside the call";
    Drain();
    EXPECT_TRUE(answer) << "never answered";
    return answer.value_or(false);
  }
  // Each callback is moved out and popped before it runs, so it may post more work; the loop runs
  // that too.
  void Drain() {
    while (!mainLoop.empty()) {
      auto fn = std::move(mainLoop.front());
      mainLoop.pop_front();
      fn();
    }
  }
  std::string Best(gs::WebClient& client) {
    // Reset first, so rows from an earlier call cannot pass for this one's answer.
    screen = {};
    client.ShowLeaderboardUI();
    Drain();
    return screen.rows.empty() ? "" : screen.rows[0].detail;
  }
  size_t Errors(const std::string& part) {
    size_t n = 0;
    for (const auto& line : eng::Log::Lines())
      n += line.level == eng::LogLevel::Error && line.text.find(part) != std::string::npos;
    return n;
  }

  std::deque<std::function<void()>> mainLoop;
  gs::Screen screen;
};

TEST_P(WebGameServicesTest, RecordsSurviveAReloadAndARefusedWriteFailsOnlyThatReport) {
  std::string id;
  {
    auto client = Make("ミカ");
    ASSERT_TRUE(Answer([&](auto done) { client->Authenticate(done); }));
    id = client->UserId();
    EXPECT_TRUE(Answer([&](auto done) { client->ReportScore(12, "board", done); }));

    // With no room left, writes are refused while the stored 12 can still be read.
    GetParam().setQuota(0);
    EXPECT_FALSE(Answer([&](auto done) { client->ReportScore(40, "board", done); }));
    EXPECT_EQ(Errors("[gameservices] the browser refused to keep a score (QuotaExceededError"), 1u);
    EXPECT_EQ(Best(*client), "Best 12") << "the refused report changed nothing";
    auto newcomer = Make("Sora");
    EXPECT_FALSE(Answer([&](auto done) { newcomer->Authenticate(done); }))
        << "a new player's id cannot be kept";
    EXPECT_EQ(newcomer->UserId(), "");
    GetParam().setQuota(std::nullopt);
  }
  // The first client is destroyed by now, so the 12 must come from storage.
  auto reloaded = Make("ミカ");
  ASSERT_TRUE(Answer([&](auto done) { reloaded->Authenticate(done); }));
  EXPECT_EQ(reloaded->UserName(), "ミカ");
  EXPECT_EQ(reloaded->UserId(), id);
  EXPECT_EQ(Best(*reloaded), "Best 12");
}

// One instance per storage; KindName supplies the suffix, which must be unique and alphanumeric
// for GoogleTest.
INSTANTIATE_TEST_SUITE_P(Storages, WebGameServicesTest, ::testing::ValuesIn(webio::StorageKinds()),
                         webio::KindName);

}  // namespace
