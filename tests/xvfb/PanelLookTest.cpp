// The panels' look on the headless backend: the dimmed backdrop fades in and out with the panel
// body, and the end-of-round panel, which is hidden and shown again rather than rebuilt, pops
// open on every win and not only the first.
#include <gtest/gtest.h>

#include "engine/Animator.h"
#include "game/quiz/UIGameScene.h"
#include "tests/screens/HomeFixture.h"

namespace {

class PanelLookTest : public HomeFixture {
 protected:
  static eng::Object* Backdrop(eng::Object* panel) { return panel->FindChild("Backdrop"); }
  static eng::Object* Body(eng::Object* panel) { return panel->FindChild("Panel"); }

  // Presses the tiles of the current word in order and waits for the end panel.
  void Win() {
    UIGameScene* scene = UIGameScene::Current();
    ASSERT_NE(scene, nullptr);
    world_->Layout();
    const size_t length = scene->SlotRow()->ChildCount();
    for (size_t i = 0; i < length; ++i) {
      eng::Object* tile =
          scene->TileArea()->Child(static_cast<size_t>(scene->CurrentRound().IndexAnswers()[i]));
      world_->PointerDown(tile->CanvasRect().Centre());
      world_->Frame();
    }
    ASSERT_TRUE(scene->GameEndFlag()) << "the round was not won";
    // The solved row is held first; the panel opens when the hold ends.
    for (int i = 0; i < 120 && scene->Holding(); ++i) world_->Frame();
    ASSERT_FALSE(scene->Holding()) << "the end panel never appeared";
  }
};

TEST_F(PanelLookTest, BackdropFadesInAndOutWithThePanel) {
  StartHome();
  Press("BtnSettings");
  eng::Object* panel = world_->Find("UISettings");
  ASSERT_NE(panel, nullptr);
  Frames(3);
  const float opening = Backdrop(panel)->alpha;
  EXPECT_GT(opening, 0.0f);
  EXPECT_LT(opening, 1.0f) << "the backdrop is fully dark before the panel has opened";
  RunSeconds(0.5f);
  EXPECT_FLOAT_EQ(Body(panel)->alpha, 1.0f);
  EXPECT_FLOAT_EQ(Backdrop(panel)->alpha, 1.0f);

  PressIn("UISettings", "BtnClose");
  Frames(2);
  ASSERT_NE(world_->Find("UISettings"), nullptr) << "the panel went before its closing clip ran";
  EXPECT_LT(Backdrop(panel)->alpha, 1.0f) << "the backdrop stays dark while the panel fades";
  EXPECT_GT(Backdrop(panel)->alpha, 0.0f);
  RunSeconds(0.5f);
  EXPECT_EQ(world_->Find("UISettings"), nullptr);
}

TEST_F(PanelLookTest, EndPanelPopsOpenOnEveryWin) {
  StartHome();
  Press("BtnPlay");
  Frames(2);
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Win();
    eng::Object* end = world_->Find("GameEnd");
    ASSERT_NE(end, nullptr);
    eng::Object* body = Body(end);
    EXPECT_LT(body->alpha, 0.8f) << "the panel appeared without its opening clip";
    EXPECT_LT(body->localScale.x, 1.0f);
    EXPECT_LE(Backdrop(end)->alpha, body->alpha + 0.35f);
    RunSeconds(1.0f);
    EXPECT_FLOAT_EQ(body->alpha, 1.0f);
    EXPECT_FLOAT_EQ(body->localScale.x, 1.0f);
    EXPECT_FLOAT_EQ(Backdrop(end)->alpha, 1.0f);
    PressIn("GameEnd", "BtnShareNext");
    Frames(2);
    ASSERT_EQ(world_->Find("GameEnd"), nullptr) << "Next left the end panel up";
  }
}

}  // namespace
