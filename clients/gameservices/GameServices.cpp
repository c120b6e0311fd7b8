#include "clients/gameservices/GameServices.h"

#include <mutex>

#include "engine/Log.h"

namespace gs {

// This client has no thread of its own; it answers in the caller's call, which for a failure the
// caller ignores anyway. Callers already treat every callback as possibly foreign-threaded.
void UnavailableClient::Authenticate(std::function<void(bool)> done) {
  eng::Log::Info("[gameservices] no game services on this machine; not signed in");
  if (done) done(false);
}

void UnavailableClient::ReportProgress(const std::string&, double, std::function<void(bool)> done) {
  if (done) done(false);
}

void UnavailableClient::ReportScore(int64_t, const std::string&, std::function<void(bool)> done) {
  if (done) done(false);
}

void UnavailableClient::ShowAchievementsUI() {
  if (presenter_)
    presenter_({Screen::Kind::Achievements,
                "Achievements",
                "Game services are not available.",
                {},
                Screen::Note::Unavailable});
}

void UnavailableClient::ShowLeaderboardUI() {
  if (presenter_)
    presenter_({Screen::Kind::Leaderboards,
                "Leaderboards",
                "Game services are not available.",
                {},
                Screen::Note::Unavailable});
}

namespace {
std::mutex g_mutex;
std::shared_ptr<IClient>& Slot() {
  static std::shared_ptr<IClient> client = std::make_shared<UnavailableClient>();
  return client;
}
}  // namespace

std::shared_ptr<IClient> Client() {
  std::lock_guard lock(g_mutex);
  return Slot();
}

void SetClient(std::shared_ptr<IClient> client) {
  std::shared_ptr<IClient> old;
  {
    std::lock_guard lock(g_mutex);
    old = std::move(Slot());
    Slot() = client ? std::move(client) : std::make_shared<UnavailableClient>();
  }
  // `old` is released here, outside the lock: a desktop client joins its thread on destruction.
}

}  // namespace gs
