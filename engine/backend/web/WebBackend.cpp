#include "engine/backend/web/WebBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/Log.h"
#include "engine/World.h"
#include "engine/backend/sdl/TextRuns.h"

// The page's side of the backend: engine/backend/web/web_backend.js (linked as --js-library).
extern "C" {
int vt_js_begin_frame();
void vt_js_end_frame();
void vt_js_rect(float x, float y, float w, float h, float radius, float r, float g, float b,
                float a);
void vt_js_image(const char* path, float x, float y, float w, float h, int preserveAspect, float r,
                 float g, float b, float a);
void vt_js_text(const char* lines, const char* font, float size, float lineSpacing, float linePitch,
                int bold, int hAlign, int vAlign, float x, float y, float w, float h, float r,
                float g, float b, float a);
void vt_js_backdrop(float r, float g, float b, float a);
void vt_js_push_clip(float x, float y, float w, float h);
void vt_js_pop_clip();
double vt_js_measure(const char* text, const char* font, float size, int bold);
int vt_js_word_breaks(const char* text, int* out, int cap);
int vt_js_poll_event(double* out, char* text, int textCap);
void vt_js_init();
int vt_js_has_asset(int kind, const char* path);
double vt_js_clip_length(const char* path);
int vt_js_asset_count();
void vt_js_log(int error, const char* line);
void vt_js_start_loop();
void vt_js_play_ready();
char* vt_js_page_text(int which);
int vt_js_open_url(const char* url);
int vt_js_share(const char* text);
void vt_js_text_start(float x, float y, float w, float h);
void vt_js_text_stop();
void vt_js_quit();
int vt_js_online();
void vt_js_audio_want(const char* path);
int vt_js_audio_play(const char* path, float volume, int loop, float length);
void vt_js_audio_volume(int voice, float volume);
void vt_js_audio_stop(int voice);
int vt_js_audio_playing(int voice);
}

namespace eng {

// --- Manifest and keys ---------------------------------------------------------------------------

namespace {

class PageAssetTable final : public WebAssets {
 public:
  bool HasPicture(const std::string& path) override {
    return vt_js_has_asset(0, path.c_str()) != 0;
  }
  bool HasFont(const std::string& path) override { return vt_js_has_asset(1, path.c_str()) != 0; }
  std::optional<double> ClipLength(const std::string& path) override {
    if (vt_js_has_asset(2, path.c_str()) == 0) return std::nullopt;
    return vt_js_clip_length(path.c_str());
  }
};

}  // namespace

std::unique_ptr<WebAssets> PageAssets() {
  if (vt_js_asset_count() == 0) Log::Error("[web] the page lists no pictures, fonts or sounds");
  return std::make_unique<PageAssetTable>();
}

// A key's DOM name that is the one character it types, outside ASCII ("ち"), not a name such as
// "Shift" or "Process".
static bool IsOneCharacter(std::string_view key) {
  if (key.empty() || static_cast<unsigned char>(key[0]) < 0x80) return false;
  const unsigned char lead = static_cast<unsigned char>(key[0]);
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  return length == key.size();
}

Key KeyFromDom(std::string_view key) {
  if (key.size() == 1) {
    char c = key[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return LetterKey(c);
    if (c == ' ') return Key::Space;
    if (c == '-') return Key::Minus;
    if (c == '\'') return Key::Apostrophe;
    return Key::Count;
  }
  if (key == "ArrowLeft" || key == "Left") return Key::Left;
  if (key == "ArrowRight" || key == "Right") return Key::Right;
  if (key == "ArrowUp" || key == "Up") return Key::Up;
  if (key == "ArrowDown" || key == "Down") return Key::Down;
  if (key == "Escape" || key == "Esc") return Key::Escape;
  if (key == "Enter") return Key::Return;
  if (key == "Spacebar") return Key::Space;
  if (key == "Backspace") return Key::Backspace;
  return Key::Count;
}

// --- Audio ---------------------------------------------------------------------------------------

std::shared_ptr<AudioClip> WebAudio::LoadClip(const std::string& path) {
  if (auto it = clips_.find(path); it != clips_.end()) return it->second;
  const std::optional<double> length = assets_.ClipLength(path);
  if (!length) {
    Log::Error("[audio] no sound at '" + path + "'");
    return nullptr;
  }
  // A sound of no length would never end a voice.
  const float seconds = static_cast<float>(*length);
  if (!(seconds > 0) || !std::isfinite(seconds)) {
    Log::Error("[web] the asset manifest gives the sound '" + path +
               "' no usable length; left out");
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->path = path;
  clip->length = seconds;
  // The page fetches and decodes it once sound is allowed (after the first press).
  vt_js_audio_want(path.c_str());
  clips_[path] = clip;
  return clip;
}

int WebAudio::Play(const AudioClip& clip, float volume, bool loop) {
  return vt_js_audio_play(clip.path.c_str(), std::clamp(volume, 0.0f, 1.0f), loop ? 1 : 0,
                          clip.length);
}
void WebAudio::SetVolume(int voice, float volume) {
  if (voice > 0) vt_js_audio_volume(voice, std::clamp(volume, 0.0f, 1.0f));
}
void WebAudio::Stop(int voice) {
  if (voice > 0) vt_js_audio_stop(voice);
}
bool WebAudio::IsPlaying(int voice) { return voice > 0 && vt_js_audio_playing(voice) != 0; }

// --- Frames --------------------------------------------------------------------------------------

WebBackend::WebBackend(std::unique_ptr<WebAssets> assets)
    : assets_(std::move(assets)), audio_(*assets_) {}

void WebBackend::BeginFrame(double nowMs, bool afterSleep) {
  nowMs_ = nowMs;
  afterSleep_ = afterSleep;
}

float WebBackend::FrameDelta() {
  float delta = lastMs_ < 0 ? 1.0f / 60.0f : static_cast<float>((nowMs_ - lastMs_) / 1000.0);
  // Nothing moved while the loop slept, so the frame after a sleep is one ordinary step: an
  // animation a press starts now begins at its start.
  if (afterSleep_) delta = std::min(delta, 1.0f / 60.0f);
  lastMs_ = nowMs_;
  return std::clamp(delta, 0.0f, MAX_FRAME_DELTA);
}

bool WebBackend::PumpEvents(World& world) {
  double ev[4] = {0, 0, 0, 0};
  char key[1024];  // a key's DOM name, or typed text
  for (int kind; (kind = vt_js_poll_event(ev, key, sizeof key)) != 0;) {
    const Vec2 p{static_cast<float>(ev[0]), static_cast<float>(ev[1])};
    const bool onCanvas = p.x >= 0 && p.y >= 0 && p.x < CANVAS_WIDTH && p.y < CANVAS_HEIGHT;
    // Presses, moves and releases carry the DOM's pointerId (a small whole number) third.
    auto pointer = [&ev] { return static_cast<World::PointerId>(ev[2]); };
    switch (kind) {
      case 1:  // presses on the letterbox bars reach nothing
        if (onCanvas) world.PointerDown(p, pointer());
        break;
      case 3:  // a drag may leave the canvas and come back
        world.PointerMove(p, pointer());
        break;
      case 4:
        world.PointerUp(p, pointer());
        break;
      case 5:
        if (onCanvas) world.Wheel(p, {static_cast<float>(ev[2]), static_cast<float>(ev[3])});
        break;
      case 2:
        if (Key k = KeyFromDom(key); k != Key::Count)
          world.KeyDown(k);
        else if (IsOneCharacter(key))
          world.TextInput(key);  // a layout that types kana (or any letter) on the key itself
        break;
      case 6:
        world.TextInput(key);
        break;
      case 7:
        world.TextEditing(key);
        break;
      default:
        break;
    }
  }
  return !quit_;
}

std::vector<size_t> PageWordBreaks(std::string_view paragraph) {
  if (paragraph.empty()) return {};
  const std::string text(paragraph);
  // A paragraph has fewer words than bytes.
  std::vector<int> offsets(text.size());
  const int n = vt_js_word_breaks(text.c_str(), offsets.data(), static_cast<int>(offsets.size()));
  std::vector<size_t> out;
  for (int i = 0; i < std::min(n, static_cast<int>(offsets.size())); ++i)
    if (offsets[static_cast<size_t>(i)] > 0)
      out.push_back(static_cast<size_t>(offsets[static_cast<size_t>(i)]));
  return out;
}

const std::string& WebBackend::WrappedLines(const DrawCmd& cmd) {
  // Text widths scale with the font size, so the breaks depend only on the width in font sizes:
  // lines are wrapped at one measuring size, and a label that a panel scales as it opens keeps
  // its breaks (and the cache entry) in every frame of the animation.
  constexpr float MEASURE_SIZE = 100;
  const float widthInSizes = cmd.rect.w / cmd.fontSize;
  // Hundredths of a measuring pixel: finer than a device pixel at any size the game draws.
  const int maxWidth =
      cmd.wrap ? std::max(1, static_cast<int>(std::floor(widthInSizes * MEASURE_SIZE * 100))) : 0;
  std::string key;
  key.reserve(cmd.text.size() + cmd.resource.size() + 24);
  key.append(cmd.text).push_back('\x1f');
  key.append(cmd.resource).push_back('\x1f');
  key += std::to_string(maxWidth) + (cmd.bold ? "b" : "");
  if (auto it = wrapped_.find(key); it != wrapped_.end()) return it->second;
  if (wrapped_.size() > 2048) wrapped_.clear();
  const std::string font = cmd.resource;
  auto measure = [&](std::string_view s) {
    std::string piece(s);
    return static_cast<int>(
        std::ceil(vt_js_measure(piece.c_str(), font.c_str(), MEASURE_SIZE, cmd.bold) * 100));
  };
  const std::vector<std::string> lines =
      sdl::WrapLines(cmd.text, maxWidth, measure, PageWordBreaks);
  std::string joined;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined.push_back('\n');
    joined += lines[i];
  }
  return wrapped_.emplace(std::move(key), std::move(joined)).first->second;
}

void WebBackend::Present(const DisplayList& list, bool animating) {
  if (quit_) return;
  // The page reports a resize, a picture that arrived or a tab shown again.
  const int begun = vt_js_begin_frame();
  const bool dirty = begun != 0;
  // Faces that arrived measure differently from the fallback the cached lines were wrapped with.
  if ((begun & 2) != 0) wrapped_.clear();
  const bool same = list == last_;
  if (same && !animating && !dirty && presented_ > 0) {
    idle_ = true;
    vt_js_end_frame();
    return;
  }
  idle_ = false;
  if (!same) last_ = list;
  const bool backdrop = !last_.empty() && last_.front().kind == DrawCmd::Kind::Backdrop;
  const Color b = backdrop ? last_.front().color : Color{0, 0, 0, 0};
  vt_js_backdrop(b.r, b.g, b.b, b.a);
  for (const DrawCmd& c : last_) {
    const Rect& r = c.rect;
    switch (c.kind) {
      case DrawCmd::Kind::Rect:
        vt_js_rect(r.x, r.y, r.w, r.h, c.radius, c.color.r, c.color.g, c.color.b, c.color.a);
        break;
      case DrawCmd::Kind::Image:
        vt_js_image(c.resource.c_str(), r.x, r.y, r.w, r.h, c.preserveAspect ? 1 : 0, c.color.r,
                    c.color.g, c.color.b, c.color.a);
        break;
      case DrawCmd::Kind::Text:
        if (c.fontSize > 0)
          vt_js_text(WrappedLines(c).c_str(), c.resource.c_str(), c.fontSize, c.lineSpacing,
                     c.linePitch, c.bold ? 1 : 0, static_cast<int>(c.hAlign),
                     static_cast<int>(c.vAlign), r.x, r.y, r.w, r.h, c.color.r, c.color.g,
                     c.color.b, c.color.a);
        break;
      case DrawCmd::Kind::PushClip:
        vt_js_push_clip(r.x, r.y, r.w, r.h);
        break;
      case DrawCmd::Kind::PopClip:
        vt_js_pop_clip();
        break;
      case DrawCmd::Kind::Backdrop:
        break;  // set above, before anything is drawn
    }
  }
  vt_js_end_frame();
  ++presented_;
}

// --- Page ---------------------------------------------------------------------------------------

void WebPage::Init() {
  // The runtime hands stderr to the page a character at a time; the log goes a line at a time,
  // to the console's level of the line (info or error).
  Log::SetStderrWriter([](LogLevel level, const std::string& line) {
    vt_js_log(level == LogLevel::Error ? 1 : 0, line.c_str());
  });
  vt_js_init();
}
void WebPage::StartLoop() { vt_js_start_loop(); }
void WebPage::PlayReady() { vt_js_play_ready(); }
std::string WebPage::Text(Which which) {
  char* p = vt_js_page_text(static_cast<int>(which));
  std::string out = p ? p : "";
  std::free(p);
  return out;
}

// --- Platform ------------------------------------------------------------------------------------

bool WebBackend::OpenURL(const std::string& url) { return vt_js_open_url(url.c_str()) != 0; }

void WebBackend::StartTextInput(const Rect& area) {
  vt_js_text_start(area.x, area.y, area.w, area.h);
}

void WebBackend::StopTextInput() { vt_js_text_stop(); }

ShareResult WebBackend::ShareText(const std::string& text) {
  switch (vt_js_share(text.c_str())) {
    case 2:
      return ShareResult::Shared;
    case 1:
      return ShareResult::Copied;
    default:
      Log::Error("[platform] this browser offers neither a share sheet nor the clipboard");
      return ShareResult::Failed;
  }
}

void WebBackend::Quit() {
  quit_ = true;
  vt_js_quit();
}

Reachability WebBackend::GetReachability() {
  if (reachability_) return reachability_();
  return vt_js_online() ? Reachability::ViaLocalNetwork : Reachability::NotReachable;
}

}  // namespace eng
