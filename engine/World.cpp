#include "engine/World.h"

#include <algorithm>

#include "engine/Animator.h"
#include "engine/Log.h"
#include "engine/Templates.h"
#include "engine/Ui.h"

namespace eng {
namespace {
World* g_current = nullptr;

std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s.substr(0, 200))
    out += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
  if (s.size() > 200) out += "...";
  return out;
}

// Calls OnDestroy on a subtree, deepest objects first, components in reverse order.
void CallOnDestroy(Object* o) {
  for (size_t i = o->ChildCount(); i-- > 0;) CallOnDestroy(o->Child(i));
  auto& comps = o->Components();
  for (size_t i = comps.size(); i-- > 0;) comps[i]->OnDestroy();
}
}  // namespace

World::World(IBackend& backend, IPrefs& prefs)
    : backend_(backend), prefs_(prefs), rng_(std::random_device{}()) {
  assert(!g_current && "Only one World may exist at a time; destroy the previous one first");
  g_current = this;
  sceneRoot_ = std::make_unique<Object>(*this, "<screen>");
  persistentRoot_ = std::make_unique<Object>(*this, "<persistent>");
}

World::~World() {
  // Everything ends with the world: OnDestroy for every object, then free.
  for (Object* root : {sceneRoot_.get(), persistentRoot_.get()}) {
    while (root->ChildCount() > 0) Destroy(root->Child(root->ChildCount() - 1));
  }
  FreeGraveyard();
  sequences_.clear();
  sceneRoot_.reset();
  persistentRoot_.reset();
  g_current = nullptr;
}

World& World::Current() {
  assert(g_current && "No World exists: create one (with a backend and a preference store) first");
  return *g_current;
}
World* World::CurrentOrNull() { return g_current; }

Object* World::Create(const std::string& name) { return sceneRoot_->AddChild(name); }

Object* World::Instantiate(const std::string& path) {
  const TemplateBuilder* builder = Templates::Find(path);
  if (!builder) {
    Log::Error("[templates] no template at '" + path + "'");
    return nullptr;
  }
  BeginBuild();
  Object* root = (*builder)(*this);
  if (root) root->SetWorldPosition({0, 0, 0});
  EndBuild();
  return root;
}

void World::EndBuild() {
  assert(building_ > 0 && "EndBuild without BeginBuild");
  if (--building_ > 0) return;
  while (!pendingAwake_.empty()) {
    auto batch = std::move(pendingAwake_);
    pendingAwake_.clear();
    for (auto& h : batch) {
      Component* c = h.Get();
      if (!c || c->awoken_) continue;
      c->awoken_ = true;
      c->Awake();
    }
  }
}

void World::QueueAwake(Component* component) { pendingAwake_.emplace_back(component); }

void World::Walk(Object* object, const std::function<void(Object*)>& fn, bool shownOnly) {
  for (size_t i = 0; i < object->ChildCount(); ++i) {
    Object* c = object->Child(i);
    if (shownOnly && !c->ShownSelf()) continue;
    fn(c);
    Walk(c, fn, shownOnly);
  }
}

Object* World::Find(const std::string& name) {
  Object* found = nullptr;
  for (Object* root : {sceneRoot_.get(), persistentRoot_.get()}) {
    std::function<bool(Object*)> search = [&](Object* o) -> bool {
      for (size_t i = 0; i < o->ChildCount(); ++i) {
        Object* c = o->Child(i);
        if (!c->ShownSelf()) continue;
        if (c->Name() == name) {
          found = c;
          return true;
        }
        if (search(c)) return true;
      }
      return false;
    };
    if (search(root)) break;
  }
  return found;
}

std::vector<Object*> World::TopLevel() const {
  std::vector<Object*> out;
  for (Object* root : {sceneRoot_.get(), persistentRoot_.get()})
    for (size_t i = 0; i < root->ChildCount(); ++i) out.push_back(root->Child(i));
  return out;
}

void World::Destroy(Object* object) {
  if (!object || object->IsDestroyed()) return;
  assert(object != sceneRoot_.get() && object != persistentRoot_.get());
  object->MarkDead();
  std::unique_ptr<Object> owned = object->DetachFromParent();
  if (owned) graveyard_.push_back(std::move(owned));
}

void World::DestroyAfter(Object* object, float seconds) {
  if (!object || object->IsDestroyed()) return;
  delayed_.push_back({Handle<Object>(object), time_ + std::max(0.0f, seconds)});
}

void World::LoadScreen(const std::string& name) {
  pendingScreen_ = name;
  if (!inFrame_ && frames_ == 0) {
    ApplyScreenLoad();
    FreeGraveyard();
  }
}

void World::ApplyScreenLoad() {
  std::string name = std::move(pendingScreen_);
  pendingScreen_.clear();
  if (name.empty()) return;
  const ScreenBuilder* builder = Templates::FindScreen(name);
  if (!builder) {
    Log::Error("[screens] no screen named '" + name + "'; staying on '" + screen_ + "'");
    return;
  }
  while (sceneRoot_->ChildCount() > 0) Destroy(sceneRoot_->Child(sceneRoot_->ChildCount() - 1));
  FreeGraveyard();
  screen_ = name;
  BeginBuild();
  (*builder)(*this);
  EndBuild();
}

void World::FreeGraveyard() {
  while (!graveyard_.empty()) {
    auto batch = std::move(graveyard_);
    graveyard_.clear();
    for (auto& o : batch) CallOnDestroy(o.get());
    batch.clear();
  }
}

void World::StartSequence(Component* owner, Sequence sequence) {
  assert(owner && "StartSequence needs the component that owns the sequence");
  Running r{Handle<Component>(owner), owner, std::make_unique<Sequence>(std::move(sequence))};
  sequences_.push_back(std::move(r));
  // The leading steps run at once; the rest follows in later frames. A leading tween shows its
  // first pose at once.
  size_t index = sequences_.size() - 1;
  Sequence* seq = sequences_[index].sequence.get();
  Handle<Component> h(owner);
  while (seq->next_ < seq->steps_.size() && h) {
    auto& step = seq->steps_[seq->next_];
    if (!step.run) {
      seq->resumeAt_ = time_ + step.wait;
      if (step.tween) {
        auto tween = step.tween;
        tween(0.0f);
      }
      break;
    }
    ++seq->next_;
    auto run = step.run;  // the step may start further sequences, which can move steps_
    run();
  }
}

size_t World::RunningSequences(const Component* owner) const {
  size_t n = 0;
  for (auto& r : sequences_)
    if (r.ownerKey == owner && r.owner && r.sequence->next_ < r.sequence->steps_.size()) ++n;
  return n;
}

void World::RunSequences() {
  for (size_t i = 0; i < sequences_.size(); ++i) {
    Handle<Component> owner = sequences_[i].owner;
    Sequence* seq = sequences_[i].sequence.get();
    if (!owner || !owner->GetObject().ShownInHierarchy()) continue;
    // Waits and tweens are timed from the moment the step before them ended.
    auto arm = [this](Sequence* s) {
      if (s->next_ < s->steps_.size() && !s->steps_[s->next_].run)
        s->resumeAt_ = time_ + s->steps_[s->next_].wait;
    };
    while (seq->next_ < seq->steps_.size() && owner) {
      auto& step = seq->steps_[seq->next_];
      if (!step.run) {
        const bool done = time_ + 1e-4f >= seq->resumeAt_;
        if (step.tween) {
          const float k = done || step.wait <= 0
                              ? 1.0f
                              : std::clamp(1.0f - (seq->resumeAt_ - time_) / step.wait, 0.0f, 1.0f);
          auto tween = step.tween;  // the step may start further sequences, which can move steps_
          tween(k);
          seq = sequences_[i].sequence.get();
        }
        if (!done) break;
        ++seq->next_;
        arm(seq);
        continue;
      }
      ++seq->next_;
      auto run = step.run;
      run();
      seq = sequences_[i].sequence.get();
      arm(seq);
    }
  }
  std::erase_if(sequences_, [](const Running& r) {
    return !r.owner || r.sequence->next_ >= r.sequence->steps_.size();
  });
}

void World::RunStarts() {
  std::vector<Handle<Component>> todo;
  for (Object* root : {sceneRoot_.get(), persistentRoot_.get()})
    Walk(
        root,
        [&](Object* o) {
          for (auto& c : o->Components())
            if (c->awoken_ && !c->started_) todo.emplace_back(c.get());
        },
        false);
  for (auto& h : todo) {
    Component* c = h.Get();
    if (!c || c->started_) continue;
    c->started_ = true;
    c->Start();
  }
}

void World::RunUpdates() {
  std::vector<Handle<Component>> todo;
  for (Object* root : {sceneRoot_.get(), persistentRoot_.get()})
    Walk(
        root,
        [&](Object* o) {
          for (auto& c : o->Components())
            if (c->started_) todo.emplace_back(c.get());
        },
        true);
  for (auto& h : todo) {
    Component* c = h.Get();
    if (c && c->GetObject().ShownInHierarchy()) c->Update();
  }
}

void World::RunAnimators() {
  std::vector<Handle<Animator>> todo;
  for (Object* root : {sceneRoot_.get(), persistentRoot_.get()})
    Walk(
        root,
        [&](Object* o) {
          for (auto& c : o->Components())
            if (auto* a = dynamic_cast<Animator*>(c.get())) todo.emplace_back(a);
        },
        true);
  for (auto& h : todo)
    if (Animator* a = h.Get()) a->Advance(delta_);
}

void World::PointerDown(Vec2 p, PointerId pointer) {
  pendingPointer_.push_back({PointerEvent::Kind::Down, p, {}, pointer});
}
void World::PointerMove(Vec2 p, PointerId pointer) {
  pendingPointer_.push_back({PointerEvent::Kind::Move, p, {}, pointer});
}
void World::PointerUp(Vec2 p, PointerId pointer) {
  pendingPointer_.push_back({PointerEvent::Kind::Up, p, {}, pointer});
}
void World::Wheel(Vec2 p, Vec2 delta) {
  pendingPointer_.push_back({PointerEvent::Kind::Wheel, p, delta});
}
void World::KeyDown(Key key) {
  pendingKeys_.push_back(key);
  pendingText_.push_back({TextEvent::Kind::KeyDown, "", key});
}

void World::FocusText(TextField* field) {
  TextField* was = focused_.Get();
  if (was == field) return;
  if (was) was->composition.clear();
  focused_ = Handle<TextField>(field);
  if (field) {
    Layout();
    backend_.Platform().StartTextInput(field->GetObject().CanvasRect());
    hadFocus_ = true;
  } else if (hadFocus_) {
    backend_.Platform().StopTextInput();
    hadFocus_ = false;
  }
}

void World::TextInput(const std::string& utf8) {
  pendingText_.push_back({TextEvent::Kind::Commit, utf8});
}
void World::TextEditing(const std::string& utf8) {
  pendingText_.push_back({TextEvent::Kind::Compose, utf8});
}

void World::DispatchInput() {
  // A focused field whose object went away (or was hidden) gives the text input back.
  if (TextField* f = focused_.Get(); f && !f->GetObject().ShownInHierarchy()) FocusText(nullptr);
  if (!focused_ && hadFocus_) {
    backend_.Platform().StopTextInput();
    hadFocus_ = false;
  }
  auto text = std::move(pendingText_);
  pendingText_.clear();
  auto keys = std::move(pendingKeys_);
  pendingKeys_.clear();
  if (focused_) {
    for (const TextEvent& e : text) {
      // The handlers may end the entry (and destroy the field): look it up again each time.
      TextField* field = focused_.Get();
      if (!field) break;
      switch (e.kind) {
        case TextEvent::Kind::Commit:
          field->composition.clear();
          field->Type(e.text);
          break;
        case TextEvent::Kind::Compose:
          field->composition = e.text;
          break;
        case TextEvent::Kind::KeyDown:
          if (e.key == Key::Backspace && field->composition.empty()) field->DeleteBack();
          if (e.key == Key::Return && field->onSubmit) field->onSubmit();
          if (e.key == Key::Escape && field->onCancel) field->onCancel();
          break;
      }
    }
    keys.clear();  // the field's, not the game's
  }
  for (Key k : keys) keysDown_[static_cast<int>(k)] = true;
  if (!focused_)
    for (TextEvent& e : text) {
      if (e.kind == TextEvent::Kind::KeyDown) typed_.push_back({e.key, {}});
      if (e.kind == TextEvent::Kind::Commit && !e.text.empty())
        typed_.push_back({Key::Count, std::move(e.text)});
    }
  auto events = std::move(pendingPointer_);
  pendingPointer_.clear();
  dragMoved_ = {0, 0};
  for (const PointerEvent& e : events) DispatchPointer(e);
  NoteDragSpeed();
}

void World::NoteDragSpeed() {
  // The drag's speed: what the content moved this frame over the frame's time, so a release
  // right after a quick swipe flings the content on.
  if ((dragMoved_.x != 0 || dragMoved_.y != 0) && delta_ > 0) {
    dragVelocity_ = {dragMoved_.x / delta_, dragMoved_.y / delta_};
    dragMovedAt_ = time_;
  }
  dragMoved_ = {0, 0};
}

void World::DispatchPointer(const PointerEvent& e) {
  Layout();
  switch (e.kind) {
    case PointerEvent::Kind::Down:
      if (Button* b = HitTest(e.at)) b->Press();
      // A view held by another pointer stays with it. (The holder pressing again, its release
      // lost, grabs afresh.)
      if (dragView_ && e.pointer != dragPointer_) break;
      dragPointer_ = e.pointer;
      dragView_ = Handle<ScrollView>(ScrollViewAt(e.at));
      if (ScrollView* v = dragView_.Get()) v->Fling({0, 0});  // a touch stops a fling
      dragStart_ = dragLast_ = e.at;
      dragVelocity_ = {0, 0};
      dragging_ = false;
      break;
    case PointerEvent::Kind::Move: {
      ScrollView* v = dragView_.Get();
      if (!v || e.pointer != dragPointer_) break;
      const float dx = e.at.x - dragStart_.x, dy = e.at.y - dragStart_.y;
      if (!dragging_ && dx * dx + dy * dy > DRAG_SLOP * DRAG_SLOP) dragging_ = true;
      if (dragging_) {
        const Vec2 step{dragLast_.x - e.at.x, dragLast_.y - e.at.y};
        v->ScrollBy(step);
        dragMoved_.x += step.x;
        dragMoved_.y += step.y;
      }
      dragLast_ = e.at;
      break;
    }
    case PointerEvent::Kind::Up:
      if (e.pointer != dragPointer_) break;
      NoteDragSpeed();
      if (ScrollView* v = dragView_.Get(); v && dragging_ && time_ - dragMovedAt_ < 0.1f)
        v->Fling(dragVelocity_);
      dragView_ = Handle<ScrollView>();
      dragging_ = false;
      break;
    case PointerEvent::Kind::Wheel:
      if (ScrollView* v = ScrollViewAt(e.at)) {
        v->Fling({0, 0});
        v->ScrollBy(e.delta);
      }
      break;
  }
}

ScrollView* World::ScrollViewAt(Vec2 p) {
  // The deepest shown scroll view under the point that can move at all, later siblings over
  // earlier ones; a point outside a view reaches nothing inside it (the view clips).
  ScrollView* found = nullptr;
  std::function<void(Object*)> visit = [&](Object* o) {
    for (size_t i = 0; i < o->ChildCount(); ++i) {
      Object* c = o->Child(i);
      if (!c->ShownSelf()) continue;
      auto* v = c->GetComponent<ScrollView>();
      if (v && !c->CanvasRect().Contains(p)) continue;
      if (v && (v->Range().x > 0 || v->Range().y > 0)) found = v;
      visit(c);
    }
  };
  visit(sceneRoot_.get());
  visit(persistentRoot_.get());
  return found;
}

Object* World::TargetAt(Vec2 p) {
  // The topmost raycast target under the point: children draw over their parent, later siblings
  // over earlier ones, the survivors over the screen; a scroll view clips its children.
  Object* top = nullptr;
  std::function<void(Object*, bool)> visit = [&](Object* o, bool clipped) {
    for (size_t i = 0; i < o->ChildCount(); ++i) {
      Object* c = o->Child(i);
      if (!c->ShownSelf()) continue;
      Rect r = c->CanvasRect();
      bool inside = r.Contains(p);
      bool target = false;
      if (auto* img = c->GetComponent<Image>()) target = img->raycastTarget;
      if (c->GetComponent<Button>()) target = true;
      if (target && inside && !clipped) top = c;
      bool clipChildren = clipped || (c->GetComponent<ScrollView>() && !inside);
      visit(c, clipChildren);
    }
  };
  visit(sceneRoot_.get(), false);
  visit(persistentRoot_.get(), false);
  return top;
}

Button* World::HitTest(Vec2 p) {
  // The press goes to the nearest button at or above the topmost target.
  for (Object* o = TargetAt(p); o; o = o->Parent()) {
    if (auto* b = o->GetComponent<Button>()) return b->interactable ? b : nullptr;
  }
  return nullptr;
}

void World::Post(std::function<void()> fn) {
  std::lock_guard lock(postMutex_);
  posted_.push_back(std::move(fn));
}

bool World::OpenURL(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    Log::Error("[platform] refused to open '" + Printable(url) +
               "': only http and https links are opened");
    return false;
  }
  Log::Info("[platform] opening " + url);
  if (backend_.Platform().OpenURL(url)) return true;
  LinkFailed(url);
  return false;
}

void World::LinkFailed(const std::string& url) {
  Log::Error("[platform] no program could open " + Printable(url));
  if (linkFailed_) {
    auto handler = linkFailed_;  // the handler may replace itself
    handler(url);
  }
}

ShareResult World::ShareText(const std::string& text) {
  const ShareResult r = backend_.Platform().ShareText(text);
  switch (r) {
    case ShareResult::Copied:
      Log::Info("[platform] shared text copied to the clipboard");
      break;
    case ShareResult::Shared:
      Log::Info("[platform] shared text handed to the share sheet");
      break;
    case ShareResult::Failed:
      Log::Error("[platform] the text could not be shared");
      break;
  }
  return r;
}

int World::RandomRange(int min, int max) {
  if (max <= min) return min;
  return std::uniform_int_distribution<int>(min, max - 1)(rng_);
}

void World::Layout() {
  for (Object* root : {sceneRoot_.get(), persistentRoot_.get()})
    Walk(
        root,
        [](Object* o) {
          if (auto* g = o->GetComponent<GridLayout>()) g->Apply();
          if (auto* s = o->GetComponent<ScrollView>()) s->Apply();
        },
        true);
}

void World::Draw(Object* o, float alpha, DisplayList& out) {
  float a = alpha * o->alpha;
  if (a <= 0.001f) return;
  Rect r = o->CanvasRect();
  if (auto* img = o->GetComponent<Image>(); img && !img->invisible) {
    DrawCmd cmd;
    cmd.kind = img->HasSprite() ? DrawCmd::Kind::Image : DrawCmd::Kind::Rect;
    cmd.rect = r;
    cmd.color = img->color;
    cmd.color.a *= a;
    cmd.radius = img->cornerRadius * std::min(o->WorldScale().x, o->WorldScale().y);
    cmd.resource = img->Sprite();
    cmd.preserveAspect = img->preserveAspect;
    if (cmd.color.a > 0.001f) out.push_back(std::move(cmd));
  }
  if (auto* label = o->GetComponent<Label>(); label && !label->text.empty()) {
    DrawCmd cmd;
    cmd.kind = DrawCmd::Kind::Text;
    cmd.rect = r;
    cmd.color = label->color;
    cmd.color.a *= a;
    cmd.resource = label->font;
    cmd.text = label->text;
    cmd.fontSize = label->fontSize * o->WorldScale().y;
    cmd.lineSpacing = label->lineSpacing;
    cmd.linePitch = label->linePitch * o->WorldScale().y;
    cmd.hAlign = label->hAlign;
    cmd.vAlign = label->vAlign;
    cmd.wrap = label->wrap;
    cmd.bold = label->bold;
    out.push_back(std::move(cmd));
  }
  bool clip = o->GetComponent<ScrollView>() != nullptr;
  if (clip) {
    DrawCmd push;
    push.kind = DrawCmd::Kind::PushClip;
    push.rect = r;
    out.push_back(push);
  }
  for (size_t i = 0; i < o->ChildCount(); ++i) {
    Object* c = o->Child(i);
    if (c->ShownSelf()) Draw(c, a, out);
  }
  if (clip) {
    DrawCmd pop;
    pop.kind = DrawCmd::Kind::PopClip;
    out.push_back(pop);
  }
}

DisplayList World::BuildDisplayList() {
  DisplayList list;
  if (backdrop_.a > 0) {
    DrawCmd back;
    back.kind = DrawCmd::Kind::Backdrop;
    back.rect = {0, 0, CANVAS_WIDTH, CANVAS_HEIGHT};
    back.color = backdrop_;
    list.push_back(back);
  }
  for (Object* root : {sceneRoot_.get(), persistentRoot_.get()})
    for (size_t i = 0; i < root->ChildCount(); ++i)
      if (root->Child(i)->ShownSelf()) Draw(root->Child(i), 1.0f, list);
  return list;
}

bool World::Animating() const {
  for (auto& r : sequences_)
    if (r.owner) return true;
  bool playing = false;
  for (Object* root : {sceneRoot_.get(), persistentRoot_.get()})
    const_cast<World*>(this)->Walk(
        root,
        [&](Object* o) {
          if (auto* a = o->GetComponent<Animator>(); a && a->Playing()) playing = true;
        },
        true);
  return playing;
}

bool World::Frame() {
  inFrame_ = true;
  delta_ = backend_.FrameDelta();
  time_ += delta_;
  ++frames_;
  keysDown_.fill(false);
  typed_.clear();

  std::deque<std::function<void()>> posted;
  {
    std::lock_guard lock(postMutex_);
    posted.swap(posted_);
  }
  for (auto& fn : posted) fn();

  RunStarts();
  bool open = backend_.PumpEvents(*this);
  DispatchInput();
  RunUpdates();
  RunSequences();
  RunAnimators();
  for (auto& d : delayed_)
    if (d.object && time_ + 1e-4f >= d.at) Destroy(d.object.Get());
  std::erase_if(delayed_, [](const Delayed& d) { return !d.object; });

  FreeGraveyard();
  if (!pendingScreen_.empty()) {
    ApplyScreenLoad();
    FreeGraveyard();
  }
  inFrame_ = false;

  Layout();
  backend_.Present(BuildDisplayList(), Animating());
  return open && !quit_;
}

}  // namespace eng
