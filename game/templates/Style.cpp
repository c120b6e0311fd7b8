/*
 * Builds the object trees that the templates are made of, and keeps a panel's backdrop in step
 * with its body while it runs. Node and its stretched and top-hung variants place an object, and
 * the larger builders add images, labels and buttons to it. Positions are offsets from the
 * parent's centre with y growing downward, and children added later lie over earlier ones, so the
 * order of calls decides what covers what. For a panel, PanelBody comes first and PanelAnimator
 * second; PanelLook then finds their objects by the names "Backdrop" and "Panel" in each update.
 */
#include "game/templates/Style.h"

#include <algorithm>
#include <cassert>

#include "engine/World.h"

namespace style {

eng::Object* Node(eng::Object* parent, const std::string& name, eng::Vec2 pos, eng::Vec2 size) {
  eng::Object* o = parent->AddChild(name);
  o->rect.size = size;
  o->localPosition = {pos.x, pos.y, 0};
  return o;
}

// Anchor and pivot both sit on the top edge, so a change of height moves only the bottom edge.
// Scroll content relies on this to keep its first row in place as it grows.
eng::Object* TopNode(eng::Object* parent, const std::string& name, eng::Vec2 size) {
  eng::Object* o = parent->AddChild(name);
  o->rect.anchorMin = o->rect.anchorMax = {0.5f, 0};
  o->rect.pivot = {0.5f, 0};
  o->rect.size = size;
  return o;
}

eng::ScrollView* VerticalScroll(eng::Object* parent, const std::string& name, eng::Vec2 pos,
                                eng::Vec2 size, const std::string& contentName) {
  auto* view = Node(parent, name, pos, size)->AddComponent<eng::ScrollView>();
  view->horizontal = false;
  view->vertical = true;
  view->content = TopNode(&view->GetObject(), contentName, size);
  return view;
}

// Five cells in three columns with a pitch of {100, 120} and firstRowY 0 give x = -100, 0, 100 at
// y = 0, then x = -50, 50 at y = 120. A count of zero gives an empty list, and columns below one
// count as one, which avoids a division by zero.
std::vector<eng::Vec2> CentredRows(size_t count, int columns, eng::Vec2 pitch, float firstRowY) {
  std::vector<eng::Vec2> cells;
  const size_t perRow = static_cast<size_t>(std::max(columns, 1));
  for (size_t i = 0; i < count; ++i) {
    const size_t row = i / perRow, column = i % perRow;
    // Cells in this row, fewer in a last row that is not full. The subtraction can't wrap, because
    // row * perRow is at most i, which is below count.
    const size_t inRow = std::min(perRow, count - row * perRow);
    const float x = (static_cast<float>(column) - static_cast<float>(inRow - 1) / 2) * pitch.x;
    cells.push_back({x, firstRowY + static_cast<float>(row) * pitch.y});
  }
  return cells;
}

eng::Object* Stretch(eng::Object* parent, const std::string& name) {
  eng::Object* o = parent->AddChild(name);
  // With the anchors on opposite corners the size is an addition to the parent's, so zero means an
  // exact fit.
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

// The image keeps its default raycastTarget, so callers turn it off on decoration that must let
// presses through to the control or backdrop behind.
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

eng::Image* Icon(eng::Object* parent, const std::string& name, const std::string& path,
                 eng::Vec2 pos, eng::Vec2 size) {
  eng::Object* o = Node(parent, name, pos, size);
  auto* img = o->AddComponent<eng::Image>();
  img->raycastTarget = false;
  // A missing picture still yields a node and an Image, so callers can use the result unchecked;
  // hiding it avoids a plain rectangle in its place.
  if (o->GetWorld().Resources().HasPicture(path))
    img->SetSprite(path);
  else
    img->invisible = true;
  return img;
}

eng::Color Darker(eng::Color c, float k) {
  return {c.r * (1 - k), c.g * (1 - k), c.b * (1 - k), c.a};
}

void PadHitArea(eng::Object* control, eng::Vec2 least) {
  assert(control->ChildCount() == 0 &&
         "PadHitArea: pad a control before adding its children, so they stay over its hit area");
  const eng::Vec2 size = control->rect.size;
  // A 76 x 76 close button gets an 88 x 88 area, 6 units beyond each side; a 230 x 88 button needs
  // none. Each axis is padded on its own.
  if (size.x >= least.x && size.y >= least.y) return;
  eng::Object* area =
      Node(control, "HitArea", {0, 0}, {std::max(size.x, least.x), std::max(size.y, least.y)});
  Fill(area, CARD)->invisible = true;
}

eng::Object* ButtonBox(eng::Object* parent, const std::string& name, eng::Vec2 pos, eng::Vec2 size,
                       eng::Color color, float radius) {
  eng::Object* o = Node(parent, name, pos, size);
  Fill(o, color, radius)->invisible = true;  // the hit area
  o->AddComponent<eng::Button>();
  // Must come before Base and Face: PadHitArea asserts that the control has no children yet.
  PadHitArea(o);
  constexpr float EDGE = 7;
  // Taller than the face by EDGE and moved down by half of it, so the tops line up and the rim
  // shows only below. At height 96 the face spans -48 to 48 and the base -48 to 55.
  eng::Object* base = Node(o, "Base", {0, EDGE / 2}, {size.x, size.y + EDGE});
  Fill(base, Darker(color, 0.22f), radius)->raycastTarget = false;
  eng::Object* face = Node(o, "Face", {0, 0}, size);
  Fill(face, color, radius)->raycastTarget = false;
  return o;
}

// Returns null for a null button, or one without a "Face" child or its Image.
eng::Image* FaceOf(eng::Object* button) {
  eng::Object* face = button ? button->FindChild("Face") : nullptr;
  return face ? face->GetComponent<eng::Image>() : nullptr;
}

eng::Object* CaptionButton(eng::Object* parent, const std::string& name, eng::Vec2 pos,
                           eng::Vec2 size, eng::Color color, const std::string& captionName,
                           const std::string& caption, const std::string& icon, float fontSize) {
  eng::Object* b = ButtonBox(parent, name, pos, size, color, size.y / 2);
  float textX = 0;
  if (!icon.empty()) {
    // The offsets scale with the height. On a 400 x 96 button the icon is about 60 wide, centred
    // 53 from the left edge. The caption moves right by 29, which puts its 342-wide box flush with
    // the right edge and leaves all the spare room on the icon's side.
    float s = size.y * 0.62f;
    Icon(b, "Icon", icon, {-size.x / 2 + size.y * 0.55f, 0}, {s, s});
    textX = size.y * 0.3f;
  }
  auto* label = Text(b, captionName, caption, fontSize, TEXT_LIGHT, {textX, 0},
                     {size.x - size.y * 0.6f, size.y});
  label->bold = true;
  return b;
}

eng::Object* PanelBody(eng::Object* root, eng::Vec2 size, eng::Color color) {
  eng::Object* dim = Stretch(root, "Backdrop");
  Fill(dim, DIM);  // an image: it keeps presses from reaching the screen beneath
  dim->alpha = 0;  // PanelLook fades it in with the body
  eng::Object* body = Node(root, "Panel", {0, 0}, size);
  Shadow(body, {0, 4}, size, 44);
  eng::Object* card = Stretch(body, "Card");
  Fill(card, color, 44);
  // Goes on the root, not the body, because it looks for both the backdrop and the body among its
  // own children.
  root->AddComponent<PanelLook>();
  return body;
}

eng::Animator* PanelAnimator(eng::Object* body, bool replayOnShow) {
  auto* anim = body->AddComponent<eng::Animator>();
  const eng::AnimClip open{"Open", 0.24f, {0.85f, 0.85f}, {1, 1}, 0, 1, {}};
  anim->AddClip(open);
  if (replayOnShow) {
    // The same clip under a second name, so that flipping PARAM_REOPEN always leads to the clip
    // that is not current, and the pop starts again.
    eng::AnimClip again = open;
    again.name = "Reopen";
    anim->AddClip(again);
    anim->AddTransition(PanelLook::PARAM_REOPEN, true, "Reopen");
    anim->AddTransition(PanelLook::PARAM_REOPEN, false, "Open");
    if (eng::Object* root = body->Parent())
      if (auto* look = root->GetComponent<PanelLook>()) look->replayOnShow = true;
  }
  return anim;
}

eng::Object* AppsGlyph(eng::Object* parent, const std::string& name, eng::Vec2 pos, float size,
                       eng::Color color) {
  eng::Object* glyph = Node(parent, name, pos, {size, size});
  // At size 100 the cells are 42 wide with centres at -29 and 29, so they reach the glyph's edge
  // and leave a gap of 16. The low bit of i picks the column and i / 2 the row.
  const float cell = size * 0.42f, step = size * 0.29f;
  for (int i = 0; i < 4; ++i) {
    eng::Object* sq = Node(glyph, "Square" + std::to_string(i),
                           {(i % 2 ? step : -step), (i / 2 ? step : -step)}, {cell, cell});
    Fill(sq, color, cell * 0.28f)->raycastTarget = false;
  }
  return glyph;
}

void PanelLook::Update() {
  eng::Object& root = GetObject();
  eng::Object* backdrop = root.FindChild("Backdrop");
  eng::Object* body = root.FindChild("Panel");
  if (!backdrop || !body) return;
  const uint64_t frame = GetWorld().FrameCount();
  // Updates in consecutive frames mean the panel stayed shown; a gap means it was hidden in
  // between. With 120 stored, frame 121 is ordinary and frame 300 is a new showing. Zero marks the
  // first update, when "Open" is the entry anyway.
  const bool shownAgain = lastFrame_ != 0 && lastFrame_ + 1 != frame;
  lastFrame_ = frame;
  auto* anim = body->GetComponent<eng::Animator>();
  // Replays only from a finished entry clip, so an entry still playing, or any other clip, is left
  // alone.
  if (shownAgain && replayOnShow && anim && !anim->Playing() &&
      (anim->CurrentClip() == "Open" || anim->CurrentClip() == "Reopen")) {
    anim->SetBool(PARAM_REOPEN, !anim->GetBool(PARAM_REOPEN));
    // The body's alpha still holds the finished clip's value here, so copying it would show the
    // full dim for a frame before the fade.
    backdrop->alpha = 0;  // the body's clip restarts from transparent in this frame
    return;
  }
  backdrop->alpha = body->alpha;
}

}  // namespace style
