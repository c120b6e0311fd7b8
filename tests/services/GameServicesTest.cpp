// The desktop game-services client (sign-in, a stable player id, achievements and best scores in
// SQLite) and GPGSManager on top of it (once per process, the name reaching Game on the main
// thread, the quiz hooks).
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>

#include "clients/gameservices/DesktopGameServices.h"
#include "clients/gameservices/WebGameServices.h"
#include "engine/Log.h"
#include "engine/Templates.h"
#include "engine/World.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/store/SqlitePrefs.h"
#include "game/services/GPGSIds.h"
#include "game/services/GPGSManager.h"
#include "game/services/Services.h"
#include "game/state/Const.h"
#include "game/state/Game.h"

namespace {

// Owns a fresh directory for one test and deletes it with its contents. Both fixtures declare it
// as their first member, so it is destroyed last, after the members that keep files in it.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the chosen name over the X's in place, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/vt_gs_XXXXXX";
    path = mkdtemp(pattern) ? pattern : "";
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string path;
};

// The client tests run on the desktop client (SQLite in the data folder) and on the browser's
// client (localStorage, here a memory storage kept across the clients of one test), which must
// behave alike. The browser client's callbacks come later, from the main loop: `Settle` runs it.
struct ClientFixture : ::testing::TestWithParam<std::string> {
  // Each call builds a new client over the same folder or storage, so calling it again within a
  // test acts like a restart of the game: what the earlier client stored is there, and what it
  // held in memory is not.
  std::unique_ptr<gs::IClient> Make(const std::string& name) {
    std::vector<gs::CatalogueEntry> achievements{{"ach.level1", "Level 1"},
                                                 {"ach.level5", "Level 5"}};
    std::vector<gs::CatalogueEntry> leaderboards{{"board", "Velmora Tazuline"}};
    // The lambda holds its own shared_ptr to the slot, so the slot lives as long as any client
    // that may still present into it. A new screen overwrites the one before.
    gs::Presenter presenter = [slot = screen](const gs::Screen& s) { *slot = s; };
    if (GetParam() == "web") {
      gs::WebConfig c;
      c.storage = &storage;
      c.playerName = name;
      c.achievements = achievements;
      c.leaderboards = leaderboards;
      c.presenter = presenter;
      // Only queues the callback. Nothing the web client posts runs until Settle empties the queue
      // on the test's own thread.
      c.post = [this](std::function<void()> fn) { mainLoop.push_back(std::move(fn)); };
      return std::make_unique<gs::WebClient>(c);
    }
    gs::DesktopConfig c;
    c.dataDir = dir.path;
    c.playerName = name;
    c.achievements = achievements;
    c.leaderboards = leaderboards;
    c.presenter = presenter;
    return std::make_unique<gs::DesktopClient>(c);
  }
  void Settle(gs::IClient& client) {
    // The cast gives null for the web client, which has only the queue below to run.
    if (auto* desktop = dynamic_cast<gs::DesktopClient*>(&client)) desktop->Flush();
    while (!mainLoop.empty()) {
      // The callback is moved out and its entry removed before it runs, so it may post further
      // callbacks; the loop then runs those too before Settle returns.
      auto fn = std::move(mainLoop.front());
      mainLoop.pop_front();
      fn();
    }
  }
  // Runs a call with a completion callback and waits for its answer.
  bool Await(gs::IClient& client, const std::function<void(std::function<void(bool)>)>& call) {
    // The promise is a local that the callback reaches by reference, so the client has to answer
    // before Await returns, and exactly once: a second set_value would throw.
    std::promise<bool> p;
    auto f = p.get_future();
    call([&p](bool ok) { p.set_value(ok); });
    // Must come before the get: the web client's answer is run by this same thread, so waiting
    // first would block for ever.
    Settle(client);
    return f.get();
  }
  gs::Screen Captured(gs::IClient& client, bool achievements) {
    if (achievements)
      client.ShowAchievementsUI();
    else
      client.ShowLeaderboardUI();
    Settle(client);
    // Returns a copy, so a test can hold the achievements screen while a later capture overwrites
    // the slot with the leaderboard.
    return *screen;
  }
  // Puts unreadable bytes where the client under test keeps its records. Call it before Make, so
  // that the client meets the damage when it first reads its store.
  void Damage() {
    const char* junk =
        "this is not a database, just some bytes that are long enough to be read as a header....";
    if (GetParam() == "web") {
      storage.Set("tazuline:gameservices:records", junk, nullptr);
      return;
    }
    std::ofstream f(dir.path + "/gameservices.sqlite", std::ios::binary);
    f << junk;
  }
  // The part of the error line that names the damaged store, which differs between the two
  // clients.
  std::string Where() { return GetParam() == "web" ? "records" : "gameservices.sqlite"; }

  TempDir dir;
  eng::MemoryStorage storage;
  std::deque<std::function<void()>> mainLoop;
  std::shared_ptr<gs::Screen> screen = std::make_shared<gs::Screen>();
};

TEST_P(ClientFixture, SignInNeedsANameAndKeepsOneIdPerName) {
  std::string firstId;
  {
    // The spaces around the name are trimmed before the id is chosen: this client and the later
    // one made with plain \"Mika\" must get the same id.
    auto client = Make("  Mika ");
    client->Initialize();
    ASSERT_TRUE(Await(*client, [&](auto done) { client->Authenticate(done); }));
    EXPECT_EQ(client->UserName(), "Mika");
    firstId = client->UserId();
    EXPECT_EQ(firstId.size(), 20u);
  }
  {
    auto again = Make("Mika");
    ASSERT_TRUE(Await(*again, [&](auto done) { again->Authenticate(done); }));
    EXPECT_EQ(again->UserId(), firstId) << "the id is kept in the data folder";
  }
  {
    auto other = Make("Sora");
    ASSERT_TRUE(Await(*other, [&](auto done) { other->Authenticate(done); }));
    EXPECT_NE(other->UserId(), firstId);
  }
  // A name of blanks only and a name with a control character inside are refused as well; trimming
  // does not rescue them. A refused sign-in leaves no user id behind.
  for (const char* bad : {"", "   ", "tab\there"}) {
    auto anonymous = Make(bad);
    EXPECT_FALSE(Await(*anonymous, [&](auto done) { anonymous->Authenticate(done); }))
        << "name '" << bad << "'";
    EXPECT_EQ(anonymous->UserId(), "");
  }
}

TEST_P(ClientFixture, AchievementsAndBestScoresAreKeptPerPlayer) {
  {
    // The inner scope destroys this client before the next one is made, so the rows checked below
    // can only come from the store.
    auto client = Make("Mika");
    // Before sign-in nothing is kept.
    EXPECT_FALSE(
        Await(*client, [&](auto done) { client->ReportProgress("ach.level1", 100.0, done); }));
    EXPECT_NE(Captured(*client, true).note.find("Not signed in"), std::string::npos);
    ASSERT_TRUE(Await(*client, [&](auto done) { client->Authenticate(done); }));
    EXPECT_TRUE(
        Await(*client, [&](auto done) { client->ReportProgress("ach.level1", 100.0, done); }));
    EXPECT_TRUE(
        Await(*client, [&](auto done) { client->ReportProgress("ach.level5", 40.0, done); }));
    EXPECT_TRUE(Await(*client, [&](auto done) {
      client->ReportProgress("ach.level1", 10.0, done);
    }));  // never goes back
    EXPECT_TRUE(Await(*client, [&](auto done) { client->ReportScore(12, "board", done); }));
    // A lower score is still answered with success, though the stored best stays at 12.
    EXPECT_TRUE(Await(*client, [&](auto done) { client->ReportScore(7, "board", done); }));
    // An id outside the catalogue is accepted too. Having no title there, it is listed below under
    // the id itself.
    EXPECT_TRUE(
        Await(*client, [&](auto done) { client->ReportProgress("ach.secret", 100.0, done); }));
  }
  auto client = Make("Mika");
  ASSERT_TRUE(Await(*client, [&](auto done) { client->Authenticate(done); }));
  gs::Screen a = Captured(*client, true);
  EXPECT_EQ(a.kind, gs::Screen::Kind::Achievements);
  // Two catalogue entries and the one reported outside it. Level 5 stands at 40%, so it comes
  // after ach.secret, which was reported at 100 and counts as unlocked.
  ASSERT_EQ(a.rows.size(), 3u);
  // Unlocked ones first, each part in catalogue order; reports outside the catalogue are listed.
  EXPECT_EQ(a.rows[0].title, "Level 1");
  EXPECT_TRUE(a.rows[0].achieved);
  EXPECT_EQ(a.rows[0].detail, "Unlocked");
  EXPECT_EQ(a.rows[1].title, "ach.secret");
  EXPECT_EQ(a.rows[1].status, gs::ScreenRow::Status::Unlocked);
  EXPECT_EQ(a.rows[2].title, "Level 5");
  EXPECT_FALSE(a.rows[2].achieved);
  EXPECT_EQ(a.rows[2].detail, "40%");
  EXPECT_EQ(a.rows[2].status, gs::ScreenRow::Status::InProgress);
  gs::Screen b = Captured(*client, false);
  ASSERT_EQ(b.rows.size(), 1u);
  EXPECT_EQ(b.rows[0].detail, "Best 12");

  // Another player on the same machine starts empty.
  auto sora = Make("Sora");
  ASSERT_TRUE(Await(*sora, [&](auto done) { sora->Authenticate(done); }));
  // Catalogue entries have rows even when the player has reported nothing, so the first row exists
  // here and is simply not achieved.
  EXPECT_FALSE(Captured(*sora, true).rows[0].achieved);
  EXPECT_EQ(Captured(*sora, false).rows[0].detail, "No score yet");
}

// A player who sets a name in the game: the client signs out at once and the next sign-in uses
// the new name, with that name's own id and records.
TEST_P(ClientFixture, ANewPlayerNameSignsInAsThatPlayer) {
  auto client = Make("");
  client->Initialize();
  EXPECT_FALSE(Await(*client, [&](auto done) { client->Authenticate(done); }));
  client->SetPlayerName(" Sora ");
  ASSERT_TRUE(Await(*client, [&](auto done) { client->Authenticate(done); }));
  EXPECT_EQ(client->UserName(), "Sora");
  // A copy, because the client's own id changes when the next player signs in.
  const std::string soraId = client->UserId();
  EXPECT_TRUE(Await(*client, [&](auto done) { client->ReportScore(9, "board", done); }));
  client->SetPlayerName("Mika");
  EXPECT_EQ(client->UserName(), "") << "signed out until the next sign-in";
  // Refused, as nobody is signed in between the change of name and the next sign-in.
  EXPECT_FALSE(Await(*client, [&](auto done) { client->ReportScore(4, "board", done); }));
  ASSERT_TRUE(Await(*client, [&](auto done) { client->Authenticate(done); }));
  EXPECT_EQ(client->UserName(), "Mika");
  EXPECT_NE(client->UserId(), soraId);
  // NoScore shows two things: Sora's 9 did not pass to Mika, and the refused 4 was not kept and
  // credited later.
  EXPECT_EQ(Captured(*client, false).rows[0].status, gs::ScreenRow::Status::NoScore);
}

TEST_P(ClientFixture, DamagedDatabaseFailsSignInWithALogLine) {
  Damage();
  // Clears lines left by earlier tests in this process, so the error found below comes from this
  // client.
  eng::Log::Clear();
  auto client = Make("Mika");
  EXPECT_FALSE(Await(*client, [&](auto done) { client->Authenticate(done); }));
  bool logged = false;
  for (const auto& line : eng::Log::Lines())
    logged |= line.level == eng::LogLevel::Error && line.text.find(Where()) != std::string::npos;
  EXPECT_TRUE(logged);
  // After the failed sign-in the client counts as signed out, so it refuses scores and does not
  // write over the damaged store.
  EXPECT_FALSE(Await(*client, [&](auto done) { client->ReportScore(3, "board", done); }));
}

// Every TEST_P above runs once for each value. The value also becomes the test's name suffix, so
// it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Clients, ClientFixture, ::testing::Values("desktop", "web"),
                         [](const auto& info) { return info.param; });

// GPGSManager on a World, with the desktop client installed as the shared client.
class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Templates::RegisterScreen("GsTest.Other", [](eng::World& w) { w.Create("Other"); });
    backend.reachability = eng::Reachability::NotReachable;  // the online leaderboard stays off
    prefs = eng::OpenSqlitePrefs(dir.path);
    world = std::make_unique<eng::World>(backend, *prefs);
    eng::Log::Clear();
  }
  void TearDown() override {
    // Services was started on this world and given this client, so it is cleaned up while both
    // still exist. The world goes before prefs, which it was built on and which the fixture
    // destroys later.
    Services::Cleanup();
    client.reset();
    world.reset();
  }
  // Call before StartProcess, so that the services start with this client already set.
  void Install(const std::string& name) {
    gs::DesktopConfig c;
    c.dataDir = dir.path;
    c.playerName = name;
    // Sorts the game's ids into the two catalogues. The id's name serves as the row title, which
    // is why Unlocked can look up names such as achievement_level_1.
    for (const auto& id : GPGSIds::All())
      (id.leaderboard ? c.leaderboards : c.achievements).push_back({*id.value, id.name});
    c.presenter = [slot = screen](const gs::Screen& s) { *slot = s; };
    client = std::make_shared<gs::DesktopClient>(c);
    ServicesConfig config;
    config.gameServices = client;
    Services::Setup(std::move(config));
  }
  // The process starts its services, as main does before the first screen.
  void StartProcess() {
    Services::Start(*world);
    world->LoadScreen("GsTest.Other");
  }
  bool Unlocked(const std::string& name) {
    client->ShowAchievementsUI();
    // Lets the client finish the reports made so far and then fill the screen, so the rows read
    // next are current.
    client->Flush();
    for (const auto& row : screen->rows)
      if (row.title == name) return row.achieved;
    // A name with no row reads the same as a locked achievement.
    return false;
  }
  std::string Best() {
    client->ShowLeaderboardUI();
    client->Flush();
    return screen->rows.empty() ? "" : screen->rows[0].detail;
  }

  TempDir dir;
  eng::HeadlessBackend backend;
  std::unique_ptr<eng::IPrefs> prefs;
  std::unique_ptr<eng::World> world;
  std::shared_ptr<gs::DesktopClient> client;
  std::shared_ptr<gs::Screen> screen = std::make_shared<gs::Screen>();
};

TEST_F(ManagerTest, SignedInNameReachesGameOnTheMainThreadOncePerProcess) {
  Install("Mika");
  StartProcess();
  EXPECT_TRUE(Game::instance()->GetGPGSInit()) << "set without waiting for the sign-in";
  ASSERT_NE(GPGSManager::instance(), nullptr);
  // The client has finished the sign-in by now, but its answer waits for a frame; the two checks
  // around world->Frame() tell these steps apart.
  client->Flush();
  EXPECT_EQ(Game::instance()->_Username.Get(), "Anonymous") << "only the main thread writes Game";
  world->Frame();
  EXPECT_EQ(Game::instance()->_Username.Get(), "Mika");
  EXPECT_EQ(Game::instance()->_UserId.Get(), client->UserId());

  // A second start and home-screen loads: no second set-up, no second sign-in.
  GPGSManager* shared = GPGSManager::instance();
  Services::Start(*world);
  Services::OnHomeLoaded(*world);
  // Frame, flush and frame again give a second sign-in, if one had been started, the time to
  // finish and log its line before the lines are counted.
  world->Frame();
  client->Flush();
  world->Frame();
  EXPECT_EQ(GPGSManager::instance(), shared);
  int signIns = 0;
  for (const auto& line : eng::Log::Lines())
    signIns += line.text == "[gameservices] signed in as Mika";
  EXPECT_EQ(signIns, 1);
}

TEST_F(ManagerTest, DeclinedSignInLeavesThePlayerAnonymous) {
  Install("");
  StartProcess();
  client->Flush();
  world->Frame();
  world->Frame();
  EXPECT_EQ(Game::instance()->_Username.Get(), "Anonymous");
  EXPECT_TRUE(Game::instance()->_UserId.Empty());
  // The screens are still requested from the client.
  screen->title.clear();
  // The title was cleared just before, so the text checked below can only come from this request.
  GPGSManager::Shared().ShowLeaderboardUI();
  client->Flush();
  EXPECT_EQ(screen->title, "Leaderboards");
}

TEST_F(ManagerTest, QuizHooksUnlockLevelsAndHintsAndReportTheSolvedCount) {
  Install("Mika");
  StartProcess();
  client->Flush();
  world->Frame();

  // The argument is the word's index from zero, while levels and score count solved words: index 0
  // means one word solved, so level 1 unlocks and the best is 1.
  GPGSManager::OnWordSolved(0);
  EXPECT_TRUE(Unlocked("achievement_level_1"));
  EXPECT_FALSE(Unlocked("achievement_level_5"));
  EXPECT_EQ(Best(), "Best 1");
  // Index 9 means ten solved words. Levels 5 and 10 both unlock in this one call, so a jump over a
  // threshold does not lose its achievement.
  GPGSManager::OnWordSolved(9);
  EXPECT_TRUE(Unlocked("achievement_level_5"));
  EXPECT_TRUE(Unlocked("achievement_level_10"));
  EXPECT_FALSE(Unlocked("achievement_level_50"));
  EXPECT_EQ(Best(), "Best 10");
  GPGSManager::OnWordSolved(49);
  EXPECT_TRUE(Unlocked("achievement_level_50"));

  EXPECT_FALSE(Unlocked("achievement_removed"));
  // Each kind of hint unlocks its own achievement only, so the next one is checked as still locked
  // before its hint is used.
  GPGSManager::OnHintUsed(GPGSManager::HintKind::RemoveLetter);
  EXPECT_TRUE(Unlocked("achievement_removed"));
  EXPECT_FALSE(Unlocked("achievement_exposed"));
  GPGSManager::OnHintUsed(GPGSManager::HintKind::RevealLetter);
  EXPECT_TRUE(Unlocked("achievement_exposed"));
  GPGSManager::OnHintUsed(GPGSManager::HintKind::SolveQuiz);
  EXPECT_TRUE(Unlocked("achievement_solved_it"));
}

// What was earned before a name was set: the client kept none of it (nobody was signed in), so
// the sign-in with the new name reports it from the saved progress.
TEST_F(ManagerTest, ASignInReportsWhatTheSavedProgressHasEarned) {
  // Matches the win reported below: index 20 is the 21st word, so 21 is the best that the later
  // sign-in has to report.
  prefs->SetInt(Const::KEY_QUIZ_BEST, 21);
  Install("");
  StartProcess();
  client->Flush();
  world->Frame();
  GPGSManager::OnWordSolved(20);
  GPGSManager::OnHintUsed(GPGSManager::HintKind::RemoveLetter);
  client->Flush();
  EXPECT_EQ(prefs->GetInt(Const::KEY_HINT_KINDS_USED), 1) << "the hint's kind is kept";

  GPGSManager::SignInAs("Mika");
  // The order matters: this flush completes the sign-in, the frame handles its answer and sends
  // the earned reports, and the second flush lets the client store them.
  client->Flush();
  world->Frame();  // the sign-in's answer reaches the main thread
  client->Flush();
  EXPECT_EQ(Game::instance()->_Username.Get(), "Mika");
  // 21 solved words pass the thresholds 1, 5 and 10 but not 50, and of the hints only RemoveLetter
  // was used.
  for (const char* earned : {"achievement_level_1", "achievement_level_5", "achievement_level_10",
                             "achievement_removed"})
    EXPECT_TRUE(Unlocked(earned)) << earned;
  for (const char* not_earned :
       {"achievement_level_50", "achievement_exposed", "achievement_solved_it"})
    EXPECT_FALSE(Unlocked(not_earned)) << not_earned;
  EXPECT_EQ(Best(), "Best 21");
}

TEST_F(ManagerTest, NothingIsPostedAfterShutdown) {
  Install("Mika");
  StartProcess();
  // Comes before any frame has run, so the sign-in's answer is either still on its way or waiting
  // for the main thread. In both cases it must no longer reach Game.
  GPGSManager::Shutdown();
  client->Flush();
  world->Frame();
  EXPECT_EQ(Game::instance()->_Username.Get(), "Anonymous");
  // The false result tells the caller that the function was not accepted for the main thread.
  EXPECT_FALSE(GPGSManager::PostToMain([] {}));
}

}  // namespace
