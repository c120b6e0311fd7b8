// Finger-sized controls: on every screen and panel, each control takes the presses of at least
// the 88 x 88 canvas units around its centre (44 CSS px on a phone 360 px wide, where the
// 720-unit canvas is drawn at half scale), and a press anywhere on a control's drawn rectangle
// still reaches that control, so the wider hit areas of close neighbours (the answer slots) never
// take each other's presses.
#include <algorithm>
#include <memory>
#include <sstream>
#include <vector>

#include "game/screens/Helper.h"
#include "game/screens/UINameEntry.h"
#include "game/screens/UIPopUp.h"
#include "tests/screens/HomeFixture.h"

namespace {

constexpr float FINGER = 88;

struct Area {
  float x0, y0, x1, y1;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
  Area Cut(const Area& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

Area AreaOf(const eng::Rect& r) { return {r.x, r.y, r.x + r.w, r.y + r.h}; }

void ShownButtons(eng::Object* o, std::vector<eng::Button*>& out) {
  if (!o->ShownSelf()) return;
  if (auto* b = o->GetComponent<eng::Button>()) out.push_back(b);
  for (size_t i = 0; i < o->ChildCount(); ++i) ShownButtons(o->Child(i), out);
}

class HitAreaTest : public HomeFixture {
 protected:
  // Probes a grid of points over the finger square around each shown button under `root` and
  // over the button's own rectangle (both cut to the canvas and to the scroll views that clip
  // the button); every point must press that button. A button that is not interactable now is
  // probed as if it were: its place on the screen is what is checked.
  void ExpectFingerSized(eng::Object* root) {
    ASSERT_NE(root, nullptr);
    world_->Layout();
    std::vector<eng::Button*> buttons;
    ShownButtons(root, buttons);
    ASSERT_FALSE(buttons.empty()) << "no control in " << root->Name();
    for (eng::Button* b : buttons) {
      eng::Object& o = b->GetObject();
      Area clip{0, 0, 720, 1280};
      for (eng::Object* p = o.Parent(); p; p = p->Parent())
        if (p->GetComponent<eng::ScrollView>()) clip = clip.Cut(AreaOf(p->CanvasRect()));
      const eng::Rect r = o.CanvasRect();
      const eng::Vec2 c = r.Centre();
      const Area finger{c.x - FINGER / 2, c.y - FINGER / 2, c.x + FINGER / 2, c.y + FINGER / 2};
      const bool was = b->interactable;
      b->interactable = true;
      int misses = 0;
      std::ostringstream first;
      for (const Area& whole : {finger, AreaOf(r)}) {
        const Area a = whole.Cut(clip);
        if (a.Empty()) continue;
        constexpr int STEPS = 8;
        for (int i = 0; i <= STEPS; ++i)
          for (int j = 0; j <= STEPS; ++j) {
            // Half a unit inside the edges: a rectangle holds its left and top edges only.
            const eng::Vec2 p{a.x0 + 0.5f + (a.x1 - a.x0 - 1) * i / STEPS,
                              a.y0 + 0.5f + (a.y1 - a.y0 - 1) * j / STEPS};
            eng::Button* hit = world_->HitTest(p);
            if (hit == b) continue;
            if (misses++ == 0)
              first << "(" << p.x << ", " << p.y << ") presses "
                    << (hit ? hit->GetObject().Name() : std::string("nothing"));
          }
      }
      b->interactable = was;
      EXPECT_EQ(misses, 0) << o.Name() << " (child " << o.SiblingIndex() << ") in " << root->Name()
                           << " (" << r.w << " x " << r.h << " at " << r.x << ", " << r.y
                           << "): " << first.str();
    }
  }
  void ClosePanel(const std::string& panel) {
    PressIn(panel, "BtnClose");
    RunSeconds(0.4f);
    ASSERT_EQ(world_->Find(panel), nullptr) << panel << " did not close";
  }
  // The shown letter tile carrying `letter`, or null (with a test failure).
  eng::Object* ShownTile(const std::string& letter) {
    eng::Object* tiles = world_->Find("GuessAnswer");
    for (size_t i = 0; tiles && i < tiles->ChildCount(); ++i) {
      eng::Object* t = tiles->Child(i);
      eng::Object* text = t->FindChild("Text");
      if (t->ShownSelf() && text && text->GetComponent<eng::Label>()->text == letter) return t;
    }
    ADD_FAILURE() << "no shown tile '" << letter << "'";
    return nullptr;
  }
  void PressTile(const std::string& letter) {
    if (eng::Object* tile = ShownTile(letter)) Press(tile->Name());
  }
  void PressAt(eng::Vec2 p) {
    world_->PointerDown(p);
    world_->Frame();
  }
};

TEST_F(HitAreaTest, HomeScreenAndEveryPanel) {
  StartHome();
  ExpectFingerSized(world_->Find("HomeScene"));

  Press("BtnSettings");
  RunSeconds(0.4f);  // the panel's pop has ended: its controls are at their full size
  ExpectFingerSized(world_->Find(Const::PREFAB_NAME_UI_SETTINGS));
  PressIn(Const::PREFAB_NAME_UI_SETTINGS, "BtnPlayerName");
  RunSeconds(0.4f);
  ExpectFingerSized(world_->Find(UINameEntry::PREFAB_NAME));
  ClosePanel(UINameEntry::PREFAB_NAME);
  PressIn(Const::PREFAB_NAME_UI_SETTINGS, "BtnCredits");  // closes the settings
  RunSeconds(0.4f);
  ExpectFingerSized(world_->Find(Const::PREFAB_NAME_UI_CREDITS));
  ClosePanel(Const::PREFAB_NAME_UI_CREDITS);

  // The online panels, with the service up and lists to show.
  backend_->reachability = eng::Reachability::ViaLocalNetwork;
  Game::instance()->_Leaderboard = std::make_shared<std::vector<Leaderboard>>(
      std::vector<Leaderboard>{{"Mika", 90}, {"Anonymous", 30}});
  auto apps = std::make_shared<std::vector<MoreApps>>();
  for (const char* name : {"One", "Two", "Three", "Four", "Five", "Six", "Seven"})
    apps->emplace_back("", name, "https://example.com/a", "https://example.com/i");
  Game::instance()->_MoreApps = apps;
  Game::instance()->SetFirebaseInit(true);
  Press("BtnFirebaseLeaderboard");
  RunSeconds(0.4f);
  ExpectFingerSized(world_->Find(Const::PREFAB_NAME_UI_LEADERBOARD));
  ClosePanel(Const::PREFAB_NAME_UI_LEADERBOARD);
  Press("BtnMoreApps");
  RunSeconds(0.4f);
  ExpectFingerSized(world_->Find(Const::PREFAB_NAME_UI_MORE_APPS));
  ClosePanel(Const::PREFAB_NAME_UI_MORE_APPS);

  // The message pop-up, with one button and with two.
  Helper::PopUp("One button");
  RunSeconds(0.4f);
  ExpectFingerSized(world_->Find(Const::PREFAB_NAME_POPUP));
  world_->Find(Const::PREFAB_NAME_POPUP)
      ->GetComponent<UIPopUp>()
      ->PopUpInit(
          "Two buttons", [] {}, "OK", [] {}, "Cancel");
  ExpectFingerSized(world_->Find(Const::PREFAB_NAME_POPUP));
}

TEST_F(HitAreaTest, QuizScreenSlotsAndEveryEndPanel) {
  StartHome();
  Press("BtnPlay");
  Frames(2);
  eng::Object* scene = world_->Find("GameScene");
  ASSERT_NE(scene, nullptr);
  eng::Object* blocks = world_->Find("Blocks");
  ASSERT_NE(blocks, nullptr);
  ASSERT_EQ(blocks->ChildCount(), 2u) << "word 1 is ぞう";
  ExpectFingerSized(scene);

  // A press in the gap beside a filled slot's well, inside its hit area, gives its letter back.
  eng::Object* tile = ShownTile("ぞ");
  ASSERT_NE(tile, nullptr);
  Press(tile->Name());
  eng::Label* slot0 = blocks->Child(0)->FindChild("Text")->GetComponent<eng::Label>();
  ASSERT_EQ(slot0->text, "ぞ");
  world_->Layout();
  const eng::Rect r0 = blocks->Child(0)->CanvasRect(), r1 = blocks->Child(1)->CanvasRect();
  ASSERT_GT(r1.x - (r0.x + r0.w), 2) << "the slots have no gap between them";
  PressAt({r0.x + r0.w + 1, r0.Centre().y});
  EXPECT_EQ(slot0->text, "");
  EXPECT_TRUE(tile->ShownSelf()) << "the letter went back to its tile";

  // The win: the end panel, each of its variants in turn.
  PressTile("ぞ");
  PressTile("う");
  RunSeconds(1.5f);
  ASSERT_NE(world_->Find("GameEnd"), nullptr);
  eng::Object* variants[] = {
      scene->FindDescendant("GameEndWatchVideo"), scene->FindDescendant("GameEndShare"),
      scene->FindDescendant("GameEndRateUs"), scene->FindDescendant("GameEndComplete")};
  for (eng::Object* shown : variants) {
    ASSERT_NE(shown, nullptr);
    for (eng::Object* v : variants) v->SetShown(v == shown);
    SCOPED_TRACE(shown->Name());
    ExpectFingerSized(world_->Find("GameEnd"));
  }
}

}  // namespace
