#include "engine/Ui.h"

#include "tests/engine/EngineFixture.h"

using namespace eng;

TEST_F(EngineTest, RectsFollowAnchorsPivotPositionAndScale) {
  Object* panel = world.Create("panel");  // centred 400x200
  panel->rect.size = {400, 200};
  EXPECT_EQ(panel->CanvasRect(), (Rect{160, 540, 400, 200}));
  Object* full = world.Create("full");  // stretched over the canvas
  full->rect.anchorMin = {0, 0};
  full->rect.anchorMax = {1, 1};
  full->rect.size = {0, 0};
  EXPECT_EQ(full->CanvasRect(), (Rect{0, 0, CANVAS_WIDTH, CANVAS_HEIGHT}));

  Object* corner = panel->AddChild("corner");  // top-left corner of the panel, pivot top-left
  corner->rect.anchorMin = corner->rect.anchorMax = {0, 0};
  corner->rect.pivot = {0, 0};
  corner->rect.size = {50, 20};
  corner->localPosition = {10, 5, 0};
  EXPECT_EQ(corner->CanvasRect(), (Rect{170, 545, 50, 20}));

  panel->localScale = {0.5f, 0.5f, 1};  // scales around the panel's pivot, children with it
  EXPECT_EQ(panel->CanvasRect(), (Rect{260, 590, 200, 100}));
  EXPECT_EQ(corner->CanvasRect(), (Rect{265, 592.5f, 25, 10}));
}

TEST_F(EngineTest, ReparentingKeepsTheWorldPlacement) {
  Object* row = world.Create("row");
  row->rect.size = {600, 100};
  row->localPosition = {0, -300, 0};
  row->localScale = {2, 2, 1};
  Object* item = world.Create("item");
  item->localPosition = {100, 100, 0};
  Vec3 before = item->WorldPosition();
  item->SetParent(row, true);
  EXPECT_EQ(item->Parent(), row);
  EXPECT_NEAR(item->WorldPosition().x, before.x, 1e-3);
  EXPECT_NEAR(item->WorldPosition().y, before.y, 1e-3);
  EXPECT_NEAR(item->WorldScale().x, 1.0f, 1e-6);
  item->localScale = {1, 1, 1};
  EXPECT_EQ(item->SiblingIndex(), 0);
}

TEST_F(EngineTest, GridLayoutPlacesShownChildrenInOrderAndPressesFindThem) {
  Object* grid = world.Create("grid");
  grid->rect.size = {600, 200};
  auto* g = grid->AddComponent<GridLayout>();
  g->cellSize = {90, 90};
  g->spacing = {10, 10};
  g->constraint = GridLayout::Constraint::FixedColumnCount;
  g->constraintCount = 6;
  std::vector<int> pressed;
  for (int i = 0; i < 12; ++i) {
    Object* tile = grid->AddChild("tile" + std::to_string(i));
    tile->AddComponent<Image>();
    tile->AddComponent<Button>()->BindFunction([&pressed, i] { pressed.push_back(i); });
  }
  world.Layout();
  Rect t0 = grid->Child(0)->CanvasRect(), t7 = grid->Child(7)->CanvasRect();
  // 6 x 90 + 5 x 10 = 590 wide, centred in 600: starts 5 in; rows 90 + 10 + 90 = 190 in 200.
  EXPECT_EQ(t0, (Rect{65, 545, 90, 90}));
  EXPECT_EQ(t7, (Rect{165, 645, 90, 90}));
  world.PointerDown(t7.Centre());
  world.Frame();
  EXPECT_EQ(pressed, std::vector<int>{7});
  // A hidden tile keeps its cell out of the layout but the others keep their order.
  grid->Child(7)->SetShown(false);
  world.PointerDown(t7.Centre());
  world.Frame();
  EXPECT_EQ(pressed, (std::vector<int>{7, 8}));
}

TEST_F(EngineTest, ScrollViewClipsPressesAndDrawsInsideAClip) {
  Object* view = world.Create("view");
  view->rect.size = {200, 100};
  auto* sv = view->AddComponent<ScrollView>();
  Object* viewport = view->AddChild("viewport");
  viewport->rect.anchorMin = {0, 0};
  viewport->rect.anchorMax = {1, 1};
  viewport->rect.size = {0, 0};
  Object* content = viewport->AddChild("content");
  content->rect.size = {600, 100};
  sv->content = Handle<Object>(content);
  Object* far = content->AddChild("far");  // lies outside the view at position 0
  far->rect.anchorMin = far->rect.anchorMax = {0, 0.5f};
  far->rect.pivot = {0, 0.5f};
  far->rect.size = {100, 100};
  far->localPosition = {450, 0, 0};
  far->AddComponent<Image>();
  int presses = 0;
  far->AddComponent<Button>()->BindFunction([&] { ++presses; });
  world.Layout();
  world.PointerDown(far->CanvasRect().Centre());
  world.Frame();
  EXPECT_EQ(presses, 0) << "content outside the view is clipped";
  sv->horizontalNormalizedPosition = 1;
  world.Layout();
  EXPECT_TRUE(view->CanvasRect().Contains(far->CanvasRect().Centre()));
  world.PointerDown(far->CanvasRect().Centre());
  world.Frame();
  EXPECT_EQ(presses, 1);
  auto list = world.BuildDisplayList();
  ASSERT_GE(list.size(), 3u);
  EXPECT_EQ(list.front().kind, DrawCmd::Kind::PushClip);
  EXPECT_EQ(list.back().kind, DrawCmd::Kind::PopClip);
}

TEST_F(EngineTest, DisplayListSkipsHiddenAndMissingPicturesAreLogged) {
  Object* card = world.Create("card");
  auto* img = card->AddComponent<Image>();
  img->color = Color::Rgb255(255, 0, 0);
  img->cornerRadius = 12;
  auto* label = card->AddChild("text")->AddComponent<Label>();
  label->text = "こんにちは";
  Object* hidden = world.Create("hidden");
  hidden->AddComponent<Image>();
  hidden->SetShown(false);
  auto list = world.BuildDisplayList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].kind, DrawCmd::Kind::Rect);
  EXPECT_EQ(list[0].radius, 12);
  EXPECT_EQ(list[1].kind, DrawCmd::Kind::Text);
  EXPECT_EQ(list[1].text, "こんにちは");

  EXPECT_FALSE(img->SetSprite("Quizs/None/none"));
  EXPECT_FALSE(img->HasSprite());
  backend.AddPicture("Quizs/Animals/elephant");
  EXPECT_TRUE(img->SetSprite("Quizs/Animals/elephant"));
  EXPECT_EQ(world.BuildDisplayList()[0].kind, DrawCmd::Kind::Image);
}
