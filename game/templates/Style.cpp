#include "game/templates/Style.h"

#include "engine/World.h"

namespace style {

eng::Object* Node(eng::Object* parent, const std::string& name, eng::Vec2 pos, eng::Vec2 size) {
  eng::Object* o = parent->AddChild(name);
  o->rect.size = size;
  o->localPosition = {pos.x, pos.y, 0};
  return o;
}

eng::Object* Stretch(eng::Object* parent, const std::string& name) {
  eng::Object* o = parent->AddChild(name);
  o->rect.anchorMin = {0, 0};
  o->rect.anchorMax = {1, 1};
  o->rect.size = {0, 0};
  return o;
}

eng::Object* Screen(eng::World& world, const std::string& name) {
  eng::Object* o = world.Create(name);
  o->rect.anchorMin = {0, 0};
  o->rect.anchorMax = {1, 1};
  o->rect.size = {0, 0};
  return o;
}

eng::Image* Fill(eng::Object* o, eng::Color color, float radius) {
  auto* img = o->AddComponent<eng::Image>();
  img->color = color;
  img->cornerRadius = radius;
  return img;
}

void Shadow(eng::Object* parent, eng::Vec2 pos, eng::Vec2 size, float radius) {
  eng::Object* s = Node(parent, "Shadow", {pos.x, pos.y + 6}, size);
  Fill(s, SHADOW, radius)->raycastTarget = false;
}

eng::Label* Text(eng::Object* parent, const std::string& name, const std::string& text, float size,
                 eng::Color color, eng::Vec2 pos, eng::Vec2 box) {
  eng::Object* o = Node(parent, name, pos, box);
  auto* label = o->AddComponent<eng::Label>();
  label->text = text;
  label->font = FONT;
  label->fontSize = size;
  label->color = color;
  return label;
}

eng::Image* Icon(eng::Object* parent, const std::string& name, const std::string& path, eng::Vec2 pos,
                 eng::Vec2 size) {
  eng::Object* o = Node(parent, name, pos, size);
  auto* img = o->AddComponent<eng::Image>();
  img->raycastTarget = false;
  if (o->GetWorld().Resources().HasPicture(path)) img->SetSprite(path);
  else img->invisible = true;
  return img;
}

eng::Object* ButtonBox(eng::Object* parent, const std::string& name, eng::Vec2 pos, eng::Vec2 size,
                       eng::Color color, float radius) {
  Shadow(parent, pos, size, radius);
  eng::Object* o = Node(parent, name, pos, size);
  Fill(o, color, radius);
  o->AddComponent<eng::Button>();
  return o;
}

eng::Object* CaptionButton(eng::Object* parent, const std::string& name, eng::Vec2 pos, eng::Vec2 size,
                           eng::Color color, const std::string& captionName, const std::string& caption,
                           const std::string& icon, float fontSize) {
  eng::Object* b = ButtonBox(parent, name, pos, size, color, size.y / 2);
  float textX = 0;
  if (!icon.empty()) {
    float s = size.y * 0.62f;
    Icon(b, "Icon", icon, {-size.x / 2 + size.y * 0.55f, 0}, {s, s});
    textX = size.y * 0.3f;
  }
  auto* label = Text(b, captionName, caption, fontSize, TEXT_LIGHT, {textX, 0}, {size.x - size.y * 0.6f, size.y});
  label->bold = true;
  return b;
}

eng::Object* PanelBody(eng::Object* root, eng::Vec2 size, eng::Color color) {
  eng::Object* dim = Stretch(root, "Backdrop");
  Fill(dim, DIM);  // an image: it keeps presses from reaching the screen beneath
  eng::Object* body = Node(root, "Panel", {0, 0}, size);
  Shadow(body, {0, 0}, size, 40);
  eng::Object* card = Stretch(body, "Card");
  Fill(card, color, 40);
  return body;
}

eng::Animator* PanelAnimator(eng::Object* body) {
  auto* anim = body->AddComponent<eng::Animator>();
  anim->AddClip(eng::AnimClip{"Open", 0.22f, {0.85f, 0.85f}, {1, 1}, 0, 1, {}});
  return anim;
}

}  // namespace style
