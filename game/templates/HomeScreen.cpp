// The "Home" screen: the two title lines, the Play button, two rows of round icon buttons, the
// music object "BGM" and the three service objects whose components set up once per process.
#include "engine/Audio.h"
#include "engine/Templates.h"
#include "engine/World.h"
#include "game/ads/AdsManager.h"
#include "game/audio/BGM.h"
#include "game/screens/UIHomeScene.h"
#include "game/services/FirebaseManager.h"
#include "game/services/GPGSManager.h"
#include "game/services/ServiceLifetime.h"
#include "game/state/Const.h"
#include "game/templates/Style.h"
#include "game/templates/Templates.h"

using eng::Object;
using eng::Vec2;

namespace {

Object* RoundButton(Object* parent, const std::string& name, const std::string& icon, Vec2 pos,
                    eng::Color color, UIHomeScene* home, void (UIHomeScene::*handler)()) {
  Object* b = style::ButtonBox(parent, name, pos, {128, 128}, color, 40);
  style::Icon(b, "Icon", icon, {0, 0}, {78, 78});
  b->GetComponent<eng::Button>()->Bind(home, handler);
  return b;
}

}  // namespace

void RegisterHomeScreen() {
  eng::Templates::RegisterScreen(Const::SCENE_HOME, [](eng::World& w) {
    Object* root = style::Screen(w, "HomeScene");
    style::Fill(root, style::BACKGROUND);
    auto* home = root->AddComponent<UIHomeScene>();

    Object* band = style::Node(root, "TitleBand", {0, -420}, {720, 440});
    style::Fill(band, style::BACKGROUND_BAND)->raycastTarget = false;
    style::Icon(root, "TitleArt", "UI/title", {0, -480}, {260, 260});
    auto* title =
        style::Text(root, "TxtTitle", "Velmora", 72, style::PRIMARY, {0, -300}, {640, 96});
    title->bold = true;
    auto* title2 =
        style::Text(root, "TxtTitle2", "Tazuline", 96, style::TEXT, {0, -205}, {640, 120});
    title2->bold = true;
    home->_TxtTitle = title;
    home->_TxtTitle2 = title2;

    Object* play = style::CaptionButton(root, "BtnPlay", {0, -20}, {440, 130}, style::GREEN,
                                        "TxtPlay", "PLAY", "UI/play", 56);
    play->GetComponent<eng::Button>()->Bind(home, &UIHomeScene::OnClickPlay);

    const float xs[] = {-240, -80, 80, 240};
    RoundButton(root, "BtnSettings", "UI/settings", {xs[0], 190}, style::SECONDARY, home,
                &UIHomeScene::OnClickSettings);
    RoundButton(root, "BtnFirebaseLeaderboard", "UI/trophy", {xs[1], 190}, style::GOLD, home,
                &UIHomeScene::OnClickFirebaseLeaderboard);
    RoundButton(root, "BtnAchievement", "UI/medal", {xs[2], 190}, style::PURPLE, home,
                &UIHomeScene::OnClickAchievement);
    RoundButton(root, "BtnLeaderboard", "UI/podium", {xs[3], 190}, style::SECONDARY, home,
                &UIHomeScene::OnClickLeaderboard);
    RoundButton(root, "BtnRateUs", "UI/star", {xs[0], 350}, style::GOLD, home,
                &UIHomeScene::OnClickRateUs);
    RoundButton(root, "BtnMoreGames", "UI/apps", {xs[1], 350}, style::PRIMARY, home,
                &UIHomeScene::OnClickMoreGames);
    RoundButton(root, "BtnMoreApps", "UI/apps", {xs[2], 350}, style::PURPLE, home,
                &UIHomeScene::OnClickMoreApps);
    RoundButton(root, "BtnExit", "UI/exit", {xs[3], 350}, style::RED, home,
                &UIHomeScene::OnClickExit);

    // The music holder: the sound service looks it up by name; BGM keeps only the first copy.
    Object* bgm = w.Create("BGM");
    bgm->AddComponent<eng::AudioSource>()->loop = true;
    bgm->AddComponent<BGM>();

    // The service objects; each component sets up once per process behind its flag in Game.
    w.Create("AdsManager")->AddComponent<AdsManager>();
    w.Create("GPGSManager")->AddComponent<GPGSManager>();
    w.Create("FirebaseManager")->AddComponent<FirebaseManager>();
    w.Create("ServiceLifetime")->AddComponent<ServiceLifetime>();
  });
}
