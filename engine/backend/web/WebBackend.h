#pragma once
// The browser backend: a Canvas 2D that letterboxes the reference canvas, text drawn with
// fillText on the CSS font faces of a font chain, pictures fetched by URL when first drawn,
// WebAudio sound, and pointer, touch and key events from the page. The page's loop
// (web_backend.js) calls one World frame per animation frame while something changes and sleeps
// otherwise; the browser build has no threads.
//
// What exists comes from the page's asset manifest (written by the web build): picture and font
// paths, and each sound's length, so IResources and LoadClip answer at once without a download.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/Backend.h"
#include "engine/Input.h"

namespace eng {

// What the page's asset manifest lists. The page keeps the manifest (a JS object) and answers each
// question itself, so nothing of it is copied or parsed before the first frame.
class WebAssets {
 public:
  virtual ~WebAssets() = default;
  virtual bool HasPicture(const std::string& path) = 0;
  virtual bool HasFont(const std::string& path) = 0;
  // The sound's length in seconds as the manifest gives it (unchecked); nullopt when it lists no
  // such sound.
  virtual std::optional<double> ClipLength(const std::string& path) = 0;
};

// The page's own manifest (vtPage.manifest, see web_backend.js). A manifest that lists nothing is
// logged.
std::unique_ptr<WebAssets> PageAssets();
// Where the browser's word segmenter (Intl.Segmenter) puts word boundaries in `paragraph`, as
// byte offsets: the page's line wrapping takes them between the characters of Thai and CJK text
// (sdl::WrapLines). Empty when the browser has no segmenter (lines then break by the built-in
// rule).
std::vector<size_t> PageWordBreaks(std::string_view paragraph);

// The game key for a DOM KeyboardEvent.key value, or Key::Count for keys the game does not poll.
Key KeyFromDom(std::string_view key);

// The page around the canvas (web/app.js gives it the manifest, the settings text and the credits).
namespace WebPage {
// Hooks the canvas, input, visibility and the test hook, and sends the log to the page a line at
// a time; call once before the first frame.
void Init();
// Starts the page's frame loop, which calls vt_frame (app/web/main.cpp) per animation frame.
void StartLoop();
// Tells the page that the home screen's Play is on screen and takes a press (the page's mark
// "vt-play-ready", which bench/web times); only the first call counts.
void PlayReady();
enum class Which { Settings = 1, Credits = 2 };
// The text of settings.json beside the page (empty when missing), or the credits text.
std::string Text(Which which);
}  // namespace WebPage

class WebAudio : public IAudio {
 public:
  explicit WebAudio(WebAssets& assets) : assets_(assets) {}
  std::shared_ptr<AudioClip> LoadClip(const std::string& path) override;
  int Play(const AudioClip& clip, float volume, bool loop) override;
  void SetVolume(int voice, float volume) override;
  void Stop(int voice) override;
  bool IsPlaying(int voice) override;

 private:
  WebAssets& assets_;
  std::map<std::string, std::shared_ptr<AudioClip>> clips_;
};

class WebBackend : public IBackend, public IResources, public IPlatform {
 public:
  explicit WebBackend(std::unique_ptr<WebAssets> assets);

  IResources& Resources() override { return *this; }
  IAudio& Audio() override { return audio_; }
  IPlatform& Platform() override { return *this; }
  bool PumpEvents(World& world) override;
  float FrameDelta() override;
  void Present(const DisplayList& list, bool animating) override;

  bool HasPicture(const std::string& path) override { return assets_->HasPicture(path); }
  bool HasFont(const std::string& path) override { return assets_->HasFont(path); }

  // window.open(url, "_blank", "noopener"); the World has checked the scheme. A page cannot tell
  // whether a tab opened (noopener returns no window), so this is true unless the page is gone.
  bool OpenURL(const std::string& url) override;
  // The share sheet (navigator.share) where the browser has one, else the clipboard. The press
  // that asked for it is still the page's user activation, which both need.
  ShareResult ShareText(const std::string& text) override;
  // A DOM input over the field, so the system keyboard and input method open by it.
  void StartTextInput(const Rect& area) override;
  void StopTextInput() override;
  // A page cannot close itself: the game stops drawing and the page says so.
  void Quit() override;
  // navigator.onLine, unless a provider decides (the deployment's reachability setting).
  Reachability GetReachability() override;
  void SetReachabilityProvider(std::function<Reachability()> provider) {
    reachability_ = std::move(provider);
  }

  // Set by the page's loop before each frame: the frame's time (ms) and whether it follows a sleep.
  void BeginFrame(double nowMs, bool afterSleep);
  // True when the last frame drew nothing new, so the loop may sleep until an event.
  bool Idle() const { return idle_; }
  bool QuitRequested() const { return quit_; }
  uint64_t PresentedFrames() const { return presented_; }

  static constexpr float MAX_FRAME_DELTA = 0.1f;

 private:
  // Text lines of a label, wrapped as the desktop wraps them; cached by everything that decides
  // the breaks.
  const std::string& WrappedLines(const DrawCmd& cmd);

  std::unique_ptr<WebAssets> assets_;
  WebAudio audio_;
  DisplayList last_;
  bool idle_ = false, quit_ = false;
  uint64_t presented_ = 0;
  double nowMs_ = 0, lastMs_ = -1;
  bool afterSleep_ = false;
  std::unordered_map<std::string, std::string> wrapped_;
  std::function<Reachability()> reachability_;
};

}  // namespace eng
