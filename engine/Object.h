#pragma once
// Objects, components and weak handles: the scene tree the game is written against.
//
// A scene is a tree of named objects. Each object has its own shown flag, an ordered list of
// children (child order is meaningful), a rectangle transform, and components. Objects are owned by
// the World; code keeps raw pointers only for the duration of a call and `Handle`s otherwise.
//
// Lifecycle of a component (see Component below for the hooks):
//   Awake      once, when its object is created; for a template or screen, after the whole tree exists
//   Start      once, at the start of the next frame's update pass, after every Awake of the same build
//   Update     once per frame while the object is shown in the hierarchy, in tree order
//   OnDestroy  once, at the end of the frame in which the object was destroyed, deepest objects first
// Destroying an object detaches it from its parent at once (it no longer counts as a child, Find no
// longer sees it, handles read empty) and frees it at the end of the frame, so the caller can finish.
#include <cassert>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Math.h"

namespace eng {

class World;
class Object;
class Component;

// Shared between an object and every handle to it or to its components.
struct LifeToken {
  bool alive = true;
};

const std::shared_ptr<LifeToken>& LifeOf(const Object* object);
const std::shared_ptr<LifeToken>& LifeOf(const Component* component);

// A weak reference to an object or a component; reads as empty once the object is destroyed.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* target) : ptr_(target) {
    if (target) life_ = LifeOf(target);
  }
  T* Get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
  T* operator->() const {
    T* p = Get();
    assert(p && "Handle used after its target was destroyed: test it first");
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return Get() != nullptr; }
  void Reset() {
    life_.reset();
    ptr_ = nullptr;
  }
  // True when both name the same target (also once it has been destroyed).
  bool SameTarget(const Handle& other) const { return ptr_ == other.ptr_; }

 private:
  std::shared_ptr<LifeToken> life_;
  T* ptr_ = nullptr;
};

// Rectangle transform, in reference units of the portrait canvas, y pointing down.
// Anchors are fractions of the parent's rectangle; the pivot is a fraction of the object's own.
// The object's size is (anchor span x parent size) + `size`; its pivot sits at the anchor reference
// point (the anchors interpolated by the pivot) plus the local position.
struct RectTransform {
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 size{100, 100};
};

// An axis-aligned rectangle on the canvas (x, y top-left).
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
  Vec2 Centre() const { return {x + w / 2, y + h / 2}; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

class Component {
 public:
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  Object& GetObject() const { return *object_; }
  World& GetWorld() const;

 protected:
  Component() = default;

 public:
  // Hooks, in the order documented at the top of this file. Defaults do nothing.
  virtual void Awake() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnDestroy() {}

 private:
  friend class Object;
  friend class World;
  Object* object_ = nullptr;
  bool awoken_ = false;
  bool started_ = false;
};

class Object {
 public:
  Object(World& world, std::string name);
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  World& GetWorld() const { return world_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // Own shown flag, and whether this object and all its ancestors are shown.
  bool ShownSelf() const { return shown_; }
  void SetShown(bool shown) { shown_ = shown; }
  bool ShownInHierarchy() const;
  bool IsDestroyed() const { return !life_->alive; }

  // Parent, or nullptr for a top-level object of the screen (or of the persistent root).
  Object* Parent() const;
  size_t ChildCount() const { return children_.size(); }
  Object* Child(size_t index) const;
  int SiblingIndex() const;
  // Creates a new, shown child at the end of the child list.
  Object* AddChild(std::string name);
  // Moves this object to the end of `parent`'s children (nullptr: the top level of the screen).
  // With keepWorld the pivot keeps its canvas position and the world scale is kept.
  void SetParent(Object* parent, bool keepWorld = true);
  // Direct child by name (hidden ones included), or nullptr.
  Object* FindChild(const std::string& name) const;
  // First object of that name in this subtree (depth-first, hidden ones included), or nullptr.
  Object* FindDescendant(const std::string& name);

  // Transform.
  Vec3 localPosition{};
  Vec3 localScale{1, 1, 1};
  RectTransform rect;
  float alpha = 1.0f;  // multiplies down the tree; animators fade with it

  // The pivot's position on the canvas, measured from the canvas centre; and the world scale.
  Vec3 WorldPosition() const;
  void SetWorldPosition(Vec3 position);
  Vec2 WorldScale() const;
  Vec2 Size() const;        // the rectangle's size before scale
  Rect CanvasRect() const;  // the object's rectangle on the canvas, scale applied

  // Components. AddComponent outside a template build calls Awake at once.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    AttachComponent(std::move(owned));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // This object first, then its descendants depth-first; hidden ones included.
  template <class T>
  T* GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (auto& child : children_)
      if (auto* t = child->GetComponentInChildren<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  // Destroys this object and everything below it (see the top of this file).
  void Destroy();
  // Keeps this object across screen loads: it moves to the persistent root, keeping its placement.
  void DontDestroyOnLoad();

 private:
  friend class World;
  friend const std::shared_ptr<LifeToken>& LifeOf(const Object*);
  void AttachComponent(std::unique_ptr<Component> component);
  std::unique_ptr<Object> DetachFromParent();
  void MarkDead();
  Vec2 AnchorReference() const;  // the anchor reference point in the parent's canvas space

  World& world_;
  std::string name_;
  bool shown_ = true;
  Object* parent_ = nullptr;  // the hidden root for top-level objects
  std::vector<std::unique_ptr<Object>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<LifeToken> life_;
};

}  // namespace eng
