// The online leaderboard service on a running headless World and a real embedded database in a
// temporary folder: start-up (offline, failed check, once per process), both readers with their
// order, bad-data and overlay rules, database errors, and submissions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "clients/rtdb/App.h"
#include "engine/Log.h"
#include "game/screens/Helper.h"
#include "game/services/LeaderboardReaders.h"
#include "game/services/ScoreBoard.h"
#include "game/services/Services.h"
#include "tests/firebase/ServiceHarness.h"

namespace {

using firebase_test::ServiceWorld;
using rtdb::Value;
using namespace std::chrono_literals;

const std::string BAD_DATA_LOG =
    "Bad data in sample.  Did you forget to call SetEditorDatabaseUrl with your project id?";

Value Entry(const std::string& name, Value score) {
  return Value{{"name", name}, {"score", score}};
}
Value App(const std::string& name) {
  return Value{{"image", "Apps/" + name},
               {"name", name},
               {"url_aos", "https://example.org/a/" + name},
               {"url_ios", "https://example.org/i/" + name}};
}

std::vector<std::string> InfoLines() {
  std::vector<std::string> out;
  for (const eng::LogLine& line : eng::Log::Lines())
    if (line.level == eng::LogLevel::Info) out.push_back(line.text);
  return out;
}
// Info lines of the form "name: score" (the leaderboard reader's rows).
std::vector<std::string> RowLines() {
  std::vector<std::string> out;
  for (const std::string& line : InfoLines())
    if (line.find(": ") != std::string::npos && line.rfind("rtdb", 0) != 0) out.push_back(line);
  return out;
}
bool Logged(const std::string& piece) {
  for (const eng::LogLine& line : eng::Log::Lines())
    if (line.text.find(piece) != std::string::npos) return true;
  return false;
}
size_t Count(const std::string& text) {
  size_t n = 0;
  for (const eng::LogLine& line : eng::Log::Lines()) n += line.text == text;
  return n;
}

size_t CountContaining(const std::string& part) {
  size_t n = 0;
  for (const eng::LogLine& line : eng::Log::Lines())
    n += line.text.find(part) != std::string::npos;
  return n;
}

std::vector<std::pair<std::string, int32_t>> Rows() {
  std::vector<std::pair<std::string, int32_t>> out;
  if (auto list = Game::instance()->_Leaderboard)
    for (const Leaderboard& row : *list) out.emplace_back(row.name, row.score);
  return out;
}

class FirebaseManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vt-firebase-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    eng::Log::Clear();
    firebase_test::RegisterTemplates();
    InstallEmbedded();
    game_ = std::make_unique<ServiceWorld>();
  }
  void TearDown() override {
    game_.reset();  // shuts the service down before the World goes
    seeder_.reset();
    Services::Cleanup();
    std::filesystem::remove_all(dir_);
  }

  std::string DataDir() const { return dir_ + "/data"; }
  void InstallEmbedded() {
    rtdb::Config config;
    config.DataDir = DataDir();
    FirebaseManager::InstallDatabase(config);
  }

  // A second client of the same data folder: it writes and reads the nodes as another part of
  // the process would, and the service's listeners see its writes.
  rtdb::Database& Seeder() {
    if (!seeder_) {
      rtdb::Config config;
      config.DataDir = DataDir();
      seeder_ = rtdb::Open(config);
    }
    return *seeder_;
  }
  void Put(const std::string& path, const Value& value) {
    auto task = Seeder().GetReference(path).SetValueAsync(value);
    ASSERT_TRUE(task.Wait(5s));
    ASSERT_FALSE(task.IsFaulted()) << task.Exception();
  }
  Value Read(const std::string& path) {
    auto task = Seeder().GetReference(path).GetValueAsync();
    EXPECT_TRUE(task.Wait(5s));
    return task.Result() ? task.Result()->GetValue() : Value();
  }
  bool WaitForRows(size_t n) {
    return game_->RunUntil([n] { return Game::instance()->_Leaderboard && Rows().size() == n; });
  }

  std::string dir_;
  std::unique_ptr<rtdb::Database> seeder_;
  std::unique_ptr<ServiceWorld> game_;
};

// --- Start-up ------------------------------------------------------------------------------------

TEST_F(FirebaseManagerTest, OfflineStartDoesNothingAndALaterOnlineStartInitialises) {
  game_->backend.reachability = eng::Reachability::NotReachable;
  game_->world.LoadScreen(firebase_test::SCREEN_HOME);
  game_->RunFor(300ms);
  EXPECT_FALSE(Game::instance()->GetFirebaseInit());
  EXPECT_EQ(FirebaseManager::instance(), nullptr);
  EXPECT_EQ(Game::instance()->_Leaderboard, nullptr);
  EXPECT_TRUE(eng::Log::Lines().empty()) << eng::Log::Lines().front().text;
  EXPECT_FALSE(game_->PopUpText());

  // Coming back online changes nothing until the home screen starts again.
  game_->backend.reachability = eng::Reachability::ViaCarrier;
  game_->RunFor(100ms);
  EXPECT_FALSE(Game::instance()->GetFirebaseInit());

  game_->world.LoadScreen(firebase_test::SCREEN_AWAY);
  game_->RunFor(20ms);
  ASSERT_TRUE(game_->StartService());
  EXPECT_NE(FirebaseManager::instance(), nullptr);
  ASSERT_NE(Game::instance()->_Leaderboard, nullptr);
  ASSERT_NE(Game::instance()->_MoreApps, nullptr);
  EXPECT_TRUE(Game::instance()->_Leaderboard->empty());
  EXPECT_TRUE(Game::instance()->_MoreApps->empty());
}

TEST_F(FirebaseManagerTest, FailedCheckIsLoggedAndShownAndTheNextStartTriesAgain) {
  FirebaseManager::InstallDatabase(rtdb::Config{});  // neither an address nor a data folder
  game_->world.LoadScreen(firebase_test::SCREEN_HOME);
  const std::string message = "Could not resolve all Firebase dependencies: UnavailableMissing";
  ASSERT_TRUE(game_->RunUntil([&] { return game_->PopUpText().has_value(); }));
  EXPECT_EQ(*game_->PopUpText(), message);
  EXPECT_EQ(Count(message), 1u);
  game_->RunFor(100ms);
  EXPECT_FALSE(Game::instance()->GetFirebaseInit());
  EXPECT_EQ(Game::instance()->_Leaderboard, nullptr);

  InstallEmbedded();
  game_->world.LoadScreen(firebase_test::SCREEN_AWAY);
  game_->RunFor(20ms);
  EXPECT_TRUE(game_->StartService());
}

// The services start with the process: a first screen other than Home connects all the same, and
// a home screen loading while that check is under way makes no second one (a failing check says
// so once).
TEST_F(FirebaseManagerTest, TheProcessStartConnectsWhicheverScreenComesFirst) {
  Services::Start(game_->world);
  game_->world.LoadScreen(firebase_test::SCREEN_AWAY);
  EXPECT_TRUE(game_->RunUntil([] { return Game::instance()->GetFirebaseInit(); }));

  game_.reset();
  FirebaseManager::InstallDatabase(rtdb::Config{});  // neither an address nor a data folder
  game_ = std::make_unique<ServiceWorld>();
  Services::Start(game_->world);
  game_->world.LoadScreen(firebase_test::SCREEN_HOME);
  ASSERT_TRUE(game_->RunUntil([&] { return game_->PopUpText().has_value(); }));
  game_->RunFor(100ms);
  EXPECT_EQ(Count("Could not resolve all Firebase dependencies: UnavailableMissing"), 1u);
  EXPECT_FALSE(Game::instance()->GetFirebaseInit());
}

TEST_F(FirebaseManagerTest, ReturningHomeAfterInitialisationSubscribesNoSecondReader) {
  ASSERT_TRUE(game_->StartService());
  FirebaseManager* shared = FirebaseManager::instance();
  for (int i = 0; i < 2; ++i) {
    game_->world.LoadScreen(firebase_test::SCREEN_AWAY);
    game_->RunFor(20ms);
    game_->world.LoadScreen(firebase_test::SCREEN_HOME);
    game_->RunFor(20ms);
  }
  EXPECT_EQ(FirebaseManager::instance(), shared);

  Put("leaderboard", Value::array({Entry("Aiko", 3)}));
  ASSERT_TRUE(WaitForRows(1));
  game_->RunFor(100ms);
  EXPECT_EQ(Count("Aiko: 3"), 1u);
}

// --- Leaderboard reader --------------------------------------------------------------------------

size_t SkipLines() {
  size_t n = 0;
  for (const eng::LogLine& line : eng::Log::Lines())
    n += line.level == eng::LogLevel::Error && line.text.rfind("[leaderboard] skipped", 0) == 0;
  return n;
}

struct ReaderCase {
  const char* what;
  Value node;
  std::vector<std::pair<std::string, int32_t>> rows;  // highest first
  size_t skippedKinds;                                // error lines: one per kind of unreadable row
};
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.what; }

class LeaderboardReaderTest : public FirebaseManagerTest,
                              public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(LeaderboardReaderTest, FillsTheListHighestFirstLogsRowsAndRemovesTheOverlay) {
  const ReaderCase& c = GetParam();
  Put("leaderboard", c.node);
  ASSERT_TRUE(game_->StartService(/*withOverlay=*/true));
  ASSERT_TRUE(game_->RunUntil([&] { return !game_->LoadingShown(); })) << "the overlay stayed";

  EXPECT_EQ(Rows(), c.rows);
  std::vector<std::string> expectedLines;
  for (auto& [name, score] : c.rows) expectedLines.push_back(name + ": " + std::to_string(score));
  EXPECT_EQ(RowLines(), expectedLines);
  EXPECT_EQ(SkipLines(), c.skippedKinds);
  EXPECT_FALSE(game_->PopUpText()) << "a stranger's bad row is no pop-up of the player's";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeaderboardReaderTest,
    ::testing::Values(ReaderCase{"ReversedScoreOrder",
                                 Value::array({Entry("A", 10), Entry("B", 30), Entry("C", 20)}),
                                 {{"B", 30}, {"C", 20}, {"A", 10}},
                                 0},
                      // Equal scores come ordered by key and end reversed.
                      ReaderCase{"TiesReverseDeliveryOrder",
                                 Value::array({Entry("P", 5), Entry("Q", 5), Entry("R", 1)}),
                                 {{"Q", 5}, {"P", 5}, {"R", 1}},
                                 0},
                      // Text sorts after every number in the query; the row ranks by its value.
                      ReaderCase{"ScoreStoredAsTextRanksByItsNumber",
                                 Value::array({Entry("A", 100), Entry("T", "42"), Entry("N", 7)}),
                                 {{"A", 100}, {"T", 42}, {"N", 7}},
                                 0},
                      ReaderCase{"NegativeScore",
                                 Value::array({Entry("Neg", -3), Entry("Pos", 3)}),
                                 {{"Pos", 3}, {"Neg", -3}},
                                 0},
                      // An unreadable row is skipped; every other row is still read.
                      ReaderCase{"ChildWithoutScore",
                                 Value::array({Entry("A", 10), Value{{"name", "NoScore"}}}),
                                 {{"A", 10}},
                                 1},
                      ReaderCase{"ScoreNotANumber",
                                 Value::array({Entry("A", 10), Entry("B", 20), Entry("X", "many")}),
                                 {{"B", 20}, {"A", 10}},
                                 1},
                      ReaderCase{"FractionalAndHugeScores",
                                 Value::array({Entry("A", 10), Entry("F", 12.5), Entry("C", 30),
                                               Entry("Big", int64_t{3000000000})}),
                                 {{"C", 30}, {"A", 10}},
                                 1},
                      ReaderCase{"OneOfEachKind",
                                 Value::array({Entry("A", 10), Value{{"score", 20}}, Entry("C", 30),
                                               Value("just text"), Entry("D", 1.5)}),
                                 {{"C", 30}, {"A", 10}},
                                 3}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.what); });

TEST_F(FirebaseManagerTest, TheReaderLivesThroughBadRowsAndSaysEachKindOnce) {
  Put("leaderboard", Value::array({Entry("A", 10), Value{{"name", "NoScore"}}}));
  ASSERT_TRUE(game_->StartService());
  ASSERT_TRUE(WaitForRows(1));
  ASSERT_EQ(SkipLines(), 1u);
  // More of the same kind while the board changes on: no further line, and the list follows.
  Put("leaderboard", Value::array({Entry("A", 10), Entry("B", 20), Value{{"name", "X"}},
                                   Value{{"name", "Y"}, {"score", "lots"}}}));
  ASSERT_TRUE(WaitForRows(2));
  // A row of another kind is one more line.
  Put("leaderboard/4", Value{{"score", 3}});
  ASSERT_TRUE(game_->RunUntil([] { return SkipLines() == 2; }));
  Put("leaderboard/5", Entry("E", 50));
  ASSERT_TRUE(WaitForRows(3));
  EXPECT_EQ(Rows(),
            (std::vector<std::pair<std::string, int32_t>>{{"E", 50}, {"B", 20}, {"A", 10}}));
  EXPECT_EQ(SkipLines(), 2u);
}

TEST_F(FirebaseManagerTest, AnEmptiedNodeEmptiesTheListLogsNothingAndLeavesTheOverlay) {
  Put("leaderboard", Value::array({Entry("A", 10)}));
  ASSERT_TRUE(game_->StartService());
  ASSERT_TRUE(WaitForRows(1));
  eng::Log::Clear();

  Helper::CreateUILoading();
  auto removed = Seeder().GetReference("leaderboard").RemoveValueAsync();
  ASSERT_TRUE(removed.Wait(5s));
  ASSERT_TRUE(WaitForRows(0));
  game_->RunFor(100ms);
  EXPECT_TRUE(game_->LoadingShown());
  EXPECT_TRUE(RowLines().empty());
  EXPECT_EQ(Count(BAD_DATA_LOG), 0u);
  EXPECT_FALSE(game_->PopUpText());
}

// Every change logs every row: a name longer than a player name can be is cut in its log line
// (the list keeps it whole), so a board of huge names cannot multiply into the log.
TEST_F(FirebaseManagerTest, AnOversizedNameIsCutInItsLogLineAndKeptWholeInTheList) {
  const std::string longest(MAX_LOGGED_NAME_BYTES, 'w');
  std::string huge = std::string(MAX_LOGGED_NAME_BYTES - 1, 'h');
  while (huge.size() < 200000) huge += "\xe3\x81\x82";  // あ straddles the cut
  Put("leaderboard",
      Value::array({Entry(huge, 7), Entry(longest, 9), Entry("Eve\n[error] forged: 999\r\t", 1)}));
  Put("more_apps", Value{{"a", App(huge)}});
  ASSERT_TRUE(game_->StartService());
  ASSERT_TRUE(WaitForRows(3));
  ASSERT_TRUE(game_->RunUntil([] { return !Game::instance()->_MoreApps->empty(); }));
  game_->RunFor(50ms);

  EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, int32_t>>{
                        {longest, 9}, {huge, 7}, {"Eve\n[error] forged: 999\r\t", 1}}));
  EXPECT_EQ(Game::instance()->_MoreApps->front()._Name, huge);
  const std::string cut = std::string(MAX_LOGGED_NAME_BYTES - 1, 'h') + "...";
  EXPECT_EQ(RowLines(), (std::vector<std::string>{longest + ": 9", cut + ": 7",
                                                  "Eve [error] forged: 999  : 1"}));
  for (const eng::LogLine& line : eng::Log::Lines())
    EXPECT_EQ(line.text.find_first_of("\n\r"), std::string::npos) << "a name forged a line";
  EXPECT_EQ(Count(cut), 1u) << "the more-apps entry's name is cut the same way";
}

TEST_F(FirebaseManagerTest, ADatabaseErrorIsLoggedShownAndRemovesTheOverlay) {
  // A folder in the database's place: the check passes (the data folder is usable), opening
  // fails, it is no damaged file to move aside, and both readers get the error.
  std::filesystem::create_directories(DataDir() + "/rtdb.sqlite3");
  ASSERT_TRUE(game_->StartService(/*withOverlay=*/true));
  ASSERT_TRUE(game_->RunUntil([&] { return game_->PopUpText().has_value(); }));
  game_->RunFor(100ms);

  std::vector<std::string> errors;
  for (const eng::LogLine& line : eng::Log::Lines())
    if (line.level == eng::LogLevel::Error) errors.push_back(line.text);
  ASSERT_FALSE(errors.empty());
  const std::string message = *game_->PopUpText();
  EXPECT_FALSE(message.empty());
  EXPECT_GE(Count(message), 2u) << "both readers log the database's message";
  EXPECT_FALSE(game_->LoadingShown());
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(std::filesystem::is_directory(DataDir() + "/rtdb.sqlite3"));
}

TEST_F(FirebaseManagerTest, ADamagedBoardFileIsMovedAsideOnceAndTheBoardWorks) {
  std::filesystem::create_directories(DataDir());
  std::ofstream(DataDir() + "/rtdb.sqlite3") << "this is not a database, it is a shopping list";
  ASSERT_TRUE(game_->StartService());
  Services::Board().SubmitBest(3);
  ASSERT_TRUE(WaitForRows(1));
  EXPECT_FALSE(game_->PopUpText());
  size_t moved = 0;
  for (const auto& entry : std::filesystem::directory_iterator(DataDir()))
    moved += entry.path().filename().string().rfind("rtdb.sqlite3.corrupt-", 0) == 0;
  EXPECT_EQ(moved, 1u);
  size_t said = 0;
  for (const eng::LogLine& line : eng::Log::Lines())
    said +=
        line.level == eng::LogLevel::Error && line.text.find("moved it to") != std::string::npos;
  EXPECT_EQ(said, 1u);
}

// --- More-apps reader ----------------------------------------------------------------------------

TEST_F(FirebaseManagerTest, MoreAppsKeepNodeOrderAndStopAtAnIncompleteEntry) {
  Value incomplete = App("Cardgame");
  incomplete.erase("url_ios");
  Put("more_apps",
      Value{{"b", App("Bingo")}, {"a", App("Abacus")}, {"c", incomplete}, {"d", App("Dice")}});
  ASSERT_TRUE(game_->StartService(/*withOverlay=*/true));
  ASSERT_TRUE(game_->RunUntil([] { return !Game::instance()->_MoreApps->empty(); }));
  game_->RunFor(50ms);

  const std::vector<MoreApps>& apps = *Game::instance()->_MoreApps;
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0]._Name, "Abacus");
  EXPECT_EQ(apps[0]._Image, "Apps/Abacus");
  EXPECT_EQ(apps[0]._URL_AOS, "https://example.org/a/Abacus");
  EXPECT_EQ(apps[0]._URL_iOS, "https://example.org/i/Abacus");
  EXPECT_EQ(apps[1]._Name, "Bingo");
  std::vector<std::string> info = InfoLines();
  EXPECT_NE(std::find(info.begin(), info.end(), "Abacus"), info.end());
  EXPECT_NE(std::find(info.begin(), info.end(), "Bingo"), info.end());
  EXPECT_EQ(Count(BAD_DATA_LOG), 1u);
  EXPECT_EQ(game_->PopUpText().value_or(""), "Bad data");
  EXPECT_FALSE(game_->LoadingShown());
}

// --- Submissions ---------------------------------------------------------------------------------

TEST_F(FirebaseManagerTest, SubmitBestIsANoOpUntilInitialisedThenSubmitsUnderThePlayersName) {
  Game::instance()->_Username.Set("Chiyo");
  Services::Board().SubmitBest(4);
  game_->RunFor(200ms);
  EXPECT_EQ(Count("Transaction complete."), 0u);
  EXPECT_TRUE(Read("leaderboard").is_null());

  ASSERT_TRUE(game_->StartService());
  Services::Board().SubmitBest(4);
  ASSERT_TRUE(WaitForRows(1));
  EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, int32_t>>{{"Chiyo", 4}}));
  // A lower best (a second device, a replayed list) leaves the row; a higher one raises it.
  Services::Board().SubmitBest(1);
  ASSERT_TRUE(game_->RunUntil([] { return Logged("Chiyo's row already holds 4"); }));
  Services::Board().SubmitBest(6);
  ASSERT_TRUE(game_->RunUntil([] {
    return Rows() == std::vector<std::pair<std::string, int32_t>>{{"Chiyo", 6}};
  }));
  // The row arrives through the listener, the line from the transaction's continuation: either
  // may come first.
  EXPECT_TRUE(game_->RunUntil([] { return Count("Transaction complete.") == 2u; }));
  EXPECT_EQ(Read("leaderboard"), Value::array({Entry("Chiyo", 6)}));
  for (const eng::LogLine& line : eng::Log::Lines())
    EXPECT_NE(line.level, eng::LogLevel::Error) << line.text;
}

TEST_F(FirebaseManagerTest, ARowAddedUnderAPushKeyIsKeptByTheNextWin) {
  Value board = Value::array();
  for (int i = 0; i < 21; ++i) board.push_back(Entry("P" + std::to_string(i), 100 + i));
  Put("leaderboard", board);
  Put("leaderboard/-Nq3xPushKey0000000", Entry("Pushed", 7));
  Game::instance()->_Username.Set("Chiyo");
  ASSERT_TRUE(game_->StartService());
  ASSERT_TRUE(WaitForRows(22));
  Services::Board().SubmitBest(4);
  ASSERT_TRUE(WaitForRows(23));
  Value stored = Read("leaderboard");
  ASSERT_TRUE(stored.is_array()) << stored.dump();
  EXPECT_EQ(stored[0], Entry("P0", 100));
  EXPECT_EQ(stored[21], Entry("Pushed", 7));
  EXPECT_EQ(stored[22], Entry("Chiyo", 4));
}

TEST_F(FirebaseManagerTest, TwoRacingSubmissionsBothLandAndTheBoardStaysAt25) {
  Value board = Value::array();
  for (int i = 0; i < 24; ++i) board.push_back(Entry("P" + std::to_string(i), 100 + i));
  Put("leaderboard", board);
  ASSERT_TRUE(game_->StartService());
  ASSERT_TRUE(WaitForRows(24));

  // Back to back, before either transaction has run.
  FirebaseManager::instance()->AddScore("Aiko", 500);
  FirebaseManager::instance()->AddScore("Botan", 600);
  ASSERT_TRUE(game_->RunUntil([] { return Count("Transaction complete.") == 2; }));
  ASSERT_TRUE(game_->RunUntil([] { return !Rows().empty() && Rows().front().first == "Botan"; }));

  Value stored = Read("leaderboard");
  ASSERT_TRUE(stored.is_array());
  EXPECT_EQ(stored.size(), 25u);
  EXPECT_EQ(stored[23], Entry("Aiko", 500));   // entered at 24 entries: appended
  EXPECT_EQ(stored[24], Entry("Botan", 600));  // entered at 25: replaced the lowest, P0
  EXPECT_EQ(stored[0], Entry("P1", 101));
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], (std::pair<std::string, int32_t>{"Botan", 600}));
  EXPECT_EQ(rows[1], (std::pair<std::string, int32_t>{"Aiko", 500}));
  EXPECT_EQ(rows.back(), (std::pair<std::string, int32_t>{"P1", 101}));
}

TEST_F(FirebaseManagerTest, StrangersBadRowsNeitherStopSubmissionsNorAreLost) {
  Value board = Value::array();
  for (int i = 0; i < 25; ++i) board.push_back(Entry("P" + std::to_string(i), 100 + i));
  board[0] = Entry("Fraction", 1.5);  // the lowest, were it readable
  board[7] = Entry("Text", "107");    // read as 107
  Put("leaderboard", board);
  ASSERT_TRUE(game_->StartService());
  ASSERT_TRUE(WaitForRows(24));

  FirebaseManager::instance()->AddScore("Aiko", 500);
  ASSERT_TRUE(game_->RunUntil([] { return Count("Transaction complete.") == 1; }));
  Value stored = Read("leaderboard");
  ASSERT_EQ(stored.size(), 25u);
  EXPECT_EQ(stored[0], Entry("Fraction", 1.5));  // kept, never chosen in place of P1
  EXPECT_EQ(stored[1], Entry("P2", 102));
  EXPECT_EQ(stored[6], Entry("Text", "107"));
  EXPECT_EQ(stored[24], Entry("Aiko", 500));
}

TEST_F(FirebaseManagerTest, ANodeThatIsNoListOfRowsIsNeverReplaced) {
  const Value node{{"a", Entry("A", 1)}, {"b", 42}};
  Put("leaderboard", node);
  ASSERT_TRUE(game_->StartService());
  FirebaseManager::instance()->AddScore("Aiko", 500);
  ASSERT_TRUE(game_->RunUntil(
      [] { return Logged("[leaderboard] the leaderboard node is neither a list of rows"); }));
  game_->RunFor(100ms);
  EXPECT_EQ(Count("Transaction complete."), 0u);
  EXPECT_EQ(Read("leaderboard"), node);
}

}  // namespace

// --- The board through the game's interface
// -------------------------------------------------------

// The board's rule as the game meets it: what is stored, who is signed in, the best submitted,
// and what the board holds afterwards (an unchanged board for a refusal).
TEST_F(FirebaseManagerTest, TheBoardKeepsOneRowPerNameNeverLoweredAndKeepsUnreadableRows) {
  auto full = [](int32_t lowestAt3) {
    Value board = Value::array();
    for (int i = 0; i < 25; ++i) board.push_back(Entry("P" + std::to_string(i), 100 + i));
    board[3] = Entry("Low", lowestAt3);
    return board;
  };
  auto without = [](Value board, size_t at) {
    board.erase(at);
    return board;
  };
  auto plus = [](Value board, Value row) {
    board.push_back(std::move(row));
    return board;
  };
  const Value bad = Value{{"title", "not a row"}};
  const struct {
    const char* what;
    Value stored;
    const char* name;
    int32_t best;
    Value expected;
  } cases[] = {
      {"a new name is added", Value::array({Entry("Aiko", 9)}), "Chiyo", 4,
       Value::array({Entry("Aiko", 9), Entry("Chiyo", 4)})},
      {"a higher best replaces the name's rows, doubles included",
       Value::array({Entry("Chiyo", 2), Entry("Aiko", 9), Entry("Chiyo", 3)}), "Chiyo", 5,
       Value::array({Entry("Aiko", 9), Entry("Chiyo", 5)})},
      {"a lower best leaves the row", Value::array({Entry("Chiyo", 8)}), "Chiyo", 5,
       Value::array({Entry("Chiyo", 8)})},
      {"everyone not signed in shares one row", Value::array({Entry("Anonymous", 3)}), "Anonymous",
       7, Value::array({Entry("Anonymous", 7)})},
      {"a full board's lowest makes room for as high", full(40), "Chiyo", 40,
       plus(without(full(40), 3), Entry("Chiyo", 40))},
      {"a full board refuses lower than its lowest", full(40), "Chiyo", 39, full(40)},
      {"an unreadable row is kept and never matched", Value::array({bad, Entry("Aiko", 1)}),
       "Chiyo", 2, Value::array({bad, Entry("Aiko", 1), Entry("Chiyo", 2)})},
  };
  ASSERT_TRUE(game_->StartService());
  ScoreBoard& board = Services::Board();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Put("leaderboard", c.stored);
    Game::instance()->_Username.Set(c.name);
    EXPECT_EQ(board.RowName(), c.name);
    const size_t before = Count("Transaction complete.");
    const size_t abortedBefore = CountContaining("aborted by its update step");
    board.SubmitBest(c.best);
    // Wait for this submission's own end (a write, or its step leaving the node), so that it
    // cannot land on the next case's board.
    const bool refused = c.expected == c.stored;
    ASSERT_TRUE(game_->RunUntil([&] {
      if (!refused) return Count("Transaction complete.") > before;
      return CountContaining("aborted by its update step") > abortedBefore;
    }));
    EXPECT_EQ(Read("leaderboard"), c.expected);
  }
}

// What the home screen and the panel read: the state, the rows, and a word when either changes.
TEST_F(FirebaseManagerTest, TheBoardSaysItsStateAndEachChangeUntilTheSubscriptionGoes) {
  ScoreBoard& board = Services::Board();
  game_->backend.reachability = eng::Reachability::NotReachable;
  Services::Start(game_->world);
  EXPECT_EQ(board.GetState(), ScoreBoard::State::Off);
  EXPECT_TRUE(board.Rows().empty());

  int changes = 0;
  ScoreBoard::Subscription subscription = board.OnChanged([&] { ++changes; });
  game_->backend.reachability = eng::Reachability::ViaLocalNetwork;
  Services::OnHomeLoaded(game_->world);
  EXPECT_EQ(board.GetState(), ScoreBoard::State::Connecting);
  ASSERT_TRUE(game_->RunUntil([&] { return board.GetState() == ScoreBoard::State::Open; }));
  EXPECT_GE(changes, 1);

  const int opened = changes;
  Put("leaderboard", Value::array({Entry("Aiko", 3), Entry("Botan", 5)}));
  ASSERT_TRUE(game_->RunUntil([&] { return board.Rows().size() == 2; }));
  EXPECT_GT(changes, opened);
  EXPECT_EQ(board.Rows()[0].name, "Botan");

  subscription.Reset();
  const int last = changes;
  Put("leaderboard", Value::array({Entry("Aiko", 4)}));
  ASSERT_TRUE(game_->RunUntil([&] { return board.Rows().size() == 1; }));
  EXPECT_EQ(changes, last);
}
