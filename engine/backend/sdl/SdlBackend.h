#pragma once
// The desktop backend: a resizable portrait window (SDL2) that letterboxes the reference canvas,
// draws display lists with SDL_Renderer (rounded rectangles, pictures, shaped text, clips), plays
// sound through SDL2_mixer, and turns mouse, touch and key presses into World input. A still
// screen is neither redrawn nor spun: the next frame waits for an event (at most IDLE_WAIT_MS).
#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Backend.h"
#include "engine/Input.h"
#include "engine/backend/sdl/PictureCache.h"

namespace eng {

namespace sdl {
class SdlAudio;
class TextRenderer;
class UrlLauncher;

// Where the canvas sits in a drawable of w x h pixels: uniform scale, centred (letterboxed).
struct CanvasFit {
  float scale = 1, x = 0, y = 0;
  static CanvasFit For(int pixelWidth, int pixelHeight);
  Vec2 ToCanvas(float px, float py) const { return {(px - x) / scale, (py - y) / scale}; }
};

// The default window: 85% of the usable display height at 9:16, narrowed to fit the display's
// width, and never smaller than 360 x 640.
std::pair<int, int> DefaultWindowSize(int usableWidth, int usableHeight);

// The game key for an SDL key, or Key::Count for keys the game does not poll.
Key KeyFromSdl(SDL_Keycode key);
}  // namespace sdl

struct SdlOptions {
  int width = 0, height = 0;  // window size in points; 0: fit the display
  bool hidden = false;        // tests and benchmarks that only read pixels
};

class SdlBackend : public IBackend, public IResources, public IPlatform {
 public:
  explicit SdlBackend(std::string assetDir, SdlOptions options = {});
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  // False when the window or the renderer could not be made (logged); nothing else works then.
  bool Ok() const { return renderer_ != nullptr; }

  IResources& Resources() override { return *this; }
  IAudio& Audio() override;
  IPlatform& Platform() override { return *this; }
  bool PumpEvents(World& world) override;
  float FrameDelta() override;
  void Present(const DisplayList& list, bool animating) override;

  bool HasPicture(const std::string& path) override;
  bool HasFont(const std::string& path) override;

  bool OpenURL(const std::string& url) override;
  // Puts the text on the desktop clipboard.
  ShareResult ShareText(const std::string& text) override;
  void Quit() override;
  Reachability GetReachability() override;
  // SDL text input with the system's input method, its candidate window placed by the field.
  void StartTextInput(const Rect& area) override;
  void StopTextInput() override;
  void AcceptTyping(const Rect* area) override;
  void SetReachabilityProvider(std::function<Reachability()> provider) {
    reachability_ = std::move(provider);
  }

  // Writes the current frame (the last display list, drawn again) as a PNG; false (logged) on
  // failure.
  bool SaveScreenshot(const std::string& path);

  SDL_Window* Window() const { return window_; }
  SDL_Renderer* Renderer() const { return renderer_; }
  sdl::CanvasFit Fit() const;
  // Canvas units one wheel notch scrolls.
  static constexpr float WHEEL_STEP = 60;
  uint64_t PresentedFrames() const { return presented_; }
  uint64_t TextRenders() const;
  // Frames that waited for events because nothing changed, and whether the latest wait was ended
  // by an event (rather than the IDLE_WAIT_MS timeout).
  uint64_t IdleWaits() const { return idleWaits_; }
  bool LastWaitWoken() const { return lastWaitWoken_; }

  static constexpr Uint32 IDLE_WAIT_MS = 100;
  static constexpr float MAX_FRAME_DELTA = 0.1f;

 private:
  void Draw(const DisplayList& list);
  void FillRect(const DrawCmd& cmd, const sdl::CanvasFit& fit);
  void DrawImage(const DrawCmd& cmd, const sdl::CanvasFit& fit);
  void DrawText(const DrawCmd& cmd, const sdl::CanvasFit& fit);
  void SetClip(const SDL_Rect& r);
  // A press at output pixels by one pointer (World::PointerId); none on a letterbox bar.
  void Press(World& world, float px, float py, int64_t pointer);
  // Window coordinates of a mouse event, and normalised finger coordinates, in output pixels.
  Vec2 MouseToPixels(int x, int y) const;
  Vec2 FingerToPixels(float x, float y) const;

  std::string assetDir_;
  SDL_Window* window_ = nullptr;
  // Text input's owners: a focused field, and a screen that takes typed letters (AcceptTyping).
  bool fieldTyping_ = false;
  std::optional<Rect> screenTyping_;
  void PlaceTextInput(const Rect& area);
  SDL_Renderer* renderer_ = nullptr;
  bool videoInit_ = false, ttfInit_ = false;
  std::unique_ptr<sdl::SdlAudio> audio_;
  std::unique_ptr<sdl::TextRenderer> text_;
  std::unique_ptr<sdl::PictureCache> pictures_;
  std::unique_ptr<sdl::UrlLauncher> urls_;
  std::function<Reachability()> reachability_;

  DisplayList last_;
  bool dirty_ = true;     // the window needs a redraw whatever the list says
  int redrawFrames_ = 0;  // frames still drawn in full after a window change
  bool idle_ = false;     // the last frame drew nothing new: wait for events before the next
  bool quit_ = false;
  std::vector<SDL_Rect> clips_;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  std::vector<sdl::PictureCache::Want> prefetch_;
  uint64_t presented_ = 0, idleWaits_ = 0;
  bool lastWaitWoken_ = false;
  uint64_t lastTick_ = 0, lastPresent_ = 0, frameStart_ = 0;

  // Measurement hooks for bench/startup, switched on by environment variables.
  bool stampFirstPresent_ = false, forceRedraw_ = false, frameStats_ = false;
  std::vector<float> frameCosts_;  // milliseconds, update + draw, present excluded
};

}  // namespace eng
