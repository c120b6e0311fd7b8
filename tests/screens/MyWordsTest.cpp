// My words and the home screen's learning row: the panel lists the solved words by category with
// their counts, asks only for the pictures of the cards near the view, scrolls, opens a card large
// on a tap but not on a drag, says what to do when empty; the review pill counts the words due and
// opens them; the streak shows the days in a row.
#include "game/quiz/UIGameScene.h"
#include "game/screens/UIMyWords.h"
#include "game/state/Progress.h"
#include "game/state/Review.h"
#include "tests/screens/HomeFixture.h"

namespace {

class MyWordsTest : public HomeFixture {
 protected:
  void SetUp() override {
    review::SetToday(20000);
    HomeFixture::SetUp();
    AddWordPictures();
  }
  void AddWordPictures() {
    for (const Word& w : Game::instance()->_DBWord._DB) backend_->AddPicture(w._Image);
  }
  void TearDown() override {
    HomeFixture::TearDown();
    review::SetToday(std::nullopt);
  }
  UIMyWords* Panel() {
    eng::Object* o = world_->Find(Const::PREFAB_NAME_UI_MY_WORDS);
    return o ? o->GetComponent<UIMyWords>() : nullptr;
  }
  std::string Text(const std::string& name) {
    return LabelIn(Const::PREFAB_NAME_UI_MY_WORDS, name)->text;
  }
  eng::ScrollView* View() { return Panel()->_ScrollView.Get(); }
};

TEST_F(MyWordsTest, AnEmptyListSaysWhatToDo) {
  StartHome();
  Press("BtnMyWords");
  RunSeconds(0.4f);
  ASSERT_NE(Panel(), nullptr);
  EXPECT_TRUE(Panel()->CardWords().empty());
  EXPECT_EQ(Text("TxtEmpty"), "No words yet.\nPress Play to learn your first word!");
  EXPECT_EQ(LabelIn("HomeScene", "TxtReview")->text, "Review · 0 due");
  EXPECT_EQ(LabelIn("HomeScene", "TxtStreak")->text, "0-day streak");
}

TEST_F(MyWordsTest, SolvedWordsAreGroupedWithTheirCountsAndLoadOnlyTheShownPictures) {
  Prefs().SetInt(Const::KEY_QUIZ_BEST, 80);  // all 71 animals and 9 of the 14 colours
  Prefs().SetInt(Const::KEY_QUIZ_INDEX, 80);
  StartHome();
  Press("BtnMyWords");
  RunSeconds(0.4f);
  ASSERT_NE(Panel(), nullptr);
  EXPECT_EQ(Panel()->CardWords().size(), 80u);
  EXPECT_FALSE(LabelIn(Const::PREFAB_NAME_UI_MY_WORDS, "TxtEmpty")->GetObject().ShownSelf());
  EXPECT_EQ(Text("Heading0"), "Animals  71 / 71");
  EXPECT_EQ(Text("Heading1"), "Colours  9 / 14");
  eng::Object* elephant = world_->Find("Card0");
  ASSERT_NE(elephant, nullptr);
  EXPECT_EQ(elephant->FindDescendant("TxtKana")->GetComponent<eng::Label>()->text, "ぞう");
  EXPECT_EQ(elephant->FindDescendant("TxtRomaji")->GetComponent<eng::Label>()->text, "zō");
  EXPECT_EQ(elephant->FindDescendant("TxtMeaning")->GetComponent<eng::Label>()->text, "elephant");

  // A screenful of cards has asked for its pictures, not the list.
  const int first = Panel()->LoadedPictures();
  EXPECT_GT(first, 5);
  EXPECT_LT(first, 24);
  auto asked = [&](const std::string& card) {
    return world_->Find(card)->FindDescendant("ImgWord")->GetComponent<eng::Image>()->HasSprite();
  };
  EXPECT_TRUE(asked("Card0"));

  // The wheel scrolls it; the cards that come near ask for theirs.
  world_->Layout();
  const eng::Vec2 centre = View()->GetObject().CanvasRect().Centre();
  world_->Wheel(centre, {0, 900});
  Frames(2);
  EXPECT_GT(View()->Offset().y, 0);
  EXPECT_GT(Panel()->LoadedPictures(), first);
  View()->ScrollTo({0, View()->Range().y});
  Frames(2);
  EXPECT_LT(Panel()->LoadedPictures(), 80) << "the cards scrolled past in one jump never asked";
  EXPECT_TRUE(asked("Card79"));
}

TEST_F(MyWordsTest, ATapOpensTheCardLargeAndADragOnlyScrolls) {
  Prefs().SetInt(Const::KEY_QUIZ_BEST, 40);
  Prefs().SetInt(Const::KEY_LANGUAGE, 1);
  StartHome();
  Press("BtnMyWords");
  RunSeconds(0.4f);
  ASSERT_NE(Panel(), nullptr);
  EXPECT_EQ(Text("Heading0"), "สัตว์  40 / 71");
  eng::Object* big = Panel()->_BigCard.Get();

  // A drag that starts on a card scrolls the list and opens nothing.
  world_->Layout();
  const eng::Vec2 from = world_->Find("Card3")->CanvasRect().Centre();
  world_->PointerDown(from);
  Frames(1);
  for (int i = 1; i <= 6; ++i) {
    world_->PointerMove({from.x, from.y - 40.0f * static_cast<float>(i)});
    Frames(1);
  }
  world_->PointerUp({from.x, from.y - 240});
  RunSeconds(0.6f);
  EXPECT_GT(View()->Offset().y, 100);
  EXPECT_FALSE(big->ShownSelf());

  View()->ScrollTo({0, 0});
  Frames(1);
  Press("Card1");
  RunSeconds(0.3f);
  ASSERT_TRUE(big->ShownSelf());
  EXPECT_EQ(Text("TxtBigKana"), "うま");
  EXPECT_EQ(Text("TxtBigRomaji"), "uma");
  EXPECT_EQ(Text("TxtBigMeaning"), "ม้า");
  Press("BigCard");
  EXPECT_FALSE(big->ShownSelf());
  Key(eng::Key::Escape);
  RunSeconds(0.6f);
  EXPECT_EQ(Panel(), nullptr) << "Escape closes the panel";
}

TEST_F(MyWordsTest, TheReviewPillCountsTheWordsDueAndOpensThem) {
  Prefs().SetInt(Const::KEY_QUIZ_BEST, 14);
  StartHome();
  EXPECT_EQ(LabelIn("HomeScene", "TxtReview")->text, "Review · 0 due") << "due from tomorrow";
  Press("BtnReview");
  RunSeconds(0.4f);
  EXPECT_EQ(Text("TxtTitle"), "Due today");
  EXPECT_EQ(Text("TxtEmpty"), "Nothing to review today.\nCome back tomorrow!");

  // Two days later, in a new session: ten a day have fallen due, and a missed review comes first.
  Relaunch();
  AddWordPictures();
  review::SetToday(20002);
  progress::SaveReview(Prefs(), 12, {0, 1});  // missed: due again tomorrow
  review::SetToday(20003);
  StartHome();
  EXPECT_EQ(LabelIn("HomeScene", "TxtReview")->text, "Review · 14 due");
  EXPECT_EQ(LabelIn("HomeScene", "TxtStreak")->text, "1-day streak");
  // Words due: the pill plays them as review rounds, the missed one first.
  Press("BtnReview");
  RunSeconds(0.1f);
  EXPECT_EQ(Panel(), nullptr);
  ASSERT_NE(UIGameScene::Current(), nullptr);
  EXPECT_TRUE(UIGameScene::Current()->Reviewing());
  EXPECT_EQ(UIGameScene::Current()->Index(), 12);
  eng::Object* band = world_->Find("TxtWordNumber");
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->GetComponent<eng::Label>()->text, "Review 1 / 14");
}

TEST_F(MyWordsTest, TheStreakShowsDaysInARow) {
  for (int32_t day : {20000, 20001, 20001, 20002}) {
    review::SetToday(day);
    progress::SaveWin(Prefs(), 0);
  }
  StartHome();
  EXPECT_EQ(LabelIn("HomeScene", "TxtStreak")->text, "3-day streak");
  Relaunch();
  review::SetToday(20004);
  StartHome();
  EXPECT_EQ(LabelIn("HomeScene", "TxtStreak")->text, "0-day streak") << "a day was missed";
}

}  // namespace
