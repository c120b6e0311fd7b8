// The game's own screens and panels drawn by the desktop backend (dummy video driver, software
// renderer, the generated assets): a long online leaderboard stays inside its sheet, a window
// shaped unlike the canvas shows the game's letterbox colour around it, and a solved row is held
// in green before the end panel's word card, whose longest texts stay on the card.
#include <SDL.h>

#include <cstdlib>

#include "engine/World.h"
#include "game/quiz/UIGameScene.h"
#include "game/screens/Helper.h"
#include "game/screens/UILeaderboard.h"
#include "game/services/Services.h"
#include "game/state/Const.h"
#include "game/state/Game.h"
#include "game/templates/Style.h"
#include "game/templates/Templates.h"
#include "tests/sdl/SdlFixture.h"

using namespace vt_sdl_test;

namespace {

class PanelPixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseDummySdl();
    assets_ = GeneratedAssets();
    if (assets_.empty()) GTEST_SKIP() << "no generated assets: build them (VT_ASSET_DIR)";
    shots_ = ShotsDir("vt-panel-pixels");
    RegisterAllTemplates();
  }
  void TearDown() override {
    world_.reset();
    backend_.reset();
    Services::Cleanup();
    std::error_code ec;
    if (!shots_.empty() && !std::getenv("VT_SDL_TEST_KEEP")) fs::remove_all(shots_, ec);
  }
  void Open(int w, int h) {
    world_.reset();
    backend_.reset();  // before the next one opens: closing a backend shuts SDL's parts down
    backend_ = std::make_unique<eng::SdlBackend>(assets_, eng::SdlOptions{w, h, true});
    ASSERT_TRUE(backend_->Ok());
    world_ = std::make_unique<eng::World>(*backend_, prefs_);
  }
  // Frames until nothing animates (panels have opened), at most a couple of seconds.
  // The leaderboard panel over `rows`, settled; null (a failure recorded) when it did not open.
  eng::Object* OpenBoard(const std::vector<Leaderboard>& rows) {
    Game::instance()->_Leaderboard = std::make_shared<std::vector<Leaderboard>>(rows);
    if (!Helper::InstantiatePrefab(Const::PREFAB_PATH_UI_LEADERBOARD,
                                   Const::PREFAB_NAME_UI_LEADERBOARD)) {
      ADD_FAILURE() << "no leaderboard panel";
      return nullptr;
    }
    Settle();
    return world_->Find(Const::PREFAB_NAME_UI_LEADERBOARD);
  }

  void Settle() {
    world_->Frame();
    for (int i = 0; i < 240 && world_->Animating(); ++i) world_->Frame();
    world_->Frame();
  }

  std::string assets_;
  fs::path shots_;
  MapPrefs prefs_;
  std::unique_ptr<eng::SdlBackend> backend_;
  std::unique_ptr<eng::World> world_;
};

TEST_F(PanelPixelsTest, TwentyFiveRowsStayInsideTheLeaderboardSheet) {
  Open(720, 1280);  // scale 1: canvas units are pixels
  std::vector<Leaderboard> rows;
  for (int i = 1; i <= 25; ++i) rows.push_back({"Player" + std::to_string(i), 5000 - 7 * i});
  Game::instance()->_Username.Set("Player3");
  eng::Object* panel = OpenBoard(rows);
  ASSERT_NE(panel, nullptr);
  const eng::Rect card = panel->FindDescendant("Card")->CanvasRect();
  const eng::Rect sheet = panel->FindDescendant("Sheet")->CanvasRect();
  Shot shot(*backend_, shots_ / "board.png");

  // The white card between the sheet's bottom and the card's: no row runs into it.
  int ink = 0;
  for (int y = static_cast<int>(sheet.y + sheet.h) + 3; y < static_cast<int>(card.y + card.h) - 3;
       ++y)
    for (int x = static_cast<int>(card.x) + 30; x < static_cast<int>(card.x + card.w) - 30; ++x)
      if (shot.At(x, y).g < 120) ++ink;  // text ink, not an edge's soft pixel
  EXPECT_EQ(ink, 0) << "board text drawn below its sheet";
  // The rows go on to the sheet's lower edge (the board is cut there, not shrunk), and the
  // player's own row shows its gold band.
  int lowInk = 0, gold = 0;
  for (int y = static_cast<int>(sheet.y + 10); y < static_cast<int>(sheet.y + sheet.h) - 4; ++y)
    for (int x = static_cast<int>(sheet.x) + 10; x < static_cast<int>(sheet.x + sheet.w) - 10;
         ++x) {
      const SDL_Color c = shot.At(x, y);
      if (y > sheet.y + sheet.h - 90 && c.g < 100) ++lowInk;
      if (Near(c, 0xFF, 0xC1, 0x2E, 6)) ++gold;
    }
  EXPECT_GT(lowInk, 50) << "the rows stop short of the sheet's bottom";
  EXPECT_GT(gold, 2000) << "no highlight band for the player's row";
}

TEST_F(PanelPixelsTest, EveryNameOfTheBoardIsDrawnNoneBlank) {
  Open(720, 1280);
  // Hebrew, Arabic, Cyrillic, an emoji and kanji (the replacement mark), each alone on its row.
  const std::vector<std::string> names{"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD",
                                       "\u0645\u062D\u0645\u062F \u0639\u0644\u064A",
                                       "\u0418\u0432\u0430\u043D", "\U0001F600", "\u5C71\u7530"};
  std::vector<Leaderboard> rows;
  for (const std::string& name : names) rows.push_back({name, 0});
  eng::Object* panel = OpenBoard(rows);
  ASSERT_NE(panel, nullptr);
  const eng::Rect text = panel->FindDescendant("TxtLeaderboard")->CanvasRect();
  Shot shot(*backend_, shots_ / "names.png");
  // Each row's band, left of where ": 0" could start: the name's own ink.
  for (size_t i = 0; i < names.size(); ++i) {
    const int top = static_cast<int>(text.y + static_cast<float>(i) * UILeaderboard::ROW_PITCH);
    int ink = 0;
    for (int y = top + 8; y < top + static_cast<int>(UILeaderboard::ROW_PITCH) - 8; ++y)
      for (int x = static_cast<int>(text.x); x < static_cast<int>(text.x) + 40; ++x)
        if (shot.At(x, y).g < 120) ++ink;
    EXPECT_GT(ink, 20) << "row " << i << " starts blank";
  }
}

TEST_F(PanelPixelsTest, AWideWindowShowsTheLetterboxColourBesideTheCanvas) {
  Open(1200, 1000);  // canvas scale 0.78, bars left and right
  world_->LoadScreen(Const::SCENE_HOME);
  Settle();
  Shot shot(*backend_, shots_ / "wide.png");
  const auto c = [](float v) { return static_cast<int>(std::lround(v * 255)); };
  const eng::Color bar = style::LETTERBOX;
  for (auto [x, y] : {std::pair{4, 4}, std::pair{4, 996}, std::pair{1195, 500}})
    EXPECT_TRUE(Near(shot.At(x, y), c(bar.r), c(bar.g), c(bar.b), 2))
        << "at " << x << "," << y << ": " << Str(shot.At(x, y));
}

TEST_F(PanelPixelsTest, ASolvedRowIsHeldInGreenThenTheWordCardKeepsItsTextsOnTheCard) {
  struct Case {
    int32_t index;
    int32_t language;
  } cases[] = {{106, 0}, {123, 0}, {47, 1}};  // the longest meaning, kana and romaji, Thai
  for (const Case& c : cases) {
    SCOPED_TRACE("word " + std::to_string(c.index) + " language " + std::to_string(c.language));
    Open(720, 1280);  // scale 1: canvas units are pixels
    prefs_.SetInt(Const::KEY_QUIZ_INDEX, c.index);
    prefs_.SetInt(Const::KEY_COIN_AMOUNT, 100);
    prefs_.SetInt(Const::KEY_ALREADY_SHARE, 1);
    prefs_.SetInt(Const::KEY_LANGUAGE, c.language);
    world_->LoadScreen(Const::SCENE_GAME);
    world_->Frame();
    UIGameScene* scene = UIGameScene::Current();
    ASSERT_NE(scene, nullptr);
    scene->PressHint(quiz::HintId::SolveQuiz);
    // Frames take real time here: run until the first slot has popped, well inside the hold.
    const float won = world_->Time();
    while (world_->Time() < won + 0.3f) world_->Frame();
    ASSERT_TRUE(scene->Holding());
    {
      Shot held(*backend_, shots_ / "held.png");
      const eng::Rect slot = scene->SlotRow()->Child(0)->CanvasRect();
      const SDL_Color well =
          held.At(static_cast<int>(slot.x + 10), static_cast<int>(slot.y + slot.h / 2));
      EXPECT_TRUE(well.g > well.r + 80 && well.g > well.b + 50)
          << "the solved slot is not green: " << Str(well);
    }
    Settle();
    ASSERT_NE(world_->Find("GameEnd"), nullptr);
    const eng::Rect card = world_->Find("GameEnd")->FindDescendant("Card")->CanvasRect();
    const eng::Rect word = world_->Find("WordCard")->CanvasRect();
    Shot shot(*backend_, shots_ / "card.png");
    // Between the word card's sides and the panel's edges the card is plain: no text ran over.
    int ink = 0;
    for (int y = static_cast<int>(word.y); y < static_cast<int>(word.y + word.h); ++y) {
      for (int x = static_cast<int>(card.x) + 4; x < static_cast<int>(word.x) - 1; ++x)
        if (shot.At(x, y).g < 160) ++ink;
      for (int x = static_cast<int>(word.x + word.w) + 1; x < static_cast<int>(card.x + card.w) - 4;
           ++x)
        if (shot.At(x, y).g < 160) ++ink;
    }
    EXPECT_EQ(ink, 0) << "word card text drawn past the card";
    // And the card does show its texts: dark ink in its text column.
    int text = 0;
    for (int y = static_cast<int>(word.y); y < static_cast<int>(word.y + word.h); ++y)
      for (int x = static_cast<int>(word.x + word.w * 0.4f); x < static_cast<int>(word.x + word.w);
           ++x)
        if (shot.At(x, y).g < 100) ++text;
    EXPECT_GT(text, 500);
  }
}

}  // namespace
