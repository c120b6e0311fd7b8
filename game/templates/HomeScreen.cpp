// The "Home" screen: the two title lines, the Play button, two rows of round icon buttons and the
// music object "BGM". The services are the process's (game/services/Services.h), not the screen's.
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

constexpr float ROUND_SIZE = 124;

// A round icon button with its short caption underneath (the game's own text under
// `captionKey`, in the saved language). Without `icon` the "more apps" glyph is drawn instead of
// a picture.
Object* RoundButton(Object* parent, const std::string& name, const std::string& icon,
                    const std::string& captionKey, Vec2 pos, eng::Color color, UIHomeScene* home,
                    void (UIHomeScene::*handler)()) {
  Object* b = style::ButtonBox(parent, name, pos, {ROUND_SIZE, ROUND_SIZE}, color, ROUND_SIZE / 2);
  if (icon.empty())
    style::AppsGlyph(b, "Icon", {0, 0}, 70, style::TEXT_LIGHT);
  else
    style::Icon(b, "Icon", icon, {0, 0}, {76, 76});
  auto* label = style::Text(b, "Caption", "", style::MIN_TEXT_SIZE, style::TEXT,
                            {0, ROUND_SIZE / 2 + 30}, {164, 40});
  GameText::Apply(captionKey, label);
  label->bold = true;
  label->wrap = false;
  b->GetComponent<eng::Button>()->Bind(home, handler);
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

    const float xs[] = {-255, -85, 85, 255};
    const float row1 = 178, row2 = 388;
    RoundButton(root, "BtnSettings", "UI/settings", KeyText::HOME_SETTINGS, {xs[0], row1},
                style::SECONDARY, home, &UIHomeScene::OnClickSettings);
    RoundButton(root, "BtnFirebaseLeaderboard", "UI/trophy", KeyText::HOME_LEADERBOARD,
                {xs[1], row1}, style::GOLD, home, &UIHomeScene::OnClickFirebaseLeaderboard);
    RoundButton(root, "BtnAchievement", "UI/medal", KeyText::HOME_AWARDS, {xs[2], row1},
                style::PURPLE, home, &UIHomeScene::OnClickAchievement);
    RoundButton(root, "BtnLeaderboard", "UI/podium", KeyText::HOME_RANKINGS, {xs[3], row1},
                style::SECONDARY, home, &UIHomeScene::OnClickLeaderboard);
    RoundButton(root, "BtnRateUs", "UI/star", KeyText::HOME_RATE, {xs[0], row2}, style::GOLD, home,
                &UIHomeScene::OnClickRateUs);
    RoundButton(root, "BtnMoreGames", "UI/apps", KeyText::HOME_MORE_GAMES, {xs[1], row2},
                style::PRIMARY, home, &UIHomeScene::OnClickMoreGames);
    RoundButton(root, "BtnMoreApps", "", KeyText::HOME_MORE_APPS, {xs[2], row2}, style::GREEN, home,
                &UIHomeScene::OnClickMoreApps);
    RoundButton(root, "BtnExit", "UI/exit", KeyText::HOME_EXIT, {xs[3], row2}, style::RED, home,
                &UIHomeScene::OnClickExit);

    // The music holder: the sound service looks it up by name; BGM keeps only the first copy.
    Object* bgm = w.Create("BGM");
    bgm->AddComponent<eng::AudioSource>()->loop = true;
    bgm->AddComponent<BGM>();
  });
}
