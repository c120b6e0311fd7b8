/*
 * Runs the game's window, input, drawing and platform services on SDL2. FrameDelta measures the
 * time step and sleeps if the last Present had nothing new to show; PumpEvents turns SDL events
 * into World calls in canvas units; Present compares the display list with the previous one and
 * draws only when needed. Drawing and pointer input share one CanvasFit, which maps the fixed
 * canvas to output pixels. If the start fails part way, window_ or renderer_ stays null and the
 * methods that need them do nothing, while sound and links keep their objects.
 */
#include "engine/backend/sdl/SdlBackend.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <tuple>

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/backend/sdl/PictureCache.h"
#include "engine/backend/sdl/SdlAudio.h"
#include "engine/backend/sdl/TextRenderer.h"
#include "engine/backend/sdl/UrlLauncher.h"

namespace eng {

namespace sdl {

// Scales by the tighter side and centres the rest: an output as tall as the canvas but twice as
// wide gets scale 1 and a bar of half a canvas width on each side. An empty size returns the
// default fit.
CanvasFit CanvasFit::For(int w, int h) {
  CanvasFit f;
  if (w <= 0 || h <= 0) return f;
  f.scale = std::min(static_cast<float>(w) / CANVAS_WIDTH, static_cast<float>(h) / CANVAS_HEIGHT);
  f.x = (static_cast<float>(w) - CANVAS_WIDTH * f.scale) / 2;
  f.y = (static_cast<float>(h) - CANVAS_HEIGHT * f.scale) / 2;
  return f;
}

// Aims at 85% of the usable height in 9:16. For 1280x800 that is 680 high and 680 * 9 / 16 = 382
// wide; a narrow display limits the width to 95% and derives the height from it.
std::pair<int, int> DefaultWindowSize(int usableWidth, int usableHeight) {
  constexpr int MIN_W = 360, MIN_H = 640;
  int h = static_cast<int>(usableHeight * 0.85);
  int w = h * 9 / 16;
  if (w > usableWidth * 95 / 100) {
    w = usableWidth * 95 / 100;
    h = w * 16 / 9;
  }
  // One side below its minimum replaces both, which keeps the shape: 1280x700 would give 595 high
  // and so becomes 360x640.
  if (w < MIN_W || h < MIN_H) return {MIN_W, MIN_H};
  return {w, h};
}

// Key::Count stands for a key the game does not use, and PumpEvents drops it. The letter shortcut
// works because SDL's letter codes are consecutive, as in ASCII.
Key KeyFromSdl(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return LetterKey(static_cast<char>('A' + (key - SDLK_a)));
  switch (key) {
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Return;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      return Key::Minus;
    case SDLK_QUOTE:
      return Key::Apostrophe;
    default:
      return Key::Count;
  }
}

}  // namespace sdl

namespace {

// Rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128.
Uint8 Channel(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
SDL_Color ToSdl(const Color& c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

// Unset, empty and "0" mean off; any other value, even "false", means on.
bool EnvOn(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && std::string(v) != "0";
}

// The pixels a picture command covers (the picture fits inside them).
sdl::PictureCache::Want PictureWant(const DrawCmd& cmd, const sdl::CanvasFit& fit) {
  // Rounded up so that the cached texture is not chosen a fraction too small. The result points
  // into the command's own string, so the command must outlive it.
  return {&cmd.resource, static_cast<int>(std::ceil(cmd.rect.w * fit.scale)),
          static_cast<int>(std::ceil(cmd.rect.h * fit.scale))};
}

double Seconds(uint64_t ticks) {
  return static_cast<double>(ticks) / static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace

// Each early return still leaves urls_ and audio_ set, because OpenURL and Audio use them without
// a null check.
SdlBackend::SdlBackend(std::string assetDir, SdlOptions options) : assetDir_(std::move(assetDir)) {
  stampFirstPresent_ = EnvOn("VT_STARTUP_STAMP");
  forceRedraw_ = EnvOn("VT_FORCE_REDRAW");
  frameStats_ = EnvOn("VT_FRAME_STATS");
  urls_ = std::make_unique<sdl::UrlLauncher>();

  // Keeps SDL from making finger events out of mouse events, which PumpEvents would count as a
  // second press.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Asks the X11 window manager to leave its compositor on; the hint must be set before the window
  // is created.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Log::Error(std::string("[sdl] cannot start the video subsystem: ") + SDL_GetError());
    audio_ = std::make_unique<sdl::SdlAudio>(assetDir_);
    return;
  }
  videoInit_ = true;
  int w = options.width, h = options.height;
  if (w <= 0 || h <= 0) {
    SDL_Rect usable{0, 0, 1280, 800};
    // The area without panels and docks is tried first, then the whole display.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    std::tie(w, h) = sdl::DefaultWindowSize(usable.w, usable.h);
  }
  // With high DPI allowed the output can have more pixels than the window has units, so mouse
  // positions and the text input area are converted between the two.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                 (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  window_ = SDL_CreateWindow("Velmora Tazuline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                             h, flags);
  if (!window_) {
    Log::Error(std::string("[sdl] cannot open the window: ") + SDL_GetError());
    audio_ = std::make_unique<sdl::SdlAudio>(assetDir_);
    return;
  }
  SDL_SetWindowMinimumSize(window_, 180, 320);
  // SDL starts text input with the window; the game turns it on only while a field is focused,
  // so no input method pops up over plain play.
  SDL_StopTextInput();
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) {
    Log::Info(std::string("[sdl] no accelerated renderer (") + SDL_GetError() +
              "); trying any renderer");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
  }
  // The last attempt does not ask for vsync; Present paces the frames by itself.
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    Log::Error(std::string("[sdl] cannot create a renderer: ") + SDL_GetError());
    audio_ = std::make_unique<sdl::SdlAudio>(assetDir_);
    return;
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0)
    Log::Info(std::string("[sdl] renderer ") + info.name +
              ((info.flags & SDL_RENDERER_PRESENTVSYNC) ? " with vsync" : ""));
  // FillRect needs blending for translucent colours.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

  // A failure here is not fatal: the window runs on, and ttfInit_ only decides whether TTF_Quit is
  // called.
  if (TTF_Init() != 0)
    Log::Error(std::string("[text] cannot start SDL_ttf: ") + TTF_GetError());
  else
    ttfInit_ = true;
  text_ = std::make_unique<sdl::TextRenderer>(renderer_, assetDir_);
  pictures_ = std::make_unique<sdl::PictureCache>(renderer_, assetDir_);
  audio_ = std::make_unique<sdl::SdlAudio>(assetDir_);
  lastTick_ = SDL_GetPerformanceCounter();
}

SdlBackend::~SdlBackend() {
  if (frameStats_ && !frameCosts_.empty()) {
    std::vector<float> sorted = frameCosts_;
    std::sort(sorted.begin(), sorted.end());
    // Picks the sample at rank q: of 5 frames, 0.5 gives index 2, the middle one, and 0.99 gives
    // index 4, the last.
    auto at = [&](double q) {
      return sorted[std::min(sorted.size() - 1,
                             static_cast<size_t>(q * static_cast<double>(sorted.size())))];
    };
    std::fprintf(stderr, "vt-frame-cost frames=%zu p50=%.4f p99=%.4f max=%.4f ms\n", sorted.size(),
                 at(0.5), at(0.99), sorted.back());
  }
  // Order matters: the text and picture caches free their textures while the renderer lives, and
  // the audio object makes its SDL calls before SDL_Quit.
  text_.reset();
  pictures_.reset();
  audio_.reset();
  urls_.reset();
  if (ttfInit_) TTF_Quit();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoInit_) SDL_Quit();
}

IAudio& SdlBackend::Audio() { return *audio_; }

uint64_t SdlBackend::TextRenders() const { return text_ ? text_->Renders() : 0; }

sdl::CanvasFit SdlBackend::Fit() const {
  // Without a renderer the size stays zero and the default fit results.
  int w = 0, h = 0;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
  return sdl::CanvasFit::For(w, h);
}

// --- Frames --------------------------------------------------------------------------------------

float SdlBackend::FrameDelta() {
  bool waited = false;
  // idle_ was set by a Present that skipped drawing, so the thread can sleep until an event
  // arrives or IDLE_WAIT_MS is over.
  if (idle_ && !forceRedraw_) {
    ++idleWaits_;
    waited = true;
    // A null event leaves the event queued for PumpEvents.
    lastWaitWoken_ = SDL_WaitEventTimeout(nullptr, static_cast<int>(IDLE_WAIT_MS)) == 1;
  }
  uint64_t now = SDL_GetPerformanceCounter();
  float delta = lastTick_ ? static_cast<float>(Seconds(now - lastTick_)) : 1.0f / 60.0f;
  // Nothing moved during an idle wait, so the frame after it is an ordinary step: an animation
  // that a click starts now begins at its start instead of skipping the time spent waiting.
  if (waited) delta = std::min(delta, 1.0f / 60.0f);
  lastTick_ = now;
  // Taken after the wait, so frame costs do not include time spent idle.
  frameStart_ = now;
  // A long stall counts as MAX_FRAME_DELTA at most, so animations do not leap ahead after it.
  return std::clamp(delta, 0.0f, MAX_FRAME_DELTA);
}

// Aims at the middle of the window unit: in a 400 wide window with 800 output pixels, x = 10
// becomes 10.5 * 2 = 21, halfway through pixels 20 and 21.
Vec2 SdlBackend::MouseToPixels(int x, int y) const {
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &pw, &ph);
  const float sx = ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1;
  const float sy = wh > 0 ? static_cast<float>(ph) / static_cast<float>(wh) : 1;
  return {(static_cast<float>(x) + 0.5f) * sx, (static_cast<float>(y) + 0.5f) * sy};
}

// SDL gives finger positions as fractions of the window, so the output size alone scales them.
Vec2 SdlBackend::FingerToPixels(float x, float y) const {
  int pw = 0, ph = 0;
  SDL_GetRendererOutputSize(renderer_, &pw, &ph);
  return {x * static_cast<float>(pw), y * static_cast<float>(ph)};
}

void SdlBackend::PlaceTextInput(const Rect& area) {
  if (!renderer_) return;
  // The input method's candidate window goes just under the area, in window coordinates.
  const sdl::CanvasFit fit = Fit();
  int ww = 0, wh = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetRendererOutputSize(renderer_, &pw, &ph);
  // The reverse of the factors in MouseToPixels: 800 output pixels in a 400 wide window give 0.5.
  const float sx = pw > 0 ? static_cast<float>(ww) / static_cast<float>(pw) : 1;
  const float sy = ph > 0 ? static_cast<float>(wh) / static_cast<float>(ph) : 1;
  SDL_Rect r{static_cast<int>((fit.x + area.x * fit.scale) * sx),
             static_cast<int>((fit.y + area.y * fit.scale) * sy),
             static_cast<int>(area.w * fit.scale * sx), static_cast<int>(area.h * fit.scale * sy)};
  SDL_SetTextInputRect(&r);
}

// A focused field and a screen that reads typed letters share SDL's single text input. The field
// decides its place while fieldTyping_ is set, and screenTyping_ remembers the screen's area for
// when the field ends.
void SdlBackend::StartTextInput(const Rect& area) {
  if (!window_) return;
  fieldTyping_ = true;
  PlaceTextInput(area);
  SDL_StartTextInput();
}

void SdlBackend::StopTextInput() {
  if (!window_) return;
  fieldTyping_ = false;
  // A screen that takes typed letters keeps the input method on, back beside its own area.
  if (screenTyping_) {
    PlaceTextInput(*screenTyping_);
    return;
  }
  SDL_StopTextInput();
}

// A null area means that the screen no longer takes typed letters.
void SdlBackend::AcceptTyping(const Rect* area) {
  if (!window_) return;
  if (area)
    screenTyping_ = *area;
  else
    screenTyping_.reset();
  if (fieldTyping_) return;  // the field's input goes on; its end looks at screenTyping_
  if (area) {
    PlaceTextInput(*area);
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

void SdlBackend::Press(World& world, float px, float py, int64_t pointer) {
  sdl::CanvasFit fit = Fit();
  Vec2 p = fit.ToCanvas(px, py);
  // Only presses are filtered. Moves and releases go to the World from anywhere, so a drag that
  // leaves the canvas can still end.
  if (p.x < 0 || p.y < 0 || p.x >= CANVAS_WIDTH || p.y >= CANVAS_HEIGHT)
    return;  // on a letterbox bar
  world.PointerDown(p, pointer);
}

namespace {
// Each finger is a pointer of its own for the World, kept apart from the mouse.
World::PointerId FingerPointer(SDL_FingerID finger) {
  // A finger whose id happens to equal the mouse's would share its press, so it gets the lowest id
  // instead.
  return finger == World::MOUSE_POINTER ? std::numeric_limits<World::PointerId>::min() : finger;
}
}  // namespace

bool SdlBackend::PumpEvents(World& world) {
  for (const std::string& url : urls_->Reap()) world.LinkFailed(url);
  SDL_Event ev;
  // Drains the whole queue, so input that arrived along with a quit event is still delivered.
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT:
        quit_ = true;
        break;
      case SDL_WINDOWEVENT:
        switch (ev.window.event) {
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_MAXIMIZED:
            // Some drivers apply a new size a frame late: draw the next few frames in full.
            dirty_ = true;
            redrawFrames_ = 3;
            break;
          default:
            break;
        }
        break;
      case SDL_RENDER_DEVICE_RESET:
        // The textures are lost with the device, so both caches are emptied and fill again while
        // drawing. dirty_ forces that redraw even if the display list is unchanged.
        if (text_) text_->Clear();
        if (pictures_) pictures_->Clear();
        dirty_ = true;
        break;
      case SDL_RENDER_TARGETS_RESET:
        dirty_ = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
        // Touch presses arrive as finger events; SDL's mouse copies of them are ignored.
        if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT &&
            renderer_) {
          const Vec2 px = MouseToPixels(ev.button.x, ev.button.y);
          Press(world, px.x, px.y, World::MOUSE_POINTER);
        }
        break;
      case SDL_MOUSEMOTION:
        // Only a held left button drags; plain hovering is not input the game reads.
        if (ev.motion.which != SDL_TOUCH_MOUSEID && (ev.motion.state & SDL_BUTTON_LMASK) &&
            renderer_) {
          const Vec2 px = MouseToPixels(ev.motion.x, ev.motion.y);
          world.PointerMove(Fit().ToCanvas(px.x, px.y), World::MOUSE_POINTER);
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT &&
            renderer_) {
          const Vec2 px = MouseToPixels(ev.button.x, ev.button.y);
          world.PointerUp(Fit().ToCanvas(px.x, px.y), World::MOUSE_POINTER);
        }
        break;
      case SDL_MOUSEWHEEL:
        if (ev.wheel.which != SDL_TOUCH_MOUSEID && renderer_) {
          const Vec2 px = MouseToPixels(ev.wheel.mouseX, ev.wheel.mouseY);
          // One notch moves the content WHEEL_STEP canvas units; wheel up (positive y) goes back.
          const float flip = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
          // The precise values keep the fractions of a notch that touchpads and smooth wheels
          // send.
          world.Wheel(Fit().ToCanvas(px.x, px.y), {ev.wheel.preciseX * WHEEL_STEP * flip,
                                                   -ev.wheel.preciseY * WHEEL_STEP * flip});
        }
        break;
      // Every finger's press is a press; its moves and its release are its own.
      case SDL_FINGERDOWN:
        if (renderer_) {
          const Vec2 px = FingerToPixels(ev.tfinger.x, ev.tfinger.y);
          Press(world, px.x, px.y, FingerPointer(ev.tfinger.fingerId));
        }
        break;
      case SDL_FINGERMOTION:
        if (renderer_) {
          const Vec2 px = FingerToPixels(ev.tfinger.x, ev.tfinger.y);
          world.PointerMove(Fit().ToCanvas(px.x, px.y), FingerPointer(ev.tfinger.fingerId));
        }
        break;
      case SDL_FINGERUP:
        if (renderer_) {
          const Vec2 px = FingerToPixels(ev.tfinger.x, ev.tfinger.y);
          world.PointerUp(Fit().ToCanvas(px.x, px.y), FingerPointer(ev.tfinger.fingerId));
        }
        break;
      case SDL_KEYDOWN: {
        // A held key is one press, except Backspace, which deletes on while held.
        Key k = sdl::KeyFromSdl(ev.key.keysym.sym);
        if (k != Key::Count && (!ev.key.repeat || k == Key::Backspace)) world.KeyDown(k);
        break;
      }
      case SDL_TEXTINPUT:
        world.TextInput(ev.text.text);
        break;
      case SDL_TEXTEDITING:
        world.TextEditing(ev.edit.text);
        break;
      default:
        break;
    }
  }
  return !quit_;
}

void SdlBackend::Present(const DisplayList& list, bool animating) {
  if (!renderer_) return;
  const bool same = list == last_;
  // The old frame stays on screen only if all five conditions hold; idle_ then lets the next
  // FrameDelta sleep.
  if (same && !animating && !dirty_ && !forceRedraw_ && redrawFrames_ == 0) {
    idle_ = true;
    return;
  }
  if (redrawFrames_ > 0) --redrawFrames_;
  idle_ = false;
  // A copy is kept for the next comparison and for SaveScreenshot, which draws it again.
  if (!same) last_ = list;
  Draw(last_);
  uint64_t drawn = SDL_GetPerformanceCounter();
  // The cost runs from the end of FrameDelta's wait to the last draw call, without the pacing
  // delay and the present. The cap limits the samples to about 4 MB.
  if (frameStats_ && frameCosts_.size() < 1000000)
    frameCosts_.push_back(static_cast<float>(Seconds(drawn - frameStart_) * 1000.0));
  // Without vsync (virtual displays, some drivers) frames are paced to at most 120 a second.
  constexpr double MIN_INTERVAL = 1.0 / 120.0;
  if (lastPresent_) {
    double since = Seconds(drawn - lastPresent_);
    // With 3 ms gone since the last present, 8.33 - 3 = 5.33 is cut to a delay of 5 ms.
    if (since < MIN_INTERVAL) SDL_Delay(static_cast<Uint32>((MIN_INTERVAL - since) * 1000.0));
  }
  SDL_RenderPresent(renderer_);
  lastPresent_ = SDL_GetPerformanceCounter();
  dirty_ = false;
  if (presented_++ == 0 && stampFirstPresent_) {
    // The monotonic clock is shared by the processes of the machine, so a launcher can subtract
    // its own start time from the stamp.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::fprintf(
        stderr, "vt-first-present %lld\n",
        static_cast<long long>(ts.tv_sec) * 1000000000LL + static_cast<long long>(ts.tv_nsec));
  }
}

// --- Drawing -------------------------------------------------------------------------------------

void SdlBackend::SetClip(const SDL_Rect& r) { SDL_RenderSetClipRect(renderer_, &r); }

void SdlBackend::Draw(const DisplayList& list) {
  SDL_RenderSetClipRect(renderer_, nullptr);
  // The backdrop fills the letterbox bars too; without one they are black.
  SDL_Color back{0, 0, 0, 255};
  // A backdrop counts only as the first command; the loop below skips any other. Its alpha is
  // ignored, so the clear is opaque.
  if (!list.empty() && list.front().kind == DrawCmd::Kind::Backdrop) {
    back = ToSdl(list.front().color);
    back.a = 255;
  }
  SDL_SetRenderDrawColor(renderer_, back.r, back.g, back.b, 255);
  SDL_RenderClear(renderer_);
  const sdl::CanvasFit fit = Fit();
  // Nothing but the backdrop is drawn on the letterbox bars.
  SDL_Rect canvas{static_cast<int>(std::lround(fit.x)), static_cast<int>(std::lround(fit.y)),
                  static_cast<int>(std::lround(CANVAS_WIDTH * fit.scale)),
                  static_cast<int>(std::lround(CANVAS_HEIGHT * fit.scale))};
  // The canvas is the bottom of the clip stack and is never popped, so clips_.back() is valid
  // throughout.
  clips_.assign(1, canvas);
  SetClip(canvas);
  prefetch_.clear();
  // Collects all pictures before the first is drawn, so that Prefetch can decode the new ones in
  // parallel and DrawImage finds them cached.
  for (const DrawCmd& cmd : list)
    if (cmd.kind == DrawCmd::Kind::Image) prefetch_.push_back(PictureWant(cmd, fit));
  pictures_->Prefetch(prefetch_);
  for (const DrawCmd& cmd : list) {
    switch (cmd.kind) {
      case DrawCmd::Kind::PushClip: {
        float x0 = fit.x + cmd.rect.x * fit.scale, y0 = fit.y + cmd.rect.y * fit.scale;
        float x1 = x0 + cmd.rect.w * fit.scale, y1 = y0 + cmd.rect.h * fit.scale;
        SDL_Rect r{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)), 0, 0};
        // The edges are rounded, not the size, so touching areas share an edge: x0 = 10.4 and x1 =
        // 20.8 give columns 10 to 20, and a neighbour starting at 20.8 begins at 21. Rounding the
        // width of 10.4 to 10 would leave a gap.
        r.w = std::max(0, static_cast<int>(std::lround(x1)) - r.x);
        r.h = std::max(0, static_cast<int>(std::lround(y1)) - r.y);
        SDL_Rect both{0, 0, 0, 0};
        // Clips that do not overlap give an empty one. It is pushed all the same, so that the
        // matching PopClip removes it and not its parent.
        if (!SDL_IntersectRect(&r, &clips_.back(), &both))
          both = {clips_.back().x, clips_.back().y, 0, 0};
        clips_.push_back(both);
        SetClip(both);
        break;
      }
      case DrawCmd::Kind::Backdrop:
        break;  // the clear colour above
      case DrawCmd::Kind::PopClip:
        if (clips_.size() > 1)
          clips_.pop_back();
        else
          Log::Error("[sdl] display list pops a clip it never pushed");
        SetClip(clips_.back());
        break;
      default:
        if (clips_.back().w <= 0 || clips_.back().h <= 0) break;  // fully clipped away
        if (cmd.kind == DrawCmd::Kind::Rect)
          FillRect(cmd, fit);
        else if (cmd.kind == DrawCmd::Kind::Image)
          DrawImage(cmd, fit);
        else
          DrawText(cmd, fit);
        break;
    }
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
}

void SdlBackend::FillRect(const DrawCmd& cmd, const sdl::CanvasFit& fit) {
  const SDL_Color c = ToSdl(cmd.color);
  if (c.a == 0) return;
  const float x0 = fit.x + cmd.rect.x * fit.scale, y0 = fit.y + cmd.rect.y * fit.scale;
  const float w = cmd.rect.w * fit.scale, h = cmd.rect.h * fit.scale;
  if (w <= 0 || h <= 0) return;
  // The radius is at most half the shorter side: a 100x40 box asking for 30 gets 20 and becomes a
  // pill.
  const float r = std::min({cmd.radius * fit.scale, w / 2, h / 2});
  if (r < 0.5f) {
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_FRect rect{x0, y0, w, h};
    SDL_RenderFillRectF(renderer_, &rect);
    return;
  }
  // A convex outline half a pixel inside the edge (full colour) and one half a pixel outside
  // (transparent): a centre fan fills it and the band between the two anti-aliases the edge.
  const int seg = std::clamp(static_cast<int>(std::ceil(r / 2.5f)), 3, 24);
  // Corner centres in the order the angle sweeps them. As y grows downwards, the quarter from 0 to
  // 90 degrees is the bottom right, followed by bottom left, top left and top right.
  const float cx[4] = {x0 + w - r, x0 + r, x0 + r, x0 + w - r};
  const float cy[4] = {y0 + h - r, y0 + h - r, y0 + r, y0 + r};
  vertices_.clear();
  indices_.clear();
  // The same colour with zero alpha, so the edge fades without turning darker.
  const SDL_Color clear{c.r, c.g, c.b, 0};
  // Vertex 0 is the centre of the fan; the index arithmetic below relies on it being first.
  vertices_.push_back({{x0 + w / 2, y0 + h / 2}, c, {0, 0}});
  constexpr float PI = 3.14159265358979f;
  for (int corner = 0; corner < 4; ++corner)
    for (int i = 0; i <= seg; ++i) {
      float a =
          (static_cast<float>(corner) + static_cast<float>(i) / static_cast<float>(seg)) * (PI / 2);
      float dx = std::cos(a), dy = std::sin(a);
      float inner = std::max(0.0f, r - 0.5f), outer = r + 0.5f;
      // Inner and outer points alternate, which puts outline point i at 1 + 2 * i and its outer
      // partner right after it.
      vertices_.push_back({{cx[corner] + dx * inner, cy[corner] + dy * inner}, c, {0, 0}});
      vertices_.push_back({{cx[corner] + dx * outer, cy[corner] + dy * outer}, clear, {0, 0}});
    }
  // With 8 segments the outline has 4 * 9 = 36 points, which makes 73 vertices and 36 * 9 = 324
  // indices.
  const int n = 4 * (seg + 1);
  for (int i = 0; i < n; ++i) {
    // The last point joins the first again, which closes the outline.
    int j = (i + 1) % n;
    int in0 = 1 + 2 * i, out0 = in0 + 1, in1 = 1 + 2 * j, out1 = in1 + 1;
    // One triangle from the centre to the inner edge, then two that fill the band between the
    // inner and outer edge.
    indices_.insert(indices_.end(), {0, in0, in1, in0, out0, out1, in0, out1, in1});
  }
  SDL_RenderGeometry(renderer_, nullptr, vertices_.data(), static_cast<int>(vertices_.size()),
                     indices_.data(), static_cast<int>(indices_.size()));
}

void SdlBackend::DrawImage(const DrawCmd& cmd, const sdl::CanvasFit& fit) {
  sdl::PictureCache::Picture p = pictures_->Get(PictureWant(cmd, fit));
  // A picture that cannot be loaded leaves its place empty; the cache has already logged it.
  if (!p.texture || p.w <= 0 || p.h <= 0) return;
  SDL_FRect dst{fit.x + cmd.rect.x * fit.scale, fit.y + cmd.rect.y * fit.scale,
                cmd.rect.w * fit.scale, cmd.rect.h * fit.scale};
  if (dst.w <= 0 || dst.h <= 0) return;
  if (cmd.preserveAspect) {
    // Uses the file's size, not that of the possibly halved texture. A 200x100 picture in a
    // 300x300 area gets s = 1.5, so it is drawn 300x150 and 75 pixels down.
    float s = std::min(dst.w / static_cast<float>(p.w), dst.h / static_cast<float>(p.h));
    float w = static_cast<float>(p.w) * s, h = static_cast<float>(p.h) * s;
    dst = {dst.x + (dst.w - w) / 2, dst.y + (dst.h - h) / 2, w, h};
  }
  SDL_Color c = ToSdl(cmd.color);
  // Set for every draw, because the cached texture is shared and still carries the tint of its
  // last use.
  SDL_SetTextureColorMod(p.texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(p.texture, c.a);
  SDL_RenderCopyF(renderer_, p.texture, nullptr, &dst);
}

void SdlBackend::DrawText(const DrawCmd& cmd, const sdl::CanvasFit& fit) {
  sdl::TextRenderer::Request req;
  req.text = cmd.text;
  req.font = cmd.resource;
  // Text is rendered at its final pixel size and copied unscaled, so a new window size asks for a
  // new rendering.
  req.pixelSize = static_cast<int>(std::lround(cmd.fontSize * fit.scale));
  // 0 means no wrapping, so a very narrow area is raised to 1 to keep it from being read that way.
  req.wrapWidth = cmd.wrap ? std::max(1, static_cast<int>(std::floor(cmd.rect.w * fit.scale))) : 0;
  req.lineSpacing = cmd.lineSpacing;
  req.linePitch = cmd.linePitch * fit.scale;
  req.align = cmd.hAlign;
  req.bold = cmd.bold;
  sdl::TextRenderer::Rendered t = text_->Get(req);
  if (!t.texture) return;
  const float rx = fit.x + cmd.rect.x * fit.scale, ry = fit.y + cmd.rect.y * fit.scale;
  const float rw = cmd.rect.w * fit.scale, rh = cmd.rect.h * fit.scale;
  float x = rx, y = ry;
  // Text wider than its area gets a negative offset and sticks out evenly: 120 pixels centred in
  // 100 start 10 to the left.
  if (cmd.hAlign == HAlign::Center)
    x = rx + (rw - static_cast<float>(t.w)) / 2;
  else if (cmd.hAlign == HAlign::Right)
    x = rx + rw - static_cast<float>(t.w);
  if (cmd.vAlign == VAlign::Middle)
    y = ry + (rh - static_cast<float>(t.h)) / 2;
  else if (cmd.vAlign == VAlign::Bottom)
    y = ry + rh - static_cast<float>(t.h);
  // Whole pixels keep glyphs sharp.
  SDL_Rect dst{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), t.w, t.h};
  SDL_Color c = ToSdl(cmd.color);
  SDL_SetTextureColorMod(t.texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(t.texture, c.a);
  SDL_RenderCopy(renderer_, t.texture, nullptr, &dst);
}

bool SdlBackend::SaveScreenshot(const std::string& path) {
  if (!renderer_) {
    Log::Error("[sdl] no screenshot to save at " + path + ": there is no window");
    return false;
  }
  // SDL does not keep the back buffer's content after a present, so the last list is drawn again
  // before its pixels are read.
  Draw(last_);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) {
    Log::Error(std::string("[sdl] cannot make a screenshot surface: ") + SDL_GetError());
    return false;
  }
  bool ok =
      SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
  if (!ok) Log::Error(std::string("[sdl] cannot read the frame's pixels: ") + SDL_GetError());
  // Falls through on failure instead of returning, so the surface is freed on either path.
  if (ok && IMG_SavePNG(s, path.c_str()) != 0) {
    Log::Error("[sdl] cannot write the screenshot " + path + ": " + IMG_GetError());
    ok = false;
  }
  SDL_FreeSurface(s);
  if (ok) Log::Info("[sdl] screenshot saved to " + path);
  return ok;
}

// --- Resources and platform ----------------------------------------------------------------------

bool SdlBackend::HasPicture(const std::string& path) {
  if (pictures_) return pictures_->Exists(path);
  // Without a renderer there is no cache, so the same file check is made here.
  std::error_code ec;
  return !path.empty() && !assetDir_.empty() &&
         std::filesystem::is_regular_file(assetDir_ + "/" + path + ".png", ec);
}

bool SdlBackend::HasFont(const std::string& path) {
  if (path.empty() || assetDir_.empty()) return false;
  std::error_code ec;
  // A font path names a directory, which counts as a font when it holds chain.txt.
  return std::filesystem::is_regular_file(assetDir_ + "/" + path + "/chain.txt", ec);
}

bool SdlBackend::OpenURL(const std::string& url) { return urls_->Open(url); }

ShareResult SdlBackend::ShareText(const std::string& text) {
  // Sharing here means copying to the clipboard, which needs the video subsystem.
  if (!videoInit_ || SDL_SetClipboardText(text.c_str()) != 0) {
    Log::Error(std::string("[platform] cannot put the text on the clipboard: ") + SDL_GetError());
    return ShareResult::Failed;
  }
  return ShareResult::Copied;
}

void SdlBackend::Quit() {
  SDL_Event ev{};
  ev.type = SDL_QUIT;
  // The event also wakes a FrameDelta that is waiting, and PumpEvents then sets quit_. If it
  // cannot be queued, the flag is set directly.
  if (!videoInit_ || SDL_PushEvent(&ev) < 0) quit_ = true;
}

Reachability SdlBackend::GetReachability() {
  // Without a callback the network is not queried; a local connection is assumed.
  return reachability_ ? reachability_() : Reachability::ViaLocalNetwork;
}

}  // namespace eng
