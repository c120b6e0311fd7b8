// The home screen's two platform buttons reaching the desktop game-services client (its records
// are in SQLite and it answers on a worker thread, so this test is desktop-only).
#include <memory>

#include "clients/gameservices/DesktopGameServices.h"
#include "tests/screens/HomeFixture.h"

namespace {

class PlatformButtonsTest : public HomeFixture {};

// The platform buttons go to the client also when nobody is signed in; the desktop client answers
// with the overlay listing what it keeps.
TEST_F(PlatformButtonsTest, AchievementAndLeaderboardButtonsShowTheClientsScreens) {
  gs::DesktopConfig config;
  config.dataDir = dir_;
  config.playerName = "";  // sign-in fails
  config.achievements = {{"ach.one", "First word"}, {"ach.two", "Fifth word"}};
  config.leaderboards = {{"board", "Velmora Tazuline"}};
  config.presenter = GPGSManager::ScreenPresenter();
  auto client = std::make_shared<gs::DesktopClient>(config);
  gs::SetClient(client);
  StartHome();

  Press("BtnAchievement");
  client->Flush();
  Frames(1);  // the posted screen opens at the start of this frame
  eng::Object* overlay = world_->Find("GameServicesOverlay");
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(LabelIn("GameServicesOverlay", "TxtTitle")->text, "Achievements");
  EXPECT_NE(LabelIn("GameServicesOverlay", "TxtNote")->text.find("Not signed in"),
            std::string::npos);
  EXPECT_EQ(overlay->FindDescendant("Rows")->ChildCount(), 2u);

  // The overlay swallows presses to the home screen; Escape closes it through its closing clip.
  Key(eng::Key::Escape);
  RunSeconds(0.3f);
  EXPECT_EQ(world_->Find("GameServicesOverlay"), nullptr);
  Press("BtnLeaderboard");
  client->Flush();
  Frames(1);
  EXPECT_EQ(LabelIn("GameServicesOverlay", "TxtTitle")->text, "Leaderboards");
  EXPECT_EQ(world_->Find("GameServicesOverlay")->FindDescendant("Rows")->ChildCount(), 1u);

  // A second screen while one is open replaces it.
  GPGSManager::Shared().ShowAchievementUI();
  client->Flush();
  Frames(1);
  EXPECT_EQ(CountTopLevel("GameServicesOverlay"), 1);
  EXPECT_EQ(LabelIn("GameServicesOverlay", "TxtTitle")->text, "Achievements");
}

}  // namespace
