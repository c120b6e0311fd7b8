// A submission against a server that keeps failing (a small scripted one on loopback): it is not
// dropped but asked again until the quit, which then says whose score it was.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "clients/rtdb/App.h"
#include "engine/Log.h"
#include "tests/firebase/ServiceHarness.h"
#include "tests/rtdb/FakeServer.h"

namespace {

using namespace std::chrono_literals;
using rtdb::test::FakeServer;

size_t Errors(const std::string& piece) {
  size_t n = 0;
  for (const eng::LogLine& line : eng::Log::Lines())
    n += line.level == eng::LogLevel::Error && line.text.find(piece) != std::string::npos;
  return n;
}

TEST(SubmissionRetry, ABusyServerKeepsTheSubmissionUntilTheQuitSaysWhoseItWas) {
  std::atomic<int> reads{0};
  FakeServer fake([&](FakeServer& self, int fd, const std::string& request, int) {
    if (request.find("text/event-stream") != std::string::npos) {
      FakeServer::Send(fd,
                       "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n"
                       "event: put\ndata: {\"path\":\"/\",\"data\":null}\n\n");
      self.WaitForStop();
      return;
    }
    ++reads;
    const std::string body = R"({"error":"over capacity"})";
    FakeServer::Send(fd, "HTTP/1.1 503 Service Unavailable\r\nContent-Length: " +
                             std::to_string(body.size()) + "\r\n\r\n" + body);
  });
  eng::Log::Clear();
  firebase_test::RegisterTemplates();
  rtdb::Config config;
  config.DatabaseUrl = fake.Url();
  config.RetryMinMs = 20;
  config.RetryMaxMs = 40;
  FirebaseManager::InstallDatabase(config);
  {
    firebase_test::ServiceWorld game;
    Game::instance()->_Username.Set("Chiyo");
    ASSERT_TRUE(game.StartService());
    Services::Board().SubmitBest(12);
    ASSERT_TRUE(game.RunUntil([&] { return reads.load() >= 4; }));
    EXPECT_EQ(Errors("[leaderboard]"), 0u) << "asked again, not given up";
    FirebaseManager::Shutdown(std::chrono::milliseconds(100));
  }
  Services::Cleanup();
  EXPECT_EQ(Errors("[leaderboard] the quit cancelled the submission of Chiyo's score 12"), 1u);
  EXPECT_EQ(Errors("[leaderboard]"), 1u);
}

}  // namespace
