// The desktop backend drawing real frames on the software renderer, read back as pixels.
#include <SDL.h>

#include <chrono>

#include "engine/Log.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "tests/sdl/SdlFixture.h"

using namespace vt_sdl_test;
using eng::DrawCmd;
using eng::HAlign;
using eng::VAlign;

namespace {

DrawCmd RectCmd(eng::Rect r, eng::Color c, float radius = 0) {
  DrawCmd d;
  d.kind = DrawCmd::Kind::Rect;
  d.rect = r;
  d.color = c;
  d.radius = radius;
  return d;
}

DrawCmd ImageCmd(eng::Rect r, const std::string& path, eng::Color c, bool preserveAspect) {
  DrawCmd d;
  d.kind = DrawCmd::Kind::Image;
  d.rect = r;
  d.resource = path;
  d.color = c;
  d.preserveAspect = preserveAspect;
  return d;
}

DrawCmd TextCmd(eng::Rect r, const std::string& text, float size, HAlign h = HAlign::Left,
                VAlign v = VAlign::Middle, eng::Color c = {0, 0, 0, 1},
                const std::string& font = "Fonts/Test") {
  DrawCmd d;
  d.kind = DrawCmd::Kind::Text;
  d.rect = r;
  d.text = text;
  d.fontSize = size;
  d.hAlign = h;
  d.vAlign = v;
  d.color = c;
  d.resource = font;
  return d;
}

DrawCmd Clip(eng::Rect r) {
  DrawCmd d;
  d.kind = DrawCmd::Kind::PushClip;
  d.rect = r;
  return d;
}

DrawCmd Unclip() {
  DrawCmd d;
  d.kind = DrawCmd::Kind::PopClip;
  return d;
}

const eng::Color WHITE{1, 1, 1, 1}, RED{1, 0, 0, 1}, GREEN{0, 1, 0, 1}, BLUE{0, 0, 1, 1};

struct Box {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1, count = 0;
  bool Empty() const { return count == 0; }
  int Height() const { return Empty() ? 0 : maxY - minY + 1; }
};

// Dark pixels (text ink on white) in a region of the screenshot.
Box Ink(const Shot& shot, int x0, int y0, int x1, int y1) {
  Box b;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      SDL_Color c = shot.At(x, y);
      if (c.g < 128) {
        b.minX = std::min(b.minX, x), b.maxX = std::max(b.maxX, x);
        b.minY = std::min(b.minY, y), b.maxY = std::max(b.maxY, y);
        ++b.count;
      }
    }
  return b;
}

}  // namespace

// 800 x 1280 window: the canvas is drawn at scale 1 between 40-pixel bars.
TEST_F(SdlTest, DrawsRectsPicturesAndClipsWhereTheyBelong) {
  auto b = Open();
  eng::DisplayList list = {
      RectCmd({0, 0, 720, 1280}, WHITE),
      RectCmd({0, 0, 100, 100}, RED),
      RectCmd({200, 0, 200, 200}, GREEN, 40),
      ImageCmd({0, 200, 200, 200}, "Pics/wide", BLUE,
               true),  // white picture tinted blue, 200 x 100
      ImageCmd({400, 200, 100, 100}, "Pics/wide", {0, 1, 0, 0.5f}, false),
      ImageCmd({500, 200, 200, 200}, "Pics/tall", RED, true),  // decoded beside the others
      ImageCmd({0, 0, 10, 10}, "Pics/none", RED, true),
      Clip({0, 400, 100, 100}),
      Clip({50, 450, 100, 100}),
      RectCmd({0, 400, 300, 300}, BLUE),
      Unclip(),
      RectCmd({0, 600, 50, 50}, RED),  // back inside the outer clip only: clipped away
      Unclip(),
      RectCmd({600, 1200, 300, 300}, RED),  // runs past the canvas: stops at its edge
  };
  b->Present(list, false);
  Shot shot(*b, assets / "shot.png");
  ASSERT_EQ(shot.W(), 800);
  ASSERT_EQ(shot.H(), 1280);
  const int X = 40;
  EXPECT_TRUE(Near(shot.At(10, 640), 0, 0, 0)) << "letterbox bar " << Str(shot.At(10, 640));
  EXPECT_TRUE(Near(shot.At(790, 1250), 0, 0, 0)) << "nothing drawn on the right bar";
  EXPECT_TRUE(Near(shot.At(X + 50, 50), 255, 0, 0)) << Str(shot.At(X + 50, 50));
  EXPECT_TRUE(Near(shot.At(X + 99, 99), 255, 0, 0));
  EXPECT_TRUE(Near(shot.At(X + 101, 50), 255, 255, 255)) << "the red rect ends at 100";
  EXPECT_TRUE(Near(shot.At(X + 700, 1250), 255, 0, 0));
  // Rounded corners: the corner pixel is background, the middle and the edge centres are filled,
  // and the arc has partly covered (anti-aliased) pixels.
  EXPECT_TRUE(Near(shot.At(X + 202, 2), 255, 255, 255)) << Str(shot.At(X + 202, 2));
  EXPECT_TRUE(Near(shot.At(X + 300, 100), 0, 255, 0));
  EXPECT_TRUE(Near(shot.At(X + 201, 100), 0, 255, 0, 40)) << Str(shot.At(X + 201, 100));
  EXPECT_TRUE(Near(shot.At(X + 300, 1), 0, 255, 0, 40)) << Str(shot.At(X + 300, 1));
  int partial = 0;
  for (int d = 0; d < 40; ++d) {
    SDL_Color c = shot.At(X + 200 + d, d);  // along the diagonal through the top-left arc
    if (c.r > 20 && c.r < 235) ++partial;
  }
  EXPECT_GE(partial, 1) << "the arc edge is anti-aliased";
  // The 2:1 picture fits inside its square, centred; the tint multiplies it.
  EXPECT_TRUE(Near(shot.At(X + 100, 300), 0, 0, 255)) << Str(shot.At(X + 100, 300));
  EXPECT_TRUE(Near(shot.At(X + 5, 255), 0, 0, 255));
  EXPECT_TRUE(Near(shot.At(X + 100, 210), 255, 255, 255)) << "above the fitted picture";
  EXPECT_TRUE(Near(shot.At(X + 100, 390), 255, 255, 255)) << "below the fitted picture";
  EXPECT_TRUE(Near(shot.At(X + 600, 300), 255, 0, 0)) << Str(shot.At(X + 600, 300));
  EXPECT_TRUE(Near(shot.At(X + 520, 300), 255, 255, 255)) << "left of the fitted tall picture";
  // Stretched, half-transparent green over white.
  EXPECT_TRUE(Near(shot.At(X + 410, 290), 127, 255, 127)) << Str(shot.At(X + 410, 290));
  // Nested clips intersect.
  EXPECT_TRUE(Near(shot.At(X + 75, 475), 0, 0, 255)) << Str(shot.At(X + 75, 475));
  EXPECT_TRUE(Near(shot.At(X + 25, 425), 255, 255, 255)) << "outside the inner clip";
  EXPECT_TRUE(Near(shot.At(X + 120, 520), 255, 255, 255)) << "outside the outer clip";
  EXPECT_TRUE(Near(shot.At(X + 25, 625), 255, 255, 255)) << "outside the outer clip after one pop";
}

TEST_F(SdlTest, APictureDrawnSmallIsKeptSmallAndReloadedWhenDrawnLarger) {
  auto b = Open();
  const int X = 40;
  b->Present(
      {RectCmd({0, 0, 720, 1280}, WHITE), ImageCmd({0, 0, 64, 64}, "Pics/halves", WHITE, true)},
      false);
  Shot small(*b, assets / "small.png");
  EXPECT_TRUE(Near(small.At(X + 16, 32), 255, 0, 0)) << Str(small.At(X + 16, 32));
  EXPECT_TRUE(Near(small.At(X + 48, 32), 0, 0, 255)) << Str(small.At(X + 48, 32));
  EXPECT_TRUE(Near(small.At(X + 70, 32), 255, 255, 255));
  // At full size the edge between the halves is sharp: the full picture was loaded.
  b->Present(
      {RectCmd({0, 0, 720, 1280}, WHITE), ImageCmd({0, 0, 256, 256}, "Pics/halves", WHITE, true)},
      false);
  Shot large(*b, assets / "large.png");
  EXPECT_TRUE(Near(large.At(X + 127, 128), 255, 0, 0)) << Str(large.At(X + 127, 128));
  EXPECT_TRUE(Near(large.At(X + 128, 128), 0, 0, 255)) << Str(large.At(X + 128, 128));
}

TEST_F(SdlTest, ScalesTheCanvasDownIntoASmallWindow) {
  auto b = Open(400, 640);  // scale 0.5, 20-pixel bars
  b->Present({RectCmd({0, 0, 720, 1280}, WHITE), RectCmd({100, 100, 100, 100}, RED)}, false);
  Shot shot(*b, assets / "small.png");
  EXPECT_TRUE(Near(shot.At(10, 300), 0, 0, 0));
  EXPECT_TRUE(Near(shot.At(20 + 75, 75), 255, 0, 0)) << Str(shot.At(95, 75));
  EXPECT_TRUE(Near(shot.At(20 + 45, 75), 255, 255, 255));
  EXPECT_TRUE(Near(shot.At(20 + 105, 75), 255, 255, 255));
}

TEST_F(SdlTest, TextIsAlignedWrappedTintedAndDrawsEveryScriptOfTheChain) {
  auto b = Open();
  const int X = 40;
  eng::DisplayList list = {
      RectCmd({0, 0, 720, 1280}, WHITE),
      TextCmd({0, 0, 720, 100}, "HELLO", 60, HAlign::Left),
      TextCmd({0, 100, 720, 100}, "HELLO", 60, HAlign::Right),
      TextCmd({0, 200, 720, 100}, "HELLO", 60, HAlign::Center),
      TextCmd({0, 300, 200, 300}, "AAAA AAAA AAAA", 40, HAlign::Left, VAlign::Top),
      TextCmd({300, 300, 400, 100}, "AAAA", 40, HAlign::Left, VAlign::Top),
      TextCmd({300, 400, 400, 200}, "AA\nAA", 40, HAlign::Left, VAlign::Top),
      TextCmd({0, 600, 720, 100}, "รับเหรียญฟรี", 50),
      TextCmd({0, 700, 720, 100}, "รับเหรียญฟรี!", 50),
      TextCmd({0, 800, 720, 100}, "HELLO", 60, HAlign::Left, VAlign::Middle, RED),
      TextCmd({0, 900, 720, 100}, "HELLO", 60, HAlign::Left),
      TextCmd({0, 1000, 720, 100}, "HELLO", 60, HAlign::Left),
      TextCmd({0, 1100, 720, 100}, "ねこ", 60, HAlign::Left),
  };
  list[11].bold = true;
  b->Present(list, false);
  Shot shot(*b, assets / "text.png");

  Box left = Ink(shot, X, 0, X + 720, 100), right = Ink(shot, X, 100, X + 720, 200),
      centre = Ink(shot, X, 200, X + 720, 300);
  ASSERT_FALSE(left.Empty());
  EXPECT_LT(left.minX, X + 15);
  EXPECT_LT(left.maxX, X + 400);
  EXPECT_GT(right.maxX, X + 705);
  EXPECT_GT(right.minX, X + 320);
  EXPECT_NEAR((centre.minX + centre.maxX) / 2.0, X + 360, 8);
  EXPECT_NEAR(left.Height(), right.Height(), 1);
  // Wrapped at 200 units into three lines; an embedded line break makes two.
  Box wrapped = Ink(shot, X, 300, X + 200, 600), single = Ink(shot, X + 300, 300, X + 700, 400),
      broken = Ink(shot, X + 300, 400, X + 700, 600);
  ASSERT_FALSE(single.Empty());
  EXPECT_LE(wrapped.maxX, X + 200);
  EXPECT_GT(wrapped.Height(), 2.5 * single.Height());
  EXPECT_GT(broken.Height(), 1.5 * single.Height());
  EXPECT_NEAR(wrapped.Height() - broken.Height(), broken.Height() - single.Height(), 3)
      << "one line pitch each";
  // The Thai face has no "!": it comes from the first face, so the label is wider.
  Box thai = Ink(shot, X, 600, X + 720, 700), thaiBang = Ink(shot, X, 700, X + 720, 800);
  ASSERT_FALSE(thai.Empty());
  EXPECT_GT(thaiBang.maxX, thai.maxX + 4);
  // Tinted text: the white glyph texture takes the label's colour.
  bool red = false;
  for (int y = 800; y < 900 && !red; ++y)
    for (int x = X; x < X + 400 && !red; ++x) red = Near(shot.At(x, y), 255, 0, 0, 30);
  EXPECT_TRUE(red);
  Box regular = Ink(shot, X, 900, X + 720, 1000), bold = Ink(shot, X, 1000, X + 720, 1100);
  EXPECT_GT(bold.count, regular.count * 11 / 10) << "bold draws heavier strokes";
  EXPECT_FALSE(Ink(shot, X, 1100, X + 720, 1200).Empty()) << "kana";
}

TEST_F(SdlTest, LabelsAreRenderedOnceAndOnlyAgainWhenTheyChange) {
  auto b = Open();
  eng::DisplayList list = {RectCmd({0, 0, 720, 1280}, WHITE),
                           TextCmd({0, 0, 720, 100}, "Coins 5", 40)};
  b->Present(list, false);
  EXPECT_EQ(b->TextRenders(), 1u);
  b->Present(list, true);  // animating: drawn again from the cache
  list[1].color = RED;     // the texture is white and tinted: a colour change renders nothing
  list[1].rect.y = 50;
  b->Present(list, false);
  EXPECT_EQ(b->TextRenders(), 1u);
  list[1].text = "Coins 6";
  b->Present(list, false);
  EXPECT_EQ(b->TextRenders(), 2u);
  list[1].fontSize = 50;
  b->Present(list, false);
  EXPECT_EQ(b->TextRenders(), 3u);
}

TEST_F(SdlTest, MissingPicturesAndFontsAreLoggedAndDrawNothingBroken) {
  auto b = Open();
  EXPECT_TRUE(b->HasPicture("Pics/wide"));
  EXPECT_FALSE(b->HasPicture("Pics/none"));
  EXPECT_TRUE(b->HasFont("Fonts/Test"));
  EXPECT_FALSE(b->HasFont("Fonts/None"));
  eng::Log::Clear();
  eng::DisplayList list = {RectCmd({0, 0, 720, 1280}, WHITE),
                           ImageCmd({0, 0, 100, 100}, "Pics/none", WHITE, true),
                           TextCmd({0, 200, 720, 100}, "HELLO", 60, HAlign::Left, VAlign::Middle,
                                   {0, 0, 0, 1}, "Fonts/None")};
  b->Present(list, false);
  b->Present(list, true);
  int imageErrors = 0, fontNotes = 0;
  for (auto& line : eng::Log::Lines()) {
    if (line.text.find("[image] cannot load picture 'Pics/none'") == 0) ++imageErrors;
    if (line.text.find("[text] font chain 'Fonts/None' not found") == 0) ++fontNotes;
  }
  EXPECT_EQ(imageErrors, 1) << "logged once, not every frame";
  EXPECT_EQ(fontNotes, 1);
  Shot shot(*b, assets / "missing.png");
  EXPECT_TRUE(Near(shot.At(40 + 50, 50), 255, 255, 255));
  EXPECT_FALSE(Ink(shot, 40, 200, 760, 300).Empty())
      << "a missing chain falls back to the system faces";
}

TEST_F(SdlTest, PressesAndKeysReachTheWorldInCanvasUnits) {
  auto b = Open();
  MapPrefs prefs;
  eng::World world(*b, prefs);
  eng::Object* button = world.Create("button");  // 100 x 100 at the canvas centre
  button->AddComponent<eng::Image>();
  int presses = 0;
  button->AddComponent<eng::Button>()->BindFunction([&] { ++presses; });
  world.Frame();
  const eng::Rect r = button->CanvasRect();
  auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); };
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = static_cast<int>(40 + r.x + 10);  // window pixels: the bar is 40 wide
  e.button.y = static_cast<int>(r.y + 10);
  push(e);
  world.Frame();
  EXPECT_EQ(presses, 1);
  e.button.x = static_cast<int>(r.x + 10 - 40 + 1);  // left of the button in canvas units
  push(e);
  e.button.x = static_cast<int>(40 + r.x + 10);
  e.button.which = SDL_TOUCH_MOUSEID;  // SDL's mouse copy of a touch: the finger event counts
  push(e);
  world.Frame();
  EXPECT_EQ(presses, 1);
  SDL_Event f{};
  f.type = SDL_FINGERDOWN;
  f.tfinger.x = (40 + r.Centre().x) / 800.0f;
  f.tfinger.y = r.Centre().y / 1280.0f;
  push(f);
  world.Frame();
  EXPECT_EQ(presses, 2);

  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.keysym.sym = SDLK_q;
  push(k);
  k.key.keysym.sym = SDLK_ESCAPE;
  push(k);
  world.Frame();
  EXPECT_TRUE(world.GetKeyDown(eng::Key::Q));
  EXPECT_TRUE(world.GetKeyDown(eng::Key::Escape));
  EXPECT_FALSE(world.GetKeyDown(eng::Key::Return));
  k.key.keysym.sym = SDLK_RETURN;
  k.key.repeat = 1;  // a held key is one press
  push(k);
  world.Frame();
  EXPECT_FALSE(world.GetKeyDown(eng::Key::Return));

  EXPECT_TRUE(world.Frame());
  b->Quit();
  EXPECT_FALSE(world.Frame()) << "Quit closes the window's loop";
}

TEST_F(SdlTest, AStillScreenIsNotRedrawnAndWaitsForEvents) {
  auto b = Open();
  MapPrefs prefs;
  eng::World world(*b, prefs);
  eng::Object* o = world.Create("label");
  auto* label = o->AddComponent<eng::Label>();
  label->font = "Fonts/Test";
  label->text = "5";
  for (int i = 0; i < 3; ++i) world.Frame();  // the first frame and any window events
  const uint64_t drawn = b->PresentedFrames(), waits = b->IdleWaits();
  auto t0 = std::chrono::steady_clock::now();
  world.Frame();
  world.Frame();
  double still = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(b->PresentedFrames(), drawn) << "an unchanged list is not drawn again";
  EXPECT_EQ(b->IdleWaits(), waits + 2);
  EXPECT_FALSE(b->LastWaitWoken()) << "nothing happened: the wait ran to its timeout";
  EXPECT_GE(still, 0.15) << "each still frame waited for events";
  // Nothing moved while waiting: the frame after a wait is one ordinary step, so an animation
  // that a click starts then begins at its start.
  EXPECT_FLOAT_EQ(world.DeltaTime(), 1.0f / 60.0f);

  label->text = "6";
  world.Frame();
  EXPECT_EQ(b->PresentedFrames(), drawn + 1);
  EXPECT_EQ(b->IdleWaits(), waits + 3) << "the frame that saw the change had waited";
  world.Frame();  // after a drawn frame there is no wait; this one is still again
  EXPECT_EQ(b->IdleWaits(), waits + 3);
  // The next frame waits, until an event ends the wait.
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  SDL_PushEvent(&e);
  world.Frame();
  EXPECT_EQ(b->IdleWaits(), waits + 4);
  EXPECT_TRUE(b->LastWaitWoken());
}

TEST_F(SdlTest, SharedTextGoesOnTheClipboard) {
  auto backend = Open(360, 640);
  ASSERT_TRUE(backend->Ok());
  const std::string text = "ぞう (zou): elephant";
  EXPECT_EQ(backend->ShareText(text), eng::ShareResult::Copied);
  char* got = SDL_GetClipboardText();
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(std::string(got), text);
  SDL_free(got);
}

TEST_F(SdlTest, TheBackdropFillsTheLetterboxOfAWideOrATallWindow) {
  DrawCmd back;
  back.kind = DrawCmd::Kind::Backdrop;
  back.color = eng::Color::Rgb255(246, 232, 208);
  for (auto [w, h] : {std::pair{1000, 1280}, std::pair{720, 1600}}) {
    auto b = Open(w, h);
    b->Present({back, RectCmd({0, 0, 720, 1280}, WHITE)}, false);
    Shot shot(*b, assets / "letterbox.png");
    // The bars: left and right of a wide window, above and below a tall one.
    const bool wide = w > 720;
    for (auto [x, y] : wide ? std::vector<std::pair<int, int>>{{5, 640}, {w - 5, 10}}
                            : std::vector<std::pair<int, int>>{{360, 5}, {10, h - 5}})
      EXPECT_TRUE(Near(shot.At(x, y), 246, 232, 208, 2))
          << w << "x" << h << " at " << x << "," << y << ": " << Str(shot.At(x, y));
    EXPECT_TRUE(Near(shot.At(w / 2, h / 2), 255, 255, 255)) << "the canvas is drawn over it";
  }
  // Without a backdrop the bars stay black.
  auto b = Open(1000, 1280);
  b->Present({RectCmd({0, 0, 720, 1280}, WHITE)}, false);
  Shot shot(*b, assets / "black.png");
  EXPECT_TRUE(Near(shot.At(5, 640), 0, 0, 0));
}

// A vertical scroll view of 400 x 300 at the canvas's centre over 1000-tall content.
eng::ScrollView* TallScrollView(eng::World& world, eng::Object** view) {
  *view = world.Create("view");
  (*view)->rect.size = {400, 300};
  auto* sv = (*view)->AddComponent<eng::ScrollView>();
  sv->horizontal = false;
  sv->vertical = true;
  eng::Object* content = (*view)->AddChild("content");
  content->rect.size = {400, 1000};
  sv->content = content;
  return sv;
}

TEST_F(SdlTest, WheelDragAndFingerMovesReachTheWorldInCanvasUnits) {
  auto b = Open();  // scale 1, 40-pixel bars left and right
  MapPrefs prefs;
  eng::World world(*b, prefs);
  eng::Object* view = nullptr;
  eng::ScrollView* sv = TallScrollView(world, &view);
  world.Frame();
  const eng::Vec2 c = view->CanvasRect().Centre();
  auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); };

  SDL_Event wheel{};
  wheel.wheel.mouseX = static_cast<int>(40 + c.x);  // the pointer over the view
  wheel.wheel.mouseY = static_cast<int>(c.y);
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -2;  // two notches towards the user: the content moves on
  wheel.wheel.preciseY = -2;
  push(wheel);
  world.Frame();
  EXPECT_FLOAT_EQ(sv->Offset().y, 2 * eng::SdlBackend::WHEEL_STEP);

  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_LEFT;
  down.button.x = static_cast<int>(40 + c.x);
  down.button.y = static_cast<int>(c.y);
  push(down);
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.state = SDL_BUTTON_LMASK;
  move.motion.x = down.button.x;
  move.motion.y = down.button.y + 100;  // dragged down by 100: the content goes back 100
  push(move);
  move.motion.state = 0;  // hovering with no button held moves nothing
  move.motion.y = down.button.y + 200;
  push(move);
  world.Frame();
  EXPECT_NEAR(sv->Offset().y, 2 * eng::SdlBackend::WHEEL_STEP - 100, 1);
  SDL_Event up = down;
  up.type = SDL_MOUSEBUTTONUP;
  push(up);
  world.Frame();

  sv->Fling({0, 0});  // whatever the release started
  const float settled = sv->Offset().y;
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.x = (40 + c.x) / 800.0f;
  finger.tfinger.y = c.y / 1280.0f;
  push(finger);
  finger.type = SDL_FINGERMOTION;
  finger.tfinger.y = (c.y - 128) / 1280.0f;  // a finger swiping up by 128
  push(finger);
  world.Frame();
  EXPECT_NEAR(sv->Offset().y, settled + 128, 1);
  finger.type = SDL_FINGERUP;
  push(finger);
  world.Frame();
}

// A second finger down while the first drags a view: its press is a press, and its release
// leaves the first finger's drag going.
TEST_F(SdlTest, EachFingerIsAPointerOfItsOwn) {
  auto b = Open();  // scale 1, 40-pixel bars left and right
  MapPrefs prefs;
  eng::World world(*b, prefs);
  eng::Object* view = nullptr;
  eng::ScrollView* sv = TallScrollView(world, &view);
  eng::Object* tile = world.Create("tile");
  tile->rect.size = {100, 100};
  tile->localPosition = {0, 400, 0};
  int presses = 0;
  tile->AddComponent<eng::Button>()->BindFunction([&] { ++presses; });
  world.Frame();
  const eng::Vec2 c = view->CanvasRect().Centre(), t = tile->CanvasRect().Centre();
  auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); };
  auto finger = [&](Uint32 type, SDL_FingerID id, eng::Vec2 at) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = (40 + at.x) / 800.0f;
    e.tfinger.y = at.y / 1280.0f;
    push(e);
  };
  finger(SDL_FINGERDOWN, 0, c);
  finger(SDL_FINGERMOTION, 0, {c.x, c.y - 50});
  finger(SDL_FINGERDOWN, 1, t);
  finger(SDL_FINGERUP, 1, t);
  world.Frame();
  EXPECT_EQ(presses, 1);
  const float dragged = sv->Offset().y;
  EXPECT_NEAR(dragged, 50, 1);
  finger(SDL_FINGERMOTION, 0, {c.x, c.y - 150});
  world.Frame();
  EXPECT_NEAR(sv->Offset().y, dragged + 100, 1) << "the first finger still drags the view";
  finger(SDL_FINGERUP, 0, {c.x, c.y - 150});
  world.Frame();
}

TEST_F(SdlTest, ALabelWithALinePitchPutsEachLineInItsBand) {
  auto b = Open();
  DrawCmd t = TextCmd({0, 100, 720, 600}, "A\nA\nA\nA", 40, HAlign::Left, VAlign::Top);
  t.linePitch = 120;
  b->Present({RectCmd({0, 0, 720, 1280}, WHITE), t}, false);
  Shot shot(*b, assets / "bands.png");
  for (int i = 0; i < 4; ++i) {
    const int top = 100 + 120 * i;
    Box line = Ink(shot, 40, top, 40 + 200, top + 120);
    ASSERT_FALSE(line.Empty()) << "line " << i;
    EXPECT_NEAR((line.minY + line.maxY) / 2.0, top + 60, 12) << "line " << i << " is centred";
  }
  EXPECT_TRUE(Ink(shot, 40, 100 + 480, 40 + 200, 1280).Empty()) << "four bands, no more";
}

TEST_F(SdlTest, TextInputRunsWhileAFieldHasTheFocusOrAScreenTakesTypingAndDeliversTypedText) {
  auto b = Open();
  MapPrefs prefs;
  eng::World world(*b, prefs);
  EXPECT_FALSE(SDL_IsTextInputActive()) << "no input method over plain play";
  eng::Object* box = world.Create("box");
  box->rect.size = {300, 60};
  auto* field = box->AddComponent<eng::TextField>();
  world.FocusText(field);
  EXPECT_TRUE(SDL_IsTextInputActive());
  auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); };
  SDL_Event edit{};
  edit.type = SDL_TEXTEDITING;
  std::snprintf(edit.edit.text, sizeof edit.edit.text, "%s", "に");
  push(edit);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "日本");
  push(text);
  SDL_Event back{};
  back.type = SDL_KEYDOWN;
  back.key.keysym.sym = SDLK_BACKSPACE;
  back.key.repeat = 1;  // held: deletes on
  push(back);
  world.Frame();
  EXPECT_EQ(field->text, "日");
  world.FocusText(nullptr);
  EXPECT_FALSE(SDL_IsTextInputActive());

  // A screen that takes typed letters (the quiz) keeps the input method on, through a field's
  // focus and its end, and the kana it commits reach the World's typed list.
  const eng::Rect tiles{0, 800, 720, 300};
  world.AcceptTyping(&tiles);
  EXPECT_TRUE(SDL_IsTextInputActive());
  world.FocusText(field);
  world.FocusText(nullptr);
  EXPECT_TRUE(SDL_IsTextInputActive()) << "the field's end leaves the screen's typing on";
  SDL_Event kana{};
  kana.type = SDL_TEXTINPUT;
  std::snprintf(kana.text.text, sizeof kana.text.text, "%s", "ぞ");
  push(kana);
  world.Frame();
  bool seen = false;
  for (const eng::World::Typed& t : world.TypedThisFrame()) seen |= t.text == "ぞ";
  EXPECT_TRUE(seen) << "the committed kana is in the frame's typed list";
  world.AcceptTyping(nullptr);
  EXPECT_FALSE(SDL_IsTextInputActive());
}
