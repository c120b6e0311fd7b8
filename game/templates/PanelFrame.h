#pragma once
// The frame every closable panel shares: a full-screen root named after the panel carrying its
// controller, the dimmed backdrop and the card that open with a pop and close by the animator's
// "Close" clip (whose end destroys the panel through AnimEvent), a title at the card's top and a
// close button in its top-right corner bound to the controller's OnClickCloseMenu.
#include <string>

#include "engine/Animator.h"
#include "engine/World.h"
#include "game/screens/AnimEvent.h"
#include "game/templates/Style.h"

namespace style {

template <class Controller>
struct PanelFrame {
  eng::Object* root;
  Controller* controller;
  eng::Object* body;
  eng::Animator* anim;
  eng::Object* card;
  eng::Label* title;
};

template <class Controller>
PanelFrame<Controller> MakePanel(eng::World& w, const std::string& name, eng::Vec2 size,
                                 const std::string& titleText, float titleSize, float titleWidth) {
  PanelFrame<Controller> p{};
  eng::Object* root = Screen(w, name);
  p.root = root;
  p.controller = root->AddComponent<Controller>();
  p.body = PanelBody(p.root, size);
  p.anim = PanelAnimator(p.body);
  AnimEvent::AddCloseClip(p.anim);
  p.card = p.body->FindChild("Card");
  const float top = -size.y / 2;
  p.title = Text(p.card, "TxtTitle", titleText, titleSize, PRIMARY, {0, top + 80}, {titleWidth, 90});
  p.title->bold = true;
  eng::Object* close = ButtonBox(p.card, "BtnClose", {size.x / 2 - 60, top + 70}, {76, 76}, RED, 38);
  Icon(close, "Icon", "UI/close", {0, 0}, {44, 44});
  close->GetComponent<eng::Button>()->Bind(p.controller, &Controller::OnClickCloseMenu);
  return p;
}

}  // namespace style
