// What a win and a paid hint leave in the store: every state the store passes through accounts
// for every coin (so a kill at any moment keeps it), wins, hints and rewards work on what another
// window has stored meanwhile, a paid round comes back exactly after Back and Play and is gone
// after its win, a damaged saved round gives a fresh one, and a store that cannot save says so
// once.
#include <bit>
#include <functional>
#include <map>
#include <set>

#include "engine/Templates.h"
#include "game/screens/UIPopUp.h"
#include "game/services/Services.h"
#include "game/state/Progress.h"
#include "game/state/SavedRound.h"
#include "tests/quiz/QuizFixture.h"
#include "tests/support/MapPrefs.h"

namespace quiztest {
namespace {

using State = std::map<std::string, int32_t>;

int32_t Get(const State& s, const std::string& key) {
  auto it = s.find(key);
  return it == s.end() ? 0 : it->second;
}

// An in-memory store that records what it holds after every commit: each is a state a killed
// game could leave behind.
class RecordingPrefs : public MapPrefs {
 public:
  void SetInt(std::string_view k, int32_t v) override {
    MapPrefs::SetInt(k, v);
    Record();
  }
  void DeleteKey(std::string_view k) override {
    MapPrefs::DeleteKey(k);
    Record();
  }
  bool Transact(const std::function<void(eng::IPrefsTxn&)>& change) override {
    const bool kept = MapPrefs::Transact(change);
    Record();
    return kept;
  }
  std::vector<State> states;

 private:
  void Record() {
    const auto all = All();
    states.emplace_back(all.begin(), all.end());
  }
};

// A store whose writes are kept in memory but that reports the problem the test sets.
class TroubledPrefs : public MapPrefs {
 public:
  eng::PrefsProblem problem = eng::PrefsProblem::None;
  eng::PrefsProblem Problem() override { return problem; }
};

class SavedProgressTest : public QuizTest {
 protected:
  // The quiz screen's World on `store` instead of the SQLite one.
  void UseStore(std::unique_ptr<eng::IPrefs> store) {
    world_.reset();
    prefs_ = std::move(store);
    world_ = std::make_unique<eng::World>(*backend_, *prefs_);
  }
  // Another window (or tab) on the same data folder.
  std::unique_ptr<eng::IPrefs> OtherWindow() { return testprefs::Open(dir_); }

  // Back to the home screen, then its Play: the quiz screen starts again from the store.
  void BackAndPlay(uint32_t seed) {
    Press("BtnBackTop");
    ASSERT_EQ(world_->ScreenName(), Const::SCENE_HOME);
    world_->Seed(seed);  // a fresh round would now be drawn differently
    world_->Frame();
    Press("BtnPlay");
    world_->Frame();
    ASSERT_NE(Scene(), nullptr);
  }

  // What a player sees of the round, and the round state behind it.
  struct Look {
    std::vector<std::string> tileText;
    std::vector<bool> tileShown;
    std::vector<std::string> slotText;
    std::vector<int32_t> indexAnswers;
    std::set<int32_t> removed;
    uint32_t revealed;
  };
  Look Now() {
    Look look;
    for (size_t t = 0; t < Tiles()->ChildCount(); ++t) {
      look.tileText.push_back(Text(Tiles()->Child(t)));
      look.tileShown.push_back(Tiles()->Child(t)->ShownSelf());
    }
    for (size_t i = 0; i < Blocks()->ChildCount(); ++i) look.slotText.push_back(Text(Slot(i)));
    look.indexAnswers = R().IndexAnswers();
    for (int32_t k = 0; k < R().CountRemoveLetter(); ++k)
      look.removed.insert(R().IndexRemoveLetter()[static_cast<size_t>(k)]);
    look.revealed = R().Revealed();
    return look;
  }
  bool HasSavedRound() {
    for (const auto& [key, value] : prefs_->All())
      if (key.rfind("KEY_ROUND_", 0) == 0) return true;
    return false;
  }
  eng::Object* ShownWrongTile() {
    for (int32_t j = 0; j < static_cast<int32_t>(Tiles()->ChildCount()) - Length(); ++j)
      if (WrongTile(j)->ShownSelf()) return WrongTile(j);
    ADD_FAILURE() << "no wrong tile is shown";
    return nullptr;
  }
};

TEST_F(SavedProgressTest, EveryStateTheStorePassesThroughAccountsForEveryCoin) {
  auto owned = std::make_unique<RecordingPrefs>();
  RecordingPrefs* store = owned.get();
  UseStore(std::move(owned));
  Open(0, 100);  // "ぞう"
  store->states.clear();

  Press("BtnRemoveLetter");
  Press("BtnHintLetter");
  for (int32_t i = 0; i < Length(); ++i)
    if (!(R().Revealed() >> i & 1u)) Press(AnswerTile(i));
  ASSERT_TRUE(Scene()->GameEndFlag());
  RunSeconds(UIGameScene::SOLVED_HOLD_SECONDS + 0.05f);
  Press("BtnShare");  // the share reward: 50
  ASSERT_EQ(Scene()->Index(), 1);
  Press("BtnRemoveLetter");

  // Whatever commit a kill lands after: the balance is the start, the wins, the one share, less
  // the hints of the words won (20) and those the saved round shows paid.
  ASSERT_GE(store->states.size(), 5u);
  for (size_t k = 0; k < store->states.size(); ++k) {
    const State& s = store->states[k];
    SCOPED_TRACE("state " + std::to_string(k));
    const int32_t index = Get(s, Const::KEY_QUIZ_INDEX);
    const int32_t paidNow =
        5 * std::popcount(static_cast<uint32_t>(Get(s, SavedRound::KEY_REMOVED))) +
        15 * std::popcount(static_cast<uint32_t>(Get(s, SavedRound::KEY_REVEALED)));
    const int32_t share = Get(s, Const::KEY_ALREADY_SHARE) != 0 ? 50 : 0;
    EXPECT_EQ(Get(s, Const::KEY_COIN_AMOUNT) + paidNow + (index >= 1 ? 20 : 0),
              100 + 5 * index + share);
    EXPECT_EQ(Get(s, Const::KEY_QUIZ_BEST), index);
    if (Get(s, SavedRound::KEY_WORD) != index && s.count(SavedRound::KEY_WORD))
      ADD_FAILURE() << "a saved round of word " << Get(s, SavedRound::KEY_WORD)
                    << " outlived its win";
  }
  EXPECT_EQ(Coins(), 100 - 20 + 5 + 50 - 5);
}

TEST_F(SavedProgressTest, AWinAddsToTheStoredBalanceAndKeepsAnotherWindowsLargerIndex) {
  Open(3, 100);
  Press(AnswerTile(0));
  // Meanwhile another window wins on to word 10.
  auto other = OtherWindow();
  other->SetInt(Const::KEY_QUIZ_INDEX, 10);
  other->SetInt(Const::KEY_QUIZ_BEST, 10);
  other->SetInt(Const::KEY_COIN_AMOUNT, 150);
  for (int32_t i = 1; i < Length(); ++i) Press(AnswerTile(i));
  ASSERT_TRUE(Scene()->GameEndFlag());
  EXPECT_EQ(other->GetInt(Const::KEY_COIN_AMOUNT), 155);
  EXPECT_EQ(LabelNamed("TxtCoin")->text, "X155");
  EXPECT_EQ(other->GetInt(Const::KEY_QUIZ_INDEX), 10);
  EXPECT_EQ(other->GetInt(Const::KEY_QUIZ_BEST), 10);
  RunSeconds(UIGameScene::SOLVED_HOLD_SECONDS + 0.05f);
  Press("BtnShareNext");
  EXPECT_EQ(Scene()->Index(), 10) << "the next round is the word the store is on";

  // Behind this window, the other's index does not pull it back.
  other->SetInt(Const::KEY_QUIZ_INDEX, 2);
  Spell();
  EXPECT_EQ(other->GetInt(Const::KEY_QUIZ_INDEX), 11);
}

struct StoredCase {
  const char* name;
  int32_t coins;                                   // stored when the screen opens
  std::function<void(SavedProgressTest&)> before;  // this window, before the other writes
  std::function<void(eng::IPrefs&)> otherWindow;   // what another window stores meanwhile
  std::function<void(SavedProgressTest&)> action;  // this window's press
  int32_t coinsAfter;
};
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.name; }

class OnTheStoredBalance : public SavedProgressTest,
                           public ::testing::WithParamInterface<StoredCase> {};

TEST_P(OnTheStoredBalance, HintsAndRewardsReadWhatAnotherWindowStored) {
  const StoredCase& c = GetParam();
  Open(0, c.coins);
  if (c.before) c.before(*this);
  c.otherWindow(*OtherWindow());
  c.action(*this);
  EXPECT_EQ(Coins(), c.coinsAfter);
  EXPECT_EQ(LabelNamed("TxtCoin")->text, "X" + std::to_string(c.coinsAfter));
}

void WinRound(SavedProgressTest& t) { t.Win(); }

INSTANTIATE_TEST_SUITE_P(
    Windows, OnTheStoredBalance,
    ::testing::Values(
        // The label still says 100, the store 3: refused, and the label catches up.
        StoredCase{"RemoveRefusedAfterTheOtherSpent", 100, nullptr,
                   [](eng::IPrefs& p) { p.SetInt(Const::KEY_COIN_AMOUNT, 3); },
                   [](SavedProgressTest& t) {
                     t.Press("BtnRemoveLetter");
                     EXPECT_TRUE(eng::Log::Contains("coin not enough"));
                     EXPECT_EQ(t.R().CountRemoveLetter(), 0);
                   },
                   3},
        StoredCase{"RevealPaidFromTheOthersCoins", 3, nullptr,
                   [](eng::IPrefs& p) { p.SetInt(Const::KEY_COIN_AMOUNT, 100); },
                   [](SavedProgressTest& t) {
                     t.Press("BtnHintLetter");
                     EXPECT_EQ(t.R().Revealed(), 1u);
                   },
                   85},
        StoredCase{"ShareRewardTakenByTheOther", 100, WinRound,
                   [](eng::IPrefs& p) {
                     p.SetInt(Const::KEY_ALREADY_SHARE, 1);
                     p.SetInt(Const::KEY_COIN_AMOUNT, 155);
                   },
                   [](SavedProgressTest& t) { t.Press("BtnShare"); }, 155},
        StoredCase{"ShareRewardAddsToTheOthersCoins", 100, WinRound,
                   [](eng::IPrefs& p) { p.SetInt(Const::KEY_COIN_AMOUNT, 300); },
                   [](SavedProgressTest& t) { t.Press("BtnShare"); }, 350},
        StoredCase{"FirstVideoRewardTakenByTheOther", 100,
                   [](SavedProgressTest& t) {
                     t.placement_->ready = true;
                     t.Win();
                     t.Press("BtnWatchVideo");
                   },
                   [](eng::IPrefs& p) {
                     p.SetInt(Const::KEY_ALREADY_WATCH_VIDEO, 1);
                     p.SetInt(Const::KEY_COIN_AMOUNT, 155);
                   },
                   [](SavedProgressTest& t) { t.placement_->End(ads::ShowResult::Finished); },
                   160}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SavedProgressTest, TheCoinLabelFollowsTheStoreWithinAFewFrames) {
  Open(0, 100);
  OtherWindow()->SetInt(Const::KEY_COIN_AMOUNT, 4);
  for (uint64_t f = 0; f < progress::BALANCE_REREAD_FRAMES; ++f) world_->Frame();
  EXPECT_EQ(LabelNamed("TxtCoin")->text, "X4");
  EXPECT_LT(Named("BtnRemoveLetter")->FindChild("PriceTag")->alpha, 1.0f)
      << "the price tags follow the balance too";
}

TEST_F(SavedProgressTest, APaidRoundComesBackExactlyAfterBackAndPlayAndGoesWithItsWin) {
  Open(2, 100);  // "うさぎ"
  Press("BtnRemoveLetter");
  Press(ShownWrongTile());  // by hand into slot 0: not kept
  Press("BtnHintLetter");   // reveals slot 1
  ASSERT_EQ(R().Revealed(), 1u << 1);
  const Look paid = Now();
  ASSERT_EQ(paid.removed.size(), 1u);

  BackAndPlay(99);
  const Look back = Now();
  EXPECT_EQ(Scene()->Index(), 2);
  EXPECT_EQ(back.tileText, paid.tileText);
  EXPECT_EQ(back.indexAnswers, paid.indexAnswers);
  EXPECT_EQ(back.removed, paid.removed);
  EXPECT_EQ(back.revealed, paid.revealed);
  EXPECT_EQ(back.slotText, (std::vector<std::string>{"", Letter(1), ""}));
  EXPECT_EQ(Link(1), paid.indexAnswers[1]);
  EXPECT_TRUE(Slot(1)->FindChild("Given")->ShownSelf());
  for (size_t t = 0; t < back.tileShown.size(); ++t) {
    const bool gone = paid.removed.count(static_cast<int32_t>(t)) ||
                      static_cast<int32_t>(t) == paid.indexAnswers[1];
    EXPECT_EQ(back.tileShown[t], !gone) << "tile " << t;
  }
  EXPECT_EQ(Coins(), 80);
  EXPECT_EQ(LabelNamed("TxtCoin")->text, "X80");

  // The rebuilt round plays on: a second removal is saved beside the first.
  Press("BtnRemoveLetter");
  BackAndPlay(7);
  EXPECT_EQ(Now().removed.size(), 2u);
  EXPECT_EQ(Coins(), 75);

  Press(AnswerTile(0));
  Press(AnswerTile(2));
  ASSERT_TRUE(Scene()->GameEndFlag());
  EXPECT_FALSE(HasSavedRound()) << "the win deletes the saved round";
  EXPECT_EQ(Coins(), 80);

  // The same word shown again is a fresh round.
  prefs_->SetInt(Const::KEY_QUIZ_INDEX, 2);
  BackAndPlay(5);
  EXPECT_EQ(R().Revealed(), 0u);
  EXPECT_EQ(R().CountRemoveLetter(), 0);
  for (size_t t = 0; t < Tiles()->ChildCount(); ++t) EXPECT_TRUE(Tiles()->Child(t)->ShownSelf());
}

TEST_F(SavedProgressTest, ADamagedSavedRoundGivesAFreshRoundAndOneLogLine) {
  const std::pair<const char*, std::function<void(eng::IPrefs&)>> damages[] = {
      {"another word", [](eng::IPrefs& p) { p.SetInt(SavedRound::KEY_WORD, 40); }},
      {"a letter not of the word",
       [](eng::IPrefs& p) {
         p.SetInt(SavedRound::TileKey(0), p.GetInt(SavedRound::TileKey(0)) + 256);
       }},
      {"fewer tiles", [](eng::IPrefs& p) { p.SetInt(SavedRound::KEY_TILES, 3); }},
  };
  for (const auto& [name, damage] : damages) {
    SCOPED_TRACE(name);
    Open(2, 100);
    Press("BtnRemoveLetter");
    Press("BtnHintLetter");
    ASSERT_TRUE(HasSavedRound());
    damage(*prefs_);
    eng::Log::Clear();
    BackAndPlay(3);
    size_t lines = 0;
    for (const eng::LogLine& line : eng::Log::Lines())
      if (line.text.find("the saved round is ignored") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1u);
    EXPECT_EQ(R().Revealed(), 0u);
    EXPECT_EQ(R().CountRemoveLetter(), 0);
    for (int32_t i = 0; i < Length(); ++i) EXPECT_EQ(Text(Slot(i)), "");
    for (size_t t = 0; t < Tiles()->ChildCount(); ++t) EXPECT_TRUE(Tiles()->Child(t)->ShownSelf());
    // The fresh round can be paid for and is saved in its turn.
    Press("BtnRemoveLetter");
    EXPECT_EQ(prefs_->GetInt(SavedRound::KEY_WORD), 2);
    prefs_->DeleteAll();
  }
}

TEST_F(SavedProgressTest, AStoreThatCannotSaveSaysSoOncePerSession) {
  const struct {
    eng::PrefsProblem problem;
    bool thai;
    const char* text;
  } cases[] = {
      {eng::PrefsProblem::ReadOnly, false,
       "progress cannot be saved: the save folder is read-only"},
      {eng::PrefsProblem::Full, false, "progress cannot be saved: the storage is full"},
      {eng::PrefsProblem::Locked, false,
       "progress cannot be saved: another program is using the save file"},
      {eng::PrefsProblem::Unusable, false,
       "progress cannot be saved: the save file cannot be opened"},
      {eng::PrefsProblem::Full, true, "บันทึกความคืบหน้าไม่ได้: พื้นที่จัดเก็บเต็ม"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Services::Cleanup();  // a new session
    auto owned = std::make_unique<TroubledPrefs>();
    TroubledPrefs* store = owned.get();
    UseStore(std::move(owned));
    Game::instance()->GetSoundManager()->Init();
    if (c.thai) prefs_->SetInt(Const::KEY_LANGUAGE, 1);
    Open(0, 100);
    for (int f = 0; f < 20; ++f) world_->Frame();
    EXPECT_EQ(world_->Find(Const::PREFAB_NAME_POPUP), nullptr) << "nothing to tell yet";

    store->problem = c.problem;  // the next write is not kept
    eng::Log::Clear();
    Press("BtnRemoveLetter");
    eng::Object* popup = world_->Find(Const::PREFAB_NAME_POPUP);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetComponent<UIPopUp>()->_Text->text, c.text);
    EXPECT_EQ(Coins(), 95) << "the game plays on";
    Press("BtnOK");
    RunSeconds(1);
    ASSERT_EQ(world_->Find(Const::PREFAB_NAME_POPUP), nullptr);

    Press("BtnRemoveLetter");
    Spell();
    RunSeconds(1);
    EXPECT_EQ(world_->Find(Const::PREFAB_NAME_POPUP), nullptr) << "told once per session";
    size_t told = 0;
    for (const eng::LogLine& line : eng::Log::Lines())
      if (line.text.rfind("[progress] progress cannot be saved: ", 0) == 0) ++told;
    EXPECT_EQ(told, 1u);
  }
}

}  // namespace
}  // namespace quiztest
