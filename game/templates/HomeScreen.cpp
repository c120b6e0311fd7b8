// The "Home" screen: the two title lines, the Play button, the review and streak pills, the
// round icon buttons in centred rows and the music object "BGM". The services are the process's
// (game/services/Services.h), not the screen's.
#include <algorithm>
#include <iterator>
#include <vector>

#include "engine/Audio.h"
#include "engine/Templates.h"
#include "engine/World.h"
#include "game/audio/BGM.h"
#include "game/localisation/GameText.h"
#include "game/localisation/KeyText.h"
#include "game/screens/UIHomeScene.h"
#include "game/state/Const.h"
#include "game/templates/Style.h"
#include "game/templates/Templates.h"

using eng::Object;
using eng::Vec2;

namespace {

constexpr float ROUND_SIZE = 118;
// The round buttons' grid: at most this many to a row, each row centred, rows this far apart.
constexpr int ROUND_COLUMNS = 5;
constexpr eng::Vec2 ROUND_PITCH = {140, 214};
constexpr float ROUND_FIRST_ROW = 250;
constexpr float CAPTION_GAP = 8;

// One round icon button of the home screen, in the order the grid places them.
struct RoundEntry {
  const char* name;
  const char* icon;   // a UI picture; empty: `glyph`
  const char* glyph;  // drawn instead of a picture: a kana letter, or empty for the apps glyph
  const std::string& captionKey;
  eng::Color color;
  void (UIHomeScene::*handler)();
};

// A round icon button with its short caption underneath (the game's own text under
// `captionKey`, in the saved language), on two lines where one is too narrow for it.
Object* RoundButton(Object* parent, const RoundEntry& e, Vec2 pos, UIHomeScene* home) {
  Object* b =
      style::ButtonBox(parent, e.name, pos, {ROUND_SIZE, ROUND_SIZE}, e.color, ROUND_SIZE / 2);
  if (*e.icon) {
    style::Icon(b, "Icon", e.icon, {0, 0}, {72, 72});
  } else if (*e.glyph) {
    auto* glyph = style::Text(b, "Icon", e.glyph, 64, style::TEXT_LIGHT, {0, -2}, {100, 100});
    glyph->bold = true;
  } else {
    style::AppsGlyph(b, "Icon", {0, 0}, 66, style::TEXT_LIGHT);
  }
  // Narrower than the pitch, so two full captions side by side keep a gap (a caption that fills
  // its box takes a second line instead of touching its neighbour).
  auto* label = style::Text(b, "Caption", "", style::MIN_TEXT_SIZE, style::TEXT,
                            {0, ROUND_SIZE / 2 + 54}, {ROUND_PITCH.x - CAPTION_GAP, 96});
  GameText::Apply(e.captionKey, label);
  // A second line stays close to its first, so it reads as this button's and not the next row's.
  label->lineSpacing = std::min(label->lineSpacing, 1.1f);
  label->bold = true;
  label->vAlign = eng::VAlign::Top;
  b->GetComponent<eng::Button>()->Bind(home, e.handler);
  return b;
}

}  // namespace

void RegisterHomeScreen() {
  eng::Templates::RegisterScreen(Const::SCENE_HOME, [](eng::World& w) {
    Object* root = style::Screen(w, "HomeScene");
    w.SetBackdrop(style::LETTERBOX);
    style::Fill(root, style::BACKGROUND);
    auto* home = root->AddComponent<UIHomeScene>();

    // A warm band behind the title whose top corners lie above the canvas, so only its bottom
    // corners show rounded; the title art and both title lines sit on it.
    Object* band = style::Node(root, "TitleBand", {0, -440}, {720, 640});
    style::Fill(band, style::BACKGROUND_BAND, 90)->raycastTarget = false;
    style::Icon(root, "TitleArt", "UI/title", {0, -470}, {270, 270});
    auto* title =
        style::Text(root, "TxtTitle", "Velmora", 72, style::PRIMARY, {0, -298}, {640, 96});
    title->bold = true;
    auto* title2 =
        style::Text(root, "TxtTitle2", "Tazuline", 100, style::TEXT, {0, -200}, {660, 124});
    title2->bold = true;
    home->_TxtTitle = title;
    home->_TxtTitle2 = title2;

    // Progress: the coin balance and the number of the word Play starts on, on two pills.
    constexpr float PROGRESS_Y = -104;
    Object* coins = style::Node(root, "HomeCoins", {-150, PROGRESS_Y}, {230, 60});
    style::Fill(coins, style::CARD, 32)->raycastTarget = false;
    style::Icon(coins, "Coin", "UI/coin", {-92, 0}, {64, 64});
    home->_TxtHomeCoins =
        style::Text(coins, "TxtHomeCoins", "", 36, style::TEXT, {20, 0}, {180, 64});
    home->_TxtHomeCoins->bold = true;
    home->_TxtHomeCoins->wrap = false;
    Object* word = style::Node(root, "HomeWord", {130, PROGRESS_Y}, {290, 60});
    style::Fill(word, style::CARD, 32)->raycastTarget = false;
    home->_TxtHomeWord = style::Text(word, "TxtHomeWord", "", 32, style::TEXT, {0, 0}, {270, 64});
    home->_TxtHomeWord->bold = true;
    home->_TxtHomeWord->wrap = false;

    Object* play = style::CaptionButton(root, "BtnPlay", {0, 0}, {460, 136}, style::GREEN,
                                        "TxtPlay", "", "UI/play", 60);
    GameText::Apply(KeyText::HOME_PLAY,
                    play->FindDescendant("TxtPlay")->GetComponent<eng::Label>());
    play->GetComponent<eng::Button>()->Bind(home, &UIHomeScene::OnClickPlay);

    // Under Play: the words due for review (it opens them in My words) and the daily streak.
    constexpr float LEARN_Y = 124;
    Object* review = style::CaptionButton(root, "BtnReview", {-150, LEARN_Y}, {340, 76},
                                          style::SECONDARY, "TxtReview", "", "", 30);
    review->GetComponent<eng::Button>()->Bind(home, &UIHomeScene::OnClickReview);
    home->_BtnReview = review;
    home->_TxtReview = review->FindDescendant("TxtReview")->GetComponent<eng::Label>();
    home->_TxtReview->wrap = false;
    Object* streak = style::Node(root, "HomeStreak", {180, LEARN_Y}, {260, 64});
    style::Fill(streak, style::CARD, 32)->raycastTarget = false;
    home->_TxtStreak = style::Text(streak, "TxtStreak", "", 30, style::TEXT, {0, 0}, {240, 64});
    home->_TxtStreak->bold = true;
    home->_TxtStreak->wrap = false;

    const RoundEntry entries[] = {
        {"BtnMyWords", "", "あ", KeyText::HOME_MY_WORDS, style::PRIMARY,
         &UIHomeScene::OnClickMyWords},
        {"BtnSettings", "UI/settings", "", KeyText::HOME_SETTINGS, style::SECONDARY,
         &UIHomeScene::OnClickSettings},
        {"BtnFirebaseLeaderboard", "UI/trophy", "", KeyText::HOME_LEADERBOARD, style::GOLD,
         &UIHomeScene::OnClickFirebaseLeaderboard},
        {"BtnAchievement", "UI/medal", "", KeyText::HOME_AWARDS, style::PURPLE,
         &UIHomeScene::OnClickAchievement},
        {"BtnLeaderboard", "UI/podium", "", KeyText::HOME_RANKINGS, style::SECONDARY,
         &UIHomeScene::OnClickLeaderboard},
        {"BtnRateUs", "UI/star", "", KeyText::HOME_RATE, style::GOLD, &UIHomeScene::OnClickRateUs},
        {"BtnMoreGames", "UI/apps", "", KeyText::HOME_MORE_GAMES, style::PRIMARY,
         &UIHomeScene::OnClickMoreGames},
        {"BtnMoreApps", "", "", KeyText::HOME_MORE_APPS, style::GREEN,
         &UIHomeScene::OnClickMoreApps},
        {"BtnExit", "UI/exit", "", KeyText::HOME_EXIT, style::RED, &UIHomeScene::OnClickExit},
    };
    const std::vector<Vec2> cells =
        style::CentredRows(std::size(entries), ROUND_COLUMNS, ROUND_PITCH, ROUND_FIRST_ROW);
    for (size_t i = 0; i < std::size(entries); ++i) RoundButton(root, entries[i], cells[i], home);

    // The music holder: the sound service looks it up by name; BGM keeps only the first copy.
    Object* bgm = w.Create("BGM");
    bgm->AddComponent<eng::AudioSource>()->loop = true;
    bgm->AddComponent<BGM>();
  });
}
