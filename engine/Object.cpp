#include "engine/Object.h"

#include <algorithm>

#include "engine/DisplayList.h"
#include "engine/World.h"

namespace eng {

const std::shared_ptr<LifeToken>& LifeOf(const Object* object) { return object->life_; }
const std::shared_ptr<LifeToken>& LifeOf(const Component* component) {
  return LifeOf(&component->GetObject());
}

World& Component::GetWorld() const { return object_->GetWorld(); }

Object::Object(World& world, std::string name)
    : world_(world), name_(std::move(name)), life_(std::make_shared<LifeToken>()) {}

Object::~Object() {
  life_->alive = false;
  // Children go first, components after: a component's destructor may still read its object.
  children_.clear();
  components_.clear();
}

bool Object::ShownInHierarchy() const {
  for (const Object* o = this; o; o = o->parent_)
    if (!o->shown_) return false;
  return life_->alive;
}

Object* Object::Parent() const {
  if (!parent_ || parent_ == world_.sceneRoot_.get() || parent_ == world_.persistentRoot_.get())
    return nullptr;
  return parent_;
}

Object* Object::Child(size_t index) const {
  assert(index < children_.size() && "Object::Child: index out of range; check ChildCount() first");
  return index < children_.size() ? children_[index].get() : nullptr;
}

int Object::SiblingIndex() const {
  if (!parent_) return -1;
  const auto& siblings = parent_->children_;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<int>(i);
  return -1;
}

Object* Object::AddChild(std::string name) {
  auto child = std::make_unique<Object>(world_, std::move(name));
  child->parent_ = this;
  Object* raw = child.get();
  children_.push_back(std::move(child));
  return raw;
}

std::unique_ptr<Object> Object::DetachFromParent() {
  if (!parent_) return nullptr;
  auto& siblings = parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& c) { return c.get() == this; });
  assert(it != siblings.end());
  std::unique_ptr<Object> owned = std::move(*it);
  siblings.erase(it);
  parent_ = nullptr;
  return owned;
}

void Object::SetParent(Object* parent, bool keepWorld) {
  assert(!IsDestroyed() && "SetParent on a destroyed object");
  Object* target = parent ? parent : world_.sceneRoot_.get();
  for (Object* o = target; o; o = o->parent_)
    assert(o != this && "SetParent would make an object its own ancestor");
  Vec3 worldPos = WorldPosition();
  Vec2 worldScale = WorldScale();
  std::unique_ptr<Object> owned = DetachFromParent();
  if (!owned) return;
  owned->parent_ = target;
  target->children_.push_back(std::move(owned));
  if (keepWorld) {
    Vec2 parentScale = target->parent_ ? target->WorldScale() : Vec2{1, 1};
    localScale.x = parentScale.x != 0 ? worldScale.x / parentScale.x : 1;
    localScale.y = parentScale.y != 0 ? worldScale.y / parentScale.y : 1;
    SetWorldPosition(worldPos);
  }
}

Object* Object::FindChild(const std::string& name) const {
  for (auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

Object* Object::FindDescendant(const std::string& name) {
  for (auto& c : children_) {
    if (c->name_ == name) return c.get();
    if (Object* o = c->FindDescendant(name)) return o;
  }
  return nullptr;
}

namespace {
// An object's frame on the canvas: where its pivot sits, its world scale, its unscaled size.
struct Frame {
  Vec2 pivotCanvas;
  Vec2 scale;
  Vec2 size;
  Vec2 pivot;
};

Frame RootFrame() {
  return {{CANVAS_WIDTH / 2, CANVAS_HEIGHT / 2}, {1, 1}, {CANVAS_WIDTH, CANVAS_HEIGHT}, {0.5f, 0.5f}};
}

Vec2 AnchorRef(const RectTransform& r, const Frame& parent) {
  float ax = r.anchorMin.x + (r.anchorMax.x - r.anchorMin.x) * r.pivot.x;
  float ay = r.anchorMin.y + (r.anchorMax.y - r.anchorMin.y) * r.pivot.y;
  return {(ax - parent.pivot.x) * parent.size.x, (ay - parent.pivot.y) * parent.size.y};
}

Frame FrameOf(const Object* o, const Object* parentOrNull) {
  Frame parent = RootFrame();
  if (parentOrNull) parent = FrameOf(parentOrNull, parentOrNull->Parent());
  Vec2 ref = AnchorRef(o->rect, parent);
  Frame f;
  f.pivotCanvas = {parent.pivotCanvas.x + parent.scale.x * (ref.x + o->localPosition.x),
                   parent.pivotCanvas.y + parent.scale.y * (ref.y + o->localPosition.y)};
  f.scale = {parent.scale.x * o->localScale.x, parent.scale.y * o->localScale.y};
  f.size = {(o->rect.anchorMax.x - o->rect.anchorMin.x) * parent.size.x + o->rect.size.x,
            (o->rect.anchorMax.y - o->rect.anchorMin.y) * parent.size.y + o->rect.size.y};
  f.pivot = o->rect.pivot;
  return f;
}
}  // namespace

Vec2 Object::AnchorReference() const {
  Frame parent = Parent() ? FrameOf(Parent(), Parent()->Parent()) : RootFrame();
  return AnchorRef(rect, parent);
}

Vec3 Object::WorldPosition() const {
  Frame f = FrameOf(this, Parent());
  return {f.pivotCanvas.x - CANVAS_WIDTH / 2, f.pivotCanvas.y - CANVAS_HEIGHT / 2, localPosition.z};
}

void Object::SetWorldPosition(Vec3 position) {
  Frame parent = Parent() ? FrameOf(Parent(), Parent()->Parent()) : RootFrame();
  Vec2 ref = AnchorRef(rect, parent);
  Vec2 target{position.x + CANVAS_WIDTH / 2, position.y + CANVAS_HEIGHT / 2};
  localPosition.x = parent.scale.x != 0 ? (target.x - parent.pivotCanvas.x) / parent.scale.x - ref.x : 0;
  localPosition.y = parent.scale.y != 0 ? (target.y - parent.pivotCanvas.y) / parent.scale.y - ref.y : 0;
  localPosition.z = position.z;
}

Vec2 Object::WorldScale() const {
  Vec2 s{localScale.x, localScale.y};
  for (const Object* p = Parent(); p; p = p->Parent()) {
    s.x *= p->localScale.x;
    s.y *= p->localScale.y;
  }
  return s;
}

Vec2 Object::Size() const { return FrameOf(this, Parent()).size; }

Rect Object::CanvasRect() const {
  Frame f = FrameOf(this, Parent());
  float w = f.size.x * f.scale.x, h = f.size.y * f.scale.y;
  return {f.pivotCanvas.x - f.pivot.x * w, f.pivotCanvas.y - f.pivot.y * h, w, h};
}

void Object::AttachComponent(std::unique_ptr<Component> component) {
  assert(!IsDestroyed() && "AddComponent on a destroyed object");
  Component* raw = component.get();
  raw->object_ = this;
  components_.push_back(std::move(component));
  if (world_.Building()) {
    world_.QueueAwake(raw);
  } else {
    raw->awoken_ = true;
    raw->Awake();
  }
}

void Object::MarkDead() {
  life_->alive = false;
  for (auto& c : children_) c->MarkDead();
}

void Object::Destroy() { world_.Destroy(this); }

void Object::DontDestroyOnLoad() {
  if (IsDestroyed()) return;
  if (parent_ == world_.persistentRoot_.get()) return;
  Vec3 pos = WorldPosition();
  Vec2 scale = WorldScale();
  std::unique_ptr<Object> owned = DetachFromParent();
  if (!owned) return;
  owned->parent_ = world_.persistentRoot_.get();
  world_.persistentRoot_->children_.push_back(std::move(owned));
  localScale = {scale.x, scale.y, localScale.z};
  SetWorldPosition(pos);
}

}  // namespace eng
