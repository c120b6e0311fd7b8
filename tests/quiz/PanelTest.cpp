// The quiz screen's life: its labels in each stored language, the end-of-round panel's next,
// share and rate buttons with their one-time rewards, back and Escape, and the pop-up on top.
#include "game/screens/Helper.h"
#include "game/screens/UIPopUp.h"
#include "tests/quiz/QuizFixture.h"

namespace quiztest {
namespace {

// Opens the quiz screen on a chosen word and coin amount, usually wins the round by pressing the
// answer's tiles, then presses a panel button and checks coins, saved preferences, click sounds
// and the screen reached. Two parameterised suites take their cases from small structs, and the
// other tests use the fixture directly. Preferences that a case depends on are stored before Open,
// which itself writes the coins and, when given one, the word index. Click counts are taken as
// differences around a press, because the backend keeps every play since the test began.
struct LanguageCase {
  const char* name;
  std::optional<int32_t> stored;
  bool thai;
};
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of the struct;
// without it a failing case is printed as raw bytes.
void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.name; }

class Languages : public QuizTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(Languages, TheTwelveLabelsTakeTheStoredLanguage) {
  const LanguageCase& c = GetParam();
  // An empty optional leaves the key unwritten, so "Absent" tests a missing key and not a stored
  // 0, though both expect English.
  if (c.stored) prefs_->SetInt(Const::KEY_LANGUAGE, *c.stored);
  Open(0);
  struct Row {
    eng::Label* label;
    const char* en;
    const char* th;
  } rows[] = {
      {LabelNamed("TxtFreeCoinsWatchVideo"), "FREE COINS!\nWATCH A VIDEO", "รับเหรียญฟรี!\nดูวิดีโอ"},
      {LabelNamed("TxtBtnWatch"), "WATCH", "ดูวิดีโอ"},
      {LabelNamed("TxtBtnNext"), "NEXT", "ถัดไป"},
      {LabelNamed("TxtGameComplete"), "Good Job!!\nYou are complete the entire game.",
       "สำเร็จ!!\nคุณทายคำศัพท์ได้หมดทุกคำแล้ว"},
      {LabelNamed("TxtBtnBack"), "BACK", "กลับ"},
      {LabelNamed("TxtBtnRateUsGameComplete"), "RATE US", "ให้คะแนน"},
      {LabelNamed("TxtFreeCoinRateUs"), "Having fun?\nLeave us a great rating!",
       "5 ดาวของคุณจะเป็นกำลังใจให้ผู้พัฒนา\nหรือแสดงความคิดเห็นเพื่อพัฒนาแอพให้ดีขึ้น"},
      {LabelNamed("TxtBtnRateUs"), "RATE US", "ให้คะแนน"},
      {LabelNamed("TxtNextRateUs"), "NEXT", "ถัดไป"},
      {LabelNamed("TxtFreeCoinShare"), "FREE COINS!\nSHARE THE WORD", "รับเหรียญฟรี!\nแชร์คำนี้ให้เพื่อน"},
      {LabelNamed("TxtBtnShare"), "SHARE", "แชร์"},
      {LabelNamed("TxtBtnShareNext"), "NEXT", "ถัดไป"},
  };
  for (const Row& r : rows) {
    // LabelNamed also finds labels on hidden panels, but gives null when there is none, so the
    // test must stop here before the label is read.
    ASSERT_NE(r.label, nullptr);
    EXPECT_EQ(r.label->text, c.thai ? r.th : r.en);
    EXPECT_EQ(r.label->font, "Fonts/Nikumaru");
    EXPECT_FLOAT_EQ(r.label->lineSpacing, c.thai ? 1.5f : 1.0f);
  }
  // Open clears the log just before loading the screen, so this covers only messages logged since
  // then.
  EXPECT_FALSE(eng::Log::Contains("No key key_game_conplete"));
  // The coin texts are not localised.
  EXPECT_EQ(LabelNamed("TxtCoin")->text, "X100");
}

// Any stored value except 0 is expected to give Thai, which is why 7 and -1 are here beside the
// regular 0 and 1.
INSTANTIATE_TEST_SUITE_P(Stored, Languages,
                         ::testing::Values(LanguageCase{"Absent", std::nullopt, false},
                                           LanguageCase{"English", 0, false},
                                           LanguageCase{"Thai", 1, true},
                                           LanguageCase{"Seven", 7, true},
                                           LanguageCase{"MinusOne", -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuizTest, NextBuildsTheSavedRound) {
  Open(0, 100);
  Win();
  // Taken after Win so that the presses that spelled the word are not counted.
  const size_t clicks = Clicks();
  Press("BtnShareNext");
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_EQ(Scene()->Index(), 1);
  EXPECT_FALSE(Any("GameEnd")->ShownSelf());
  // 100 stored plus 5 for the win; moving on pays nothing more.
  EXPECT_EQ(Coins(), 105);
}

TEST_F(QuizTest, TheShareRewardIsPaidOnce) {
  Open(0, 100);
  Win();
  Press("BtnShare");
  // 100 + 5 for the win + 50 for the share. The label is checked too, since it must follow the
  // stored amount.
  EXPECT_EQ(Coins(), 155);
  EXPECT_EQ(LabelNamed("TxtCoin")->text, "X155");
  EXPECT_EQ(prefs_->GetInt(Const::KEY_ALREADY_SHARE), 1);
  EXPECT_EQ(Scene()->Index(), 1);
  // The next share variant offers no reward, and its share button just moves on.
  Win();
  EXPECT_TRUE(Shown("GameEndShare"));
  EXPECT_FALSE(Shown("GOShareTitle"));
  EXPECT_FALSE(Shown("GOShareCoins"));
  Press("BtnShare");
  // 155 + 5 for the second win, with no second 50.
  EXPECT_EQ(Coins(), 160);
  EXPECT_EQ(Scene()->Index(), 2);
}

struct RateCase {
  const char* name;
  int32_t word;  // won before the press; the saved index is word + 1
  bool alreadyRated;
  // Coins expected on top of the 5 that the win pays.
  int32_t reward;
};
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class RateUs : public QuizTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(RateUs, RateOpensTheStorePagePaysOnceFromTheFifthWordAndMovesOn) {
  const RateCase& c = GetParam();
  if (c.alreadyRated) prefs_->SetInt(Const::KEY_ALREADY_RATE_US, 1);
  Open(c.word, 100);
  Win();
  const size_t clicks = Clicks();
  // The rate-us variant is never shown; its handler is reached as its button would reach it.
  Scene()->OnClickRateUs();
  // Press runs a frame by itself; a handler called directly needs this one.
  world_->Frame();
  EXPECT_EQ(Clicks(), clicks + 1);
  // Must stop the test on failure, because the next line reads element 0.
  ASSERT_EQ(backend_->openedUrls.size(), 1u);
  EXPECT_EQ(backend_->openedUrls[0], Const::URL_RATE_US_AOS());
  EXPECT_EQ(Coins(), 105 + c.reward);
  // The flag is set only when the reward is paid. In "SavedIndexFour" it stays 0, so rating early
  // does not use up the reward.
  EXPECT_EQ(prefs_->GetInt(Const::KEY_ALREADY_RATE_US), (c.alreadyRated || c.reward) ? 1 : 0);
  EXPECT_EQ(Scene()->Index(), c.word + 1);
}

// Winning word 3 saves index 4, one short of the reward; winning word 4 saves 5 and gives 100 + 5
// + 50 = 155. "AlreadyRated" uses word 9, well past that limit, so only the stored flag can
// withhold the coins.
INSTANTIATE_TEST_SUITE_P(Index, RateUs,
                         ::testing::Values(RateCase{"SavedIndexFour", 3, false, 0},
                                           RateCase{"SavedIndexFive", 4, false, 50},
                                           RateCase{"AlreadyRated", 9, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuizTest, RateOnTheGameCompletePanelPaysOnceAndThePanelStays) {
  Open(166, 100);
  Win();
  Press("BtnRateUsGameComplete");
  EXPECT_EQ(backend_->openedUrls.size(), 1u);
  EXPECT_EQ(Coins(), 155);
  // The rate button also tries to move on, and on the last word that attempt only logs this,
  // leaving panel and saved index as they were.
  EXPECT_TRUE(eng::Log::Contains("Finished all vocab"));
  EXPECT_TRUE(Shown("GameEndComplete"));
  Press("BtnRateUsGameComplete");
  EXPECT_EQ(backend_->openedUrls.size(), 2u);
  EXPECT_EQ(Coins(), 155);
  EXPECT_EQ(SavedIndex(), 166);
}

TEST_F(QuizTest, FreeShareOnlyClicks) {
  Open(0, 100);
  const size_t clicks = Clicks();
  Scene()->OnClickFreeShare();
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_EQ(Coins(), 100);
  EXPECT_EQ(Scene()->Index(), 0);
}

TEST_F(QuizTest, BackButtonsAndEscapeLoadTheHomeScreen) {
  // The top bar's back button, mid-round.
  Open(0, 100);
  size_t clicks = Clicks();
  Press("BtnBackTop");
  EXPECT_EQ(world_->ScreenName(), Const::SCENE_HOME);
  EXPECT_EQ(UIGameScene::Current(), nullptr);
  EXPECT_EQ(Clicks(), clicks + 1);

  // Escape during the wrong-row flash: the flash ends with the screen.
  Open(0, 100);
  // Word 0 has two letters, so two wrong tiles fill the row and start the flash.
  Press(WrongTile(0));
  Press(WrongTile(1));
  // Kept because Scene() no longer returns this screen after Escape; from then on the pointer only
  // identifies whose sequences to count.
  const UIGameScene* flashing = Scene();
  // Proves the flash is running; otherwise the later count of 0 would pass without testing
  // anything.
  ASSERT_EQ(world_->RunningSequences(flashing), 1u);
  world_->KeyDown(eng::Key::Escape);
  world_->Frame();
  EXPECT_EQ(world_->ScreenName(), Const::SCENE_HOME);
  EXPECT_EQ(world_->RunningSequences(flashing), 0u);
  RunSeconds(0.6f);  // the flash's second step would run now; it must not reach the old screen

  // Escape with the end panel shown: the win has already saved the next word.
  Open(0, 100);
  Win();
  world_->KeyDown(eng::Key::Escape);
  world_->Frame();
  EXPECT_EQ(world_->ScreenName(), Const::SCENE_HOME);
  EXPECT_EQ(SavedIndex(), 1);

  // The game-complete panel's back button.
  Open(166, 100);
  Win();
  clicks = Clicks();
  Press("BtnBack");
  EXPECT_EQ(world_->ScreenName(), Const::SCENE_HOME);
  EXPECT_EQ(Clicks(), clicks + 1);
}

TEST_F(QuizTest, APopUpOverTheQuizScreenShowsOneMessageAtATime) {
  if (!eng::Templates::Find(Const::PREFAB_PATH_POPUP)) {
    // A minimal pop-up: message, OK and Cancel with their captions, the controller on the root.
    eng::Templates::Register(Const::PREFAB_PATH_POPUP, [](eng::World& w) {
      eng::Object* root = w.Create("PopUp");
      root->rect.size = {600, 400};
      auto* ctl = root->AddComponent<UIPopUp>();
      ctl->_Text = root->AddChild("Text")->AddComponent<eng::Label>();
      for (const char* name : {"OK", "Cancel"}) {
        eng::Object* b = root->AddChild(name);
        b->rect.size = {200, 80};
        // The centres are 260 apart and each button is 200 wide, which leaves a gap of 60, so a
        // press at the centre of one cannot land on the other.
        b->localPosition = {std::string(name) == "OK" ? -130.0f : 130.0f, 120, 0};
        b->AddChild("Caption")->AddComponent<eng::Label>();
        auto* button = b->AddComponent<eng::Button>();
        if (std::string(name) == "OK") {
          button->Bind(ctl, &UIPopUp::OnClickOKButton);
          ctl->_OK = button;
        } else {
          button->Bind(ctl, &UIPopUp::OnClickCancelButton);
          ctl->_Cancel = button;
        }
      }
      return root;
    });
  }
  Open(0, 100);
  Helper::PopUp("first");
  // Asked for while the first is still up, this message is dropped: it neither replaces the first
  // nor waits for its turn, as the empty Find after OK shows.
  Helper::PopUp("second");
  world_->Frame();
  int popups = 0;
  // Counted over all top-level objects, since Find returns a single object and would not reveal a
  // duplicate.
  for (eng::Object* o : world_->TopLevel())
    if (o->Name() == Const::PREFAB_NAME_POPUP && o->ShownSelf()) ++popups;
  EXPECT_EQ(popups, 1);
  eng::Object* popup = world_->Find(Const::PREFAB_NAME_POPUP);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetComponent<UIPopUp>()->_Text->text, "first");
  const size_t clicks = Clicks();
  // Press fails unless the hit test reaches this very button, so it also checks that the pop-up
  // lies above the quiz screen.
  Press(&popup->GetComponent<UIPopUp>()->_OK->GetObject());
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_EQ(world_->Find(Const::PREFAB_NAME_POPUP), nullptr);
  // Once the first is closed, the same request must work again.
  Helper::PopUp("second");
  ASSERT_NE(world_->Find(Const::PREFAB_NAME_POPUP), nullptr);
  EXPECT_EQ(world_->Find(Const::PREFAB_NAME_POPUP)->GetComponent<UIPopUp>()->_Text->text, "second");
}

}  // namespace
}  // namespace quiztest
