// The online leaderboard panel and the more-apps panel: when they open, what they show, and that
// they keep what they built while the lists change.
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "game/screens/UIApp.h"
#include "game/screens/UILeaderboard.h"
#include "game/screens/UIMoreApps.h"
#include "tests/screens/HomeFixture.h"

namespace {

class OnlinePanelsTest : public HomeFixture {
 protected:
  void OnlineServiceReady(std::vector<Leaderboard> rows) {
    Game::instance()->_Leaderboard = std::make_shared<std::vector<Leaderboard>>(std::move(rows));
    Game::instance()->SetFirebaseInit(true);
  }
};

TEST(LeaderboardText, OneLinePerRowInListOrder) {
  struct Case {
    std::vector<Leaderboard> rows;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{{"Anonymous", 30}}, "Anonymous: 30\n"},
      {{{"Mika", 120}, {"Anonymous", 30}}, "Mika: 120\nAnonymous: 30\n"},
      {{{"Low", -5}, {"Big", 2147483647}}, "Low: -5\nBig: 2147483647\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(UILeaderboard::FormatBoard(c.rows), c.text);
}

TEST_F(OnlinePanelsTest, LeaderboardButtonChecksTheNetworkAndTheService) {
  StartHome();  // offline: the online service does not start
  // Offline: the pop-up, nothing logged.
  Press("BtnFirebaseLeaderboard");
  Frames(1);
  EXPECT_EQ(LabelIn("PopUp", "Text")->text, "Please check internet connection!");
  EXPECT_FALSE(eng::Log::Contains("OnClickFirebaseLeaderboard"));
  PressIn("PopUp", "BtnOK");
  Frames(1);

  // Online, the service not set up yet: only the click and the log line.
  backend_->reachability = eng::Reachability::ViaCarrier;
  const size_t clicks = Clicks();
  Press("BtnFirebaseLeaderboard");
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_TRUE(eng::Log::Contains("OnClickFirebaseLeaderboard"));
  EXPECT_EQ(world_->Find("UILeaderboard"), nullptr);

  // Set up with an empty list: the panel opens with an empty board.
  OnlineServiceReady({});
  Press("BtnFirebaseLeaderboard");
  Frames(1);
  EXPECT_TRUE(eng::Log::Contains("firebase init"));
  ASSERT_NE(world_->Find("UILeaderboard"), nullptr);
  EXPECT_EQ(LabelIn("UILeaderboard", "TxtLeaderboard")->text, "");
  EXPECT_EQ(LabelIn("UILeaderboard", "TxtTitle")->text, "Leaderboard");
}

TEST_F(OnlinePanelsTest, OpenBoardKeepsItsTextWhileTheListChanges) {
  StartHome();
  backend_->reachability = eng::Reachability::ViaLocalNetwork;
  OnlineServiceReady({{"Mika", 90}, {"Anonymous", 30}});
  Press("BtnFirebaseLeaderboard");
  Frames(1);
  EXPECT_EQ(LabelIn("UILeaderboard", "TxtLeaderboard")->text, "Mika: 90\nAnonymous: 30\n");
  *Game::instance()->_Leaderboard = {{"Sora", 200}};
  Frames(2);
  EXPECT_EQ(LabelIn("UILeaderboard", "TxtLeaderboard")->text, "Mika: 90\nAnonymous: 30\n");

  const size_t clicks = Clicks();
  Key(eng::Key::Escape);
  EXPECT_EQ(Clicks(), clicks + 1);
  RunSeconds(0.3f);
  EXPECT_EQ(world_->Find("UILeaderboard"), nullptr);
  Press("BtnFirebaseLeaderboard");
  Frames(1);
  EXPECT_EQ(LabelIn("UILeaderboard", "TxtLeaderboard")->text, "Sora: 200\n");
}

// A board longer than the panel: the text stays as the list says, the view clips it to the sheet
// and scrolls over all of it, and the signed-in player's own line is highlighted and in view.
TEST_F(OnlinePanelsTest, LongBoardScrollsInsideItsSheetWithThePlayersRowHighlighted) {
  std::vector<Leaderboard> rows;
  for (int i = 1; i <= 25; ++i) rows.push_back({"Player" + std::to_string(i), 1000 - i});
  StartHome();
  backend_->reachability = eng::Reachability::ViaLocalNetwork;
  OnlineServiceReady(rows);
  Game::instance()->_Username.Set("Player20");
  Press("BtnFirebaseLeaderboard");
  RunSeconds(0.5f);
  eng::Object* panel = world_->Find("UILeaderboard");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(LabelIn("UILeaderboard", "TxtLeaderboard")->text, UILeaderboard::FormatBoard(rows));
  auto* view = panel->FindDescendant("ScrollView")->GetComponent<eng::ScrollView>();
  const eng::Rect sheet = panel->FindDescendant("Sheet")->CanvasRect();
  const eng::Rect viewRect = view->GetObject().CanvasRect();
  eng::Object* band = panel->FindDescendant("Highlight");
  ASSERT_TRUE(band->ShownSelf());
  EXPECT_FLOAT_EQ(band->localPosition.y, 19 * UILeaderboard::ROW_PITCH) << "row 20's band";
  const eng::Rect bandRect = band->CanvasRect();
  EXPECT_GE(bandRect.y, viewRect.y);
  EXPECT_LE(bandRect.y + bandRect.h, viewRect.y + viewRect.h) << "the player's row is in view";

  // What the screen shows of the board lies inside the sheet.
  auto boardVisible = [&] {
    for (const eng::VisibleCmd& v : backend_->VisibleFrame())
      if (v.cmd->kind == eng::DrawCmd::Kind::Text &&
          v.cmd->text == UILeaderboard::FormatBoard(rows))
        return v;
    ADD_FAILURE() << "the board is not drawn";
    return eng::VisibleCmd{nullptr, {}};
  };
  const eng::VisibleCmd shown = boardVisible();
  EXPECT_GT(shown.cmd->rect.h, sheet.h) << "25 rows are taller than the sheet";
  EXPECT_GE(shown.visible.y, sheet.y);
  EXPECT_LE(shown.visible.y + shown.visible.h, sheet.y + sheet.h);
  EXPECT_GT(shown.visible.h, 0);

  // The wheel reaches the last row and goes back to the first.
  world_->Wheel(viewRect.Centre(), {0, 5000});
  world_->Frame();
  EXPECT_FLOAT_EQ(view->Offset().y, 25 * UILeaderboard::ROW_PITCH - viewRect.h);
  world_->Wheel(viewRect.Centre(), {0, -5000});
  world_->Frame();
  EXPECT_FLOAT_EQ(view->Offset().y, 0);

  // Anonymous is everyone's name: no row is the player's.
  EXPECT_EQ(UILeaderboard::OwnRow({{"Anonymous", 3}}, "Anonymous"), -1);
  EXPECT_EQ(UILeaderboard::OwnRow({{"Mika", 3}, {"Sora", 2}}, "Sora"), 1);
}

// Strangers' names: a line feed cannot add rows or move the player's band, a NUL cannot hide a
// score, and ten names of a megabyte each open the panel at once with a short text.
TEST_F(OnlinePanelsTest, HostileNamesStayOnTheirOwnShortLines) {
  std::vector<Leaderboard> rows{{"x\n999: fake\n", 500}, {std::string("nul\0hidden", 10), 400}};
  for (int i = 0; i < 10; ++i) rows.push_back({std::string(1 << 20, char('a' + i)), 300 - i});
  rows.push_back({"Player3", 7});
  StartHome();
  backend_->reachability = eng::Reachability::ViaLocalNetwork;
  OnlineServiceReady(rows);
  Game::instance()->_Username.Set("Player3");
  const auto started = std::chrono::steady_clock::now();
  Press("BtnFirebaseLeaderboard");
  Frames(2);
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_NE(world_->Find("UILeaderboard"), nullptr);
  const std::string text = LabelIn("UILeaderboard", "TxtLeaderboard")->text;
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, rows.size()) << text;
  EXPECT_EQ(text.find('\0'), std::string::npos);
  EXPECT_EQ(text.rfind("x 999: fake : 500\nnul hidden: 400\n", 0), 0u) << text;
  EXPECT_LT(text.size(), 1000u);
  eng::Object* band = world_->Find("UILeaderboard")->FindDescendant("Highlight");
  EXPECT_FLOAT_EQ(band->localPosition.y, 12 * UILeaderboard::ROW_PITCH) << "Player3's line";
  std::printf(
      "[ names    ] the panel with ten 1 MB names opened in %lld ms\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

// The real service on the embedded database, started with the process, then the board opens
// from the home screen's button.
TEST_F(OnlinePanelsTest, RealOnlineServiceOpensTheBoard) {
  backend_->reachability = eng::Reachability::ViaLocalNetwork;
  StartHome();
  for (int i = 0; i < 600 && !Game::instance()->GetFirebaseInit(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    world_->Frame();
  }
  ASSERT_TRUE(Game::instance()->GetFirebaseInit());
  ASSERT_TRUE(Game::instance()->_MoreApps);
  Frames(5);
  EXPECT_EQ(world_->Find("PopUp"), nullptr) << "no error pop-up on a working database";
  Press("BtnFirebaseLeaderboard");
  Frames(1);
  ASSERT_NE(world_->Find("UILeaderboard"), nullptr);
  EXPECT_EQ(LabelIn("UILeaderboard", "TxtLeaderboard")->text, "");
  // The open panel follows the board: a win's row shows without opening it again.
  Services::Board().SubmitBest(3);
  for (int i = 0; i < 2000 && LabelIn("UILeaderboard", "TxtLeaderboard")->text.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    world_->Frame();
  }
  EXPECT_EQ(LabelIn("UILeaderboard", "TxtLeaderboard")->text, "Anonymous: 3\n");
}

TEST(MoreAppsExtent, ColumnsRoundUpAndSpacingSitsBetweenThem) {
  const float w = 180, s = 20;
  struct Case {
    int count, rows;
    float extent;
  } cases[] = {{5, 2, 3 * w + 2 * s}, {4, 2, 2 * w + s}, {1, 1, w}, {0, 2, -s}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " entries, " << c.rows << " rows");
    EXPECT_FLOAT_EQ(UIMoreApps::ContentExtent(c.count, c.rows, w, s), c.extent);
  }
}

TEST_F(OnlinePanelsTest, MoreAppsButtonNeedsTheList) {
  StartHome();
  Press("BtnMoreApps");
  Frames(1);
  EXPECT_EQ(world_->Find("UIMoreApps"), nullptr);
  Game::instance()->_MoreApps = std::make_shared<std::vector<MoreApps>>();
  Press("BtnMoreApps");
  Frames(1);
  ASSERT_NE(world_->Find("UIMoreApps"), nullptr);
  auto* panel = world_->Find("UIMoreApps")->GetComponent<UIMoreApps>();
  EXPECT_EQ(panel->MoreGameCount(), 0);
  EXPECT_FLOAT_EQ(panel->_Content->rect.size.x, -20.0f);
  EXPECT_EQ(panel->_Content->ChildCount(), 0u);
}

TEST_F(OnlinePanelsTest, MoreAppsTilesFollowTheListAndOpenTheirLinksSilently) {
  StartHome();
  auto list = std::make_shared<std::vector<MoreApps>>();
  for (int i = 0; i < 5; ++i)
    list->emplace_back("img" + std::to_string(i), "Game " + std::to_string(i),
                       "https://store.example/app" + std::to_string(i),
                       "https://other.example/" + std::to_string(i));
  list->emplace_back("img5", "Odd link", "javascript:alert(1)", "");
  Game::instance()->_MoreApps = list;
  Press("BtnMoreApps");
  Frames(1);
  auto* panel = world_->Find("UIMoreApps")->GetComponent<UIMoreApps>();
  eng::Object* content = panel->_Content.Get();
  ASSERT_EQ(content->ChildCount(), 6u);
  EXPECT_FLOAT_EQ(content->rect.size.x, 3 * 180.0f + 2 * 20.0f);
  for (size_t i = 0; i < 6; ++i) {
    auto* app = content->Child(i)->GetComponent<UIApp>();
    EXPECT_EQ(content->Child(i)->Name(), "UIApp");
    EXPECT_EQ(app->Index(), static_cast<int32_t>(i));
    EXPECT_EQ(app->_TxtApp->text, (*list)[i]._Name);
    EXPECT_EQ(app->ImageUrl(), (*list)[i]._Image);
  }
  eng::Object* view = content->Parent();
  EXPECT_EQ(view->rect.anchorMin, (eng::Vec2{0, 0}));
  EXPECT_EQ(view->rect.anchorMax, (eng::Vec2{1, 1}));
  EXPECT_EQ(view->rect.pivot, (eng::Vec2{0, 1}));
  EXPECT_FLOAT_EQ(panel->_ScrollView->horizontalNormalizedPosition, 0.0f);

  // The list changing afterwards leaves the panel as built.
  list->clear();
  Frames(1);
  EXPECT_EQ(content->ChildCount(), 6u);

  const size_t clicks = Clicks();
  world_->Layout();
  world_->PointerDown(content->Child(1)->CanvasRect().Centre());
  world_->Frame();
  EXPECT_EQ(Clicks(), clicks);
  ASSERT_EQ(backend_->openedUrls.size(), 1u);
  EXPECT_EQ(backend_->openedUrls[0], "https://store.example/app1");
  EXPECT_NE(world_->Find("UIMoreApps"), nullptr);
  // Only http and https links are handed to the platform.
  content->Child(5)->GetComponent<UIApp>()->OnClickApp();
  EXPECT_EQ(backend_->openedUrls.size(), 1u);
}

}  // namespace
