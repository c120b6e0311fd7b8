// What the quiz screen shows a learner beside the rules: the word card on every end panel
// variant in both languages and the contrast of its texts, the word's number, dimmed price tags
// with a toast and a pulse for a hint the balance cannot pay, the wrong row's shake, the given mark
// of a revealed letter, the share text and a link that no program opens.
#include <algorithm>
#include <cmath>
#include <functional>

#include "game/screens/UIPopUp.h"
#include "game/screens/UIToast.h"
#include "tests/quiz/QuizFixture.h"

namespace quiztest {
namespace {

std::string ToastText(eng::World& world) {
  eng::Object* toast = world.Find(UIToast::NAME);
  if (!toast) return "";
  eng::Label* label = toast->GetComponentInChildren<eng::Label>();
  return label ? label->text : "";
}

struct CardCase {
  const char* name;
  int32_t index;
  bool ready, shared, thai;
  const char* variant;
  const char *kana, *romaji, *meaning;
};
void PrintTo(const CardCase& c, std::ostream* os) { *os << c.name; }

class WordCards : public QuizTest, public ::testing::WithParamInterface<CardCase> {};

TEST_P(WordCards, EveryVariantShowsTheWordCardInTheInterfaceLanguage) {
  const CardCase& c = GetParam();
  placement_->ready = c.ready;
  if (c.shared) prefs_->SetInt(Const::KEY_ALREADY_SHARE, 1);
  if (c.thai) prefs_->SetInt(Const::KEY_LANGUAGE, 1);
  Open(c.index, 40);
  Win();
  EXPECT_TRUE(Shown(c.variant));
  EXPECT_TRUE(Shown("WordCard"));
  EXPECT_EQ(LabelNamed("TxtWordKana")->text, c.kana);
  EXPECT_EQ(LabelNamed("TxtWordRomaji")->text, c.romaji);
  EXPECT_EQ(LabelNamed("TxtWordMeaning")->text, c.meaning);
  EXPECT_EQ(Any("ImgWordCard")->GetComponent<eng::Image>()->Sprite(),
            *Game::instance()->_DBWord.GetImagePath(c.index));
  // The card's texts sit inside the panel's card.
  world_->Layout();
  const eng::Rect card = Named("Card")->CanvasRect();
  for (eng::Label* l :
       {LabelNamed("TxtWordKana"), LabelNamed("TxtWordRomaji"), LabelNamed("TxtWordMeaning")}) {
    const eng::Rect r = l->GetObject().CanvasRect();
    EXPECT_TRUE(r.x >= card.x && r.y >= card.y && r.x + r.w <= card.x + card.w &&
                r.y + r.h <= card.y + card.h)
        << l->GetObject().Name();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Variants, WordCards,
    ::testing::Values(
        CardCase{"Video", 0, true, false, false, "GameEndWatchVideo", "ぞう", "zō", "elephant"},
        CardCase{"ShareWithReward", 0, false, false, false, "GameEndShare", "ぞう", "zō",
                 "elephant"},
        CardCase{"ShareTakenThai", 0, false, true, true, "GameEndShare", "ぞう", "zō", "ช้าง"},
        CardCase{"LongestWord", 123, false, false, false, "GameEndShare", "ごしきとうがらし",
                 "goshikitōgarashi", "ornamental chili"},
        CardCase{"CompleteThai", 166, true, false, true, "GameEndComplete", "プリン", "purin",
                 "พุดดิ้ง"},
        // Spelled with their own tiles: ペ of the p row, ル, the ん of こんいろ, the small ィ.
        CardCase{"Penguin", 61, false, false, false, "GameEndShare", "ペンギン", "pengin",
                 "penguin"},
        CardCase{"Albatross", 66, false, false, false, "GameEndShare", "アルバトロス",
                 "arubatorosu", "albatross"},
        CardCase{"NavyBlue", 83, false, false, false, "GameEndShare", "こんいろ", "kon'iro",
                 "navy blue"},
        CardCase{"Spaghetti", 150, false, false, false, "GameEndShare", "スパゲティ", "supageti",
                 "spaghetti"},
        CardCase{"PartsMeet", 86, false, false, false, "GameEndShare", "おうしざ", "oushiza",
                 "Taurus"}),
    [](const auto& info) { return std::string(info.param.name); });

// WCAG 2 relative luminance of an sRGB colour, and the contrast ratio of two (1 to 21).
double Luminance(eng::Color c) {
  auto channel = [](float v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}
double Contrast(eng::Color a, eng::Color b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(Contrast, MatchesTheWcagFigures) {
  EXPECT_NEAR(Contrast(eng::Color{0, 0, 0, 1}, eng::Color{1, 1, 1, 1}), 21.0, 1e-9);
  EXPECT_NEAR(Contrast(eng::Color::Rgb255(0x77, 0x77, 0x77), eng::Color{1, 1, 1, 1}), 4.48, 0.01);
  // The card's old romaji blue on its mat.
  EXPECT_NEAR(Contrast(eng::Color::Rgb255(0x3D, 0xA5, 0xF4), eng::Color::Rgb255(0xF4, 0xEE, 0xE4)),
              2.31, 0.01);
}

TEST_F(QuizTest, EveryTextOnTheWordCardReadsAtLeastFourAndAHalfToOne) {
  Open(0);
  Win();
  eng::Object* card = Named("WordCard");
  ASSERT_NE(card, nullptr);
  const eng::Image* mat = card->GetComponent<eng::Image>();
  ASSERT_NE(mat, nullptr);
  EXPECT_EQ(mat->color.a, 1.0f) << "the card's mat is opaque, so it is the texts' background";
  int texts = 0;
  std::function<void(eng::Object*)> visit = [&](eng::Object* o) {
    if (const eng::Label* label = o->GetComponent<eng::Label>()) {
      ++texts;
      EXPECT_EQ(label->color.a, 1.0f) << o->Name();
      EXPECT_GE(Contrast(label->color, mat->color), 4.5) << o->Name() << " on the card";
    }
    for (size_t i = 0; i < o->ChildCount(); ++i) visit(o->Child(i));
  };
  visit(card);
  EXPECT_EQ(texts, 3) << "the kana, the romaji and the meaning";
}

TEST_F(QuizTest, TheTopBandSaysWhichWordOfTheListIsPlayed) {
  Open(std::nullopt);
  EXPECT_EQ(LabelNamed("TxtWordNumber")->text, "1 / 167");
  Win();
  EXPECT_EQ(LabelNamed("TxtWordNumber")->text, "1 / 167") << "the won word keeps its number";
  Press("BtnShareNext");
  EXPECT_EQ(LabelNamed("TxtWordNumber")->text, "2 / 167");
  world_->LoadScreen(ELSEWHERE);
  world_->Frame();
  Open(166);
  EXPECT_EQ(LabelNamed("TxtWordNumber")->text, "167 / 167");
}

TEST_F(QuizTest, PriceTagsDimWhileTheBalanceCannotPayThem) {
  struct Case {
    int32_t coins;
    bool bomb, hint, bulb;
  } cases[] = {{4, false, false, false}, {5, true, false, false}, {14, true, false, false},
               {15, true, true, false},  {29, true, true, false}, {30, true, true, true}};
  for (const Case& c : cases) {
    Open(0, c.coins);
    auto lit = [](eng::Object* button) { return button->FindChild("PriceTag")->alpha == 1.0f; };
    EXPECT_EQ(lit(Named("BtnRemoveLetter")), c.bomb) << c.coins;
    EXPECT_EQ(lit(Named("BtnHintLetter")), c.hint) << c.coins;
    EXPECT_EQ(lit(Named("BtnSolveQuiz")), c.bulb) << c.coins;
  }
  // A payment that brings the balance below a price dims its tag at once; a reward lights it.
  Open(0, 20);
  Press("BtnRemoveLetter");  // 15 left
  EXPECT_EQ(Named("BtnHintLetter")->FindChild("PriceTag")->alpha, 1.0f);
  Press("BtnRemoveLetter");  // 10 left
  EXPECT_LT(Named("BtnHintLetter")->FindChild("PriceTag")->alpha, 1.0f);
  Win();              // +5
  Press("BtnShare");  // +50
  EXPECT_EQ(Named("BtnSolveQuiz")->FindChild("PriceTag")->alpha, 1.0f);
}

TEST_F(QuizTest, AnUnaffordableHintSaysHowManyCoinsAreMissing) {
  struct Case {
    int32_t coins;
    const char* button;
    bool thai;
    const char* toast;
  } cases[] = {
      {4, "BtnHintLetter", false, "11 more coins needed"},
      {14, "BtnHintLetter", false, "1 more coin needed"},
      {0, "BtnSolveQuiz", true, "ต้องมีเหรียญเพิ่มอีก 30 เหรียญ"},
      {-7, "BtnRemoveLetter", false, "12 more coins needed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toast);
    prefs_->SetInt(Const::KEY_LANGUAGE, c.thai ? 1 : 0);
    Open(0, c.coins);
    const size_t clicks = Clicks();
    Press(c.button);
    // The rule's answer stays what it was: a click and the log line, nothing charged or placed.
    EXPECT_EQ(Clicks(), clicks + 1);
    EXPECT_TRUE(eng::Log::Contains("coin not enough"));
    EXPECT_EQ(Coins(), c.coins);
    EXPECT_EQ(Scene()->FirstEmptySlot(), 0);
    EXPECT_EQ(ToastText(*world_), c.toast);
    // The coin pill pulses and settles.
    RunSeconds(0.12f);
    EXPECT_GT(Named("CoinBox")->localScale.x, 1.05f);
    RunSeconds(0.3f);
    EXPECT_FLOAT_EQ(Named("CoinBox")->localScale.x, 1.0f);
  }
  // The toast fades away by itself.
  RunSeconds(UIToast::FADE_IN + UIToast::STAY + UIToast::FADE_OUT);
  EXPECT_EQ(world_->Find(UIToast::NAME), nullptr);
}

TEST_F(QuizTest, AWrongRowShakesAsItFlashesAndComesBackToRest) {
  Open(0);
  const float rest = Blocks()->localPosition.x;
  Press(WrongTile(0));
  Press(WrongTile(1));
  float widest = 0;
  for (int i = 0; i < 20; ++i) {
    world_->Frame();
    widest = std::max(widest, std::abs(Blocks()->localPosition.x - rest));
  }
  EXPECT_GT(widest, 4.0f);
  RunSeconds(0.5f);
  EXPECT_FLOAT_EQ(Blocks()->localPosition.x, rest);
  EXPECT_EQ(UIGameScene::LabelOf(Slot(0))->color, eng::Color::Rgb255(50, 50, 50));
}

TEST_F(QuizTest, ARevealedLetterIsMarkedAsGivenUntilItsSlotIsEmptied) {
  Open(26);  // "はりねずみ"
  Press(AnswerTile(0));
  Press("BtnHintLetter");
  auto given = [this](int32_t i) { return Slot(i)->FindChild("Given")->ShownSelf(); };
  EXPECT_FALSE(given(0)) << "the player's own letter";
  EXPECT_TRUE(given(1));
  EXPECT_TRUE(Slot(1)->FindChild("Given")->ShownInHierarchy());
  Press(Slot(1));
  EXPECT_FALSE(given(1));
  EXPECT_EQ(Text(Slot(1)), "");
}

TEST_F(QuizTest, ShareSharesTheWordCardWithTheGamesNameThenPaysAndMovesOn) {
  Open(0, 100);
  Win();
  Press("BtnShare");
  ASSERT_EQ(backend_->sharedTexts.size(), 1u);
  EXPECT_EQ(backend_->sharedTexts[0],
            "ぞう (zō): elephant - a Japanese word I learned in Velmora Tazuline");
  EXPECT_EQ(ToastText(*world_), "Copied");
  EXPECT_EQ(Coins(), 155);
  EXPECT_EQ(Scene()->Index(), 1);

  // In Thai, and with a backend that could not share: the reward and the next round all the same.
  prefs_->SetInt(Const::KEY_LANGUAGE, 1);
  backend_->shareResult = eng::ShareResult::Failed;
  Win();
  Press("BtnShare");
  ASSERT_EQ(backend_->sharedTexts.size(), 2u);
  EXPECT_EQ(backend_->sharedTexts[1], "うま (uma): ม้า - คำศัพท์ภาษาญี่ปุ่นที่ฉันได้เรียนใน Velmora Tazuline");
  EXPECT_EQ(ToastText(*world_), "แชร์ไม่สำเร็จ");
  EXPECT_EQ(Scene()->Index(), 2);
}

TEST_F(QuizTest, ALinkNoProgramOpensSaysSoInAPopUp) {
  backend_->linkHandler = false;
  prefs_->SetInt(Const::KEY_QUIZ_INDEX, 10);  // rate pays from the sixth word on
  Open(166, 0);
  Win();
  Press("BtnRateUsGameComplete");
  ASSERT_EQ(backend_->openedUrls.size(), 1u);
  eng::Object* popup = world_->Find(Const::PREFAB_NAME_POPUP);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetComponent<UIPopUp>()->_Text->text,
            "This link cannot be opened:\nno app on this device opens it.");
  EXPECT_EQ(Coins(), 5 + 50) << "the rate reward does not depend on the link";
  // A program that gives up later is reported the same way (once the first pop-up is closed).
  popup->GetComponent<UIPopUp>()->DestroyPopup();
  world_->Frame();
  world_->LinkFailed("https://example.com/");
  EXPECT_NE(world_->Find(Const::PREFAB_NAME_POPUP), nullptr);
}

}  // namespace
}  // namespace quiztest
