#pragma once
// The World runs frames over the scene tree. One World is current at a time (World::Current);
// the game's static helpers reach the engine through it.
//
// One frame, in order:
//   1. functions posted to the main-thread queue run
//   2. Start of every component that has not started (tree order)
//   3. input: the backend's events; each pointer press goes to the topmost shown, interactable
//      button under it; key-down flags are set for this frame
//   4. Update of every component on a shown object (tree order)
//   5. timed sequences, then animators (and their events)
//   6. end of frame: destroyed objects are freed (OnDestroy, deepest first), then a requested
//      screen load replaces every object not marked to survive
//   7. layout, display list, present
// Destroys and screen loads asked for anywhere in 1-5 take effect in 6; nothing changes the tree
// while it is walked (walks use snapshots and skip what was destroyed meanwhile).
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/Backend.h"
#include "engine/Input.h"
#include "engine/Object.h"
#include "engine/Prefs.h"
#include "engine/Sequence.h"
#include "engine/Ui.h"

namespace eng {

class World {
 public:
  World(IBackend& backend, IPrefs& prefs);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The current World; asserts when none exists.
  static World& Current();
  static World* CurrentOrNull();

  IBackend& Backend() { return backend_; }
  IPrefs& Prefs() { return prefs_; }
  IAudio& Audio() { return backend_.Audio(); }
  IResources& Resources() { return backend_.Resources(); }

  // --- Objects -------------------------------------------------------------------------------
  // A new, shown top-level object of the current screen at world position (0, 0, 0).
  Object* Create(const std::string& name);
  // Builds the template at a resource path as a fresh top-level tree at (0, 0, 0) and calls Awake
  // on its components; nullptr (logged) when no template has that path.
  Object* Instantiate(const std::string& path);
  // First object of that name that is shown in the hierarchy: the screen, then the survivors.
  Object* Find(const std::string& name);
  // Top-level objects of the screen, then those that survive screen loads.
  std::vector<Object*> TopLevel() const;
  void Destroy(Object* object);
  // Destroys `object` after `seconds` of game time.
  void DestroyAfter(Object* object, float seconds);

  // --- Screens -------------------------------------------------------------------------------
  // Loads a registered screen at the end of the current (or next) frame; before the very first
  // frame it loads at once.
  void LoadScreen(const std::string& name);
  const std::string& ScreenName() const { return screen_; }

  // --- Sequences -----------------------------------------------------------------------------
  void StartSequence(Component* owner, Sequence sequence);
  size_t RunningSequences(const Component* owner) const;

  // --- Frames, time and random ---------------------------------------------------------------
  // Runs one frame. False when the backend asked to stop or Quit was called.
  bool Frame();
  void Quit() { quit_ = true; }
  bool QuitRequested() const { return quit_; }
  float Time() const { return time_; }
  float DeltaTime() const { return delta_; }
  uint64_t FrameCount() const { return frames_; }
  // Uniform in [min, max); min when max <= min.
  int RandomRange(int min, int max);
  void Seed(uint32_t seed) { rng_.seed(seed); }

  // --- Input ---------------------------------------------------------------------------------
  // Backends (and tests) queue input; it is dispatched in the next frame's input step, in the
  // order it was queued.
  //
  // A press goes to the topmost shown, interactable button under it. A press that lands on a
  // scroll view also grabs it: moves of the held pointer (mouse drag, finger) by more than
  // DRAG_SLOP scroll it with the pointer, and the release flings it on at the pointer's last
  // speed. The wheel scrolls the topmost scroll view under the pointer; `delta` is in canvas
  // units, positive towards the content's end (down, right).
  //
  // Several pointers may be down at once (fingers): each carries an id its backend keeps from
  // its press to its release (the mouse, and a backend with one pointer, use MOUSE_POINTER).
  // Every pointer's press is a press, whatever the others do. One pointer at a time holds a
  // grabbed scroll view: a press of another while it is held grabs nothing, and only the holder's
  // moves and release drag and fling it.
  using PointerId = int64_t;
  static constexpr PointerId MOUSE_POINTER = 0;
  void PointerDown(Vec2 canvasPosition, PointerId pointer = MOUSE_POINTER);
  void PointerMove(Vec2 canvasPosition, PointerId pointer = MOUSE_POINTER);
  void PointerUp(Vec2 canvasPosition, PointerId pointer = MOUSE_POINTER);
  void Wheel(Vec2 canvasPosition, Vec2 delta);
  static constexpr float DRAG_SLOP = 8;
  // The scroll view a press at this point would grab, or nullptr.
  ScrollView* ScrollViewAt(Vec2 canvasPosition);
  void KeyDown(Key key);
  // False for every key while a text field has the focus: the keys are the field's then.
  bool GetKeyDown(Key key) const { return keysDown_[static_cast<int>(key)]; }
  // This frame's key-downs and committed texts in the order they came (several letters typed
  // within one frame keep their order, which GetKeyDown cannot tell), while no text field has
  // the focus. A key-down has `key` set and no text; a text (an input method's kana) has `key`
  // Key::Count.
  struct Typed {
    Key key = Key::Count;
    std::string text;
  };
  const std::vector<Typed>& TypedThisFrame() const { return typed_; }

  // --- Text entry ----------------------------------------------------------------------------
  // Gives `field` the focus and starts the backend's text input at its rectangle; nullptr (or
  // the field's object going away) ends it. While a field has the focus, key-downs go to it
  // (Backspace, Return, Escape) instead of GetKeyDown.
  void FocusText(TextField* field);
  TextField* FocusedText() const { return focused_.Get(); }
  // Backends (and tests) queue typed text and the input method's composition (empty: none);
  // they reach the focused field in the next frame's input step.
  void TextInput(const std::string& utf8);
  void TextEditing(const std::string& utf8);
  // The button a press at this point would reach, or nullptr.
  Button* HitTest(Vec2 canvasPosition);
  // The topmost shown raycast target (a button, or an image that takes presses) under the point,
  // which HitTest starts from; nullptr when the point reaches nothing.
  Object* TargetAt(Vec2 canvasPosition);

  // --- Main-thread queue (any thread) --------------------------------------------------------
  void Post(std::function<void()> fn);

  // --- Platform ------------------------------------------------------------------------------
  // Opens http and https links through the backend; anything else is refused and logged. A link
  // the system has no handler for is logged and goes to the link-failure handler (false).
  bool OpenURL(const std::string& url);
  // A link handed to the system could not be opened after all (backends call this when the
  // handler reports failure later). Logged, then passed to the link-failure handler.
  void LinkFailed(const std::string& url);
  // Who hears of links that could not be opened (main thread); empty: they are only logged.
  void SetLinkFailureHandler(std::function<void(const std::string& url)> handler) {
    linkFailed_ = std::move(handler);
  }
  // Shares a short text through the backend (the clipboard or a share sheet); logged.
  ShareResult ShareText(const std::string& text);
  Reachability GetReachability() { return backend_.Platform().GetReachability(); }
  // A screen that takes typed letters with no field (IPlatform::AcceptTyping); null ends it.
  void AcceptTyping(const Rect* area) { backend_.Platform().AcceptTyping(area); }

  // --- Drawing -------------------------------------------------------------------------------
  void Layout();
  DisplayList BuildDisplayList();
  // What the window shows around the canvas when its shape differs (the letterbox); none (alpha
  // 0, the default) leaves the backend's black.
  void SetBackdrop(Color color) { backdrop_ = color; }
  Color Backdrop() const { return backdrop_; }
  // True while an animator clip or a sequence runs: the frame must be shown even if its list is
  // unchanged. (Delayed destroys change nothing visible; a backend's idle wait only has to wake
  // often enough for them.)
  bool Animating() const;

  // Objects being built by a template: Awake waits until the whole tree exists.
  void BeginBuild() { ++building_; }
  void EndBuild();
  bool Building() const { return building_ > 0; }
  void QueueAwake(Component* component);

 private:
  friend class Object;
  void Walk(Object* object, const std::function<void(Object*)>& fn, bool shownOnly);
  void RunStarts();
  void DispatchInput();
  void RunUpdates();
  void RunSequences();
  void RunAnimators();
  void EndOfFrame();
  void FreeGraveyard();
  void ApplyScreenLoad();
  void Draw(Object* object, float alpha, DisplayList& out);

  IBackend& backend_;
  IPrefs& prefs_;
  std::unique_ptr<Object> sceneRoot_;
  std::unique_ptr<Object> persistentRoot_;
  std::vector<std::unique_ptr<Object>> graveyard_;
  struct Delayed {
    Handle<Object> object;
    float at;
  };
  std::vector<Delayed> delayed_;
  struct Running {
    Handle<Component> owner;
    const Component* ownerKey;
    std::unique_ptr<Sequence> sequence;
  };
  std::vector<Running> sequences_;
  std::vector<Handle<Component>> pendingAwake_;
  int building_ = 0;
  std::string screen_;
  std::string pendingScreen_;
  bool quit_ = false;
  bool inFrame_ = false;
  float time_ = 0, delta_ = 0;
  uint64_t frames_ = 0;
  std::mt19937 rng_;
  struct PointerEvent {
    enum class Kind { Down, Move, Up, Wheel } kind;
    Vec2 at, delta;
    PointerId pointer = MOUSE_POINTER;
  };
  void DispatchPointer(const PointerEvent& e);
  std::vector<PointerEvent> pendingPointer_;
  Color backdrop_{0, 0, 0, 0};
  Handle<TextField> focused_;
  bool hadFocus_ = false;  // the backend's text input is on (a field was focused)
  // Typed text, compositions and key-downs in the order they came, for a focused field.
  struct TextEvent {
    enum class Kind { Commit, Compose, KeyDown } kind;
    std::string text;
    Key key = Key::Count;
  };
  std::vector<TextEvent> pendingText_;
  // The scroll view the held pointer grabbed, that pointer, where it went down and last was,
  // whether it has moved past the slop, and its speed (canvas units per second) in its latest
  // frame.
  Handle<ScrollView> dragView_;
  PointerId dragPointer_ = MOUSE_POINTER;
  Vec2 dragStart_, dragLast_, dragVelocity_, dragMoved_;
  void NoteDragSpeed();
  bool dragging_ = false;
  float dragMovedAt_ = 0;
  std::vector<Key> pendingKeys_;
  std::array<bool, static_cast<int>(Key::Count)> keysDown_{};
  std::vector<Typed> typed_;
  std::function<void(const std::string&)> linkFailed_;
  std::mutex postMutex_;
  std::deque<std::function<void()>> posted_;
};

}  // namespace eng
