#include "app/web/TestTree.h"

#include <nlohmann/json.hpp>

#include "engine/Ui.h"
#include "engine/World.h"

namespace {

nlohmann::json Node(eng::Object* o) {
  eng::Rect r = o->CanvasRect();
  nlohmann::json j = {{"name", o->Name()},
                      {"shown", o->ShownSelf()},
                      {"visible", o->ShownInHierarchy()},
                      {"rect", {r.x, r.y, r.w, r.h}}};
  if (auto* label = o->GetComponent<eng::Label>()) j["text"] = label->text;
  if (auto* image = o->GetComponent<eng::Image>(); image && image->HasSprite())
    j["sprite"] = image->Sprite();
  if (auto* button = o->GetComponent<eng::Button>()) j["interactable"] = button->interactable;
  if (o->ChildCount() > 0) {
    nlohmann::json children = nlohmann::json::array();
    for (size_t i = 0; i < o->ChildCount(); ++i) children.push_back(Node(o->Child(i)));
    j["children"] = std::move(children);
  }
  return j;
}

}  // namespace

std::string TestTreeJson(eng::World& world) {
  world.Layout();
  nlohmann::json out = nlohmann::json::array();
  for (eng::Object* top : world.TopLevel()) out.push_back(Node(top));
  // Invalid UTF-8 in a label becomes U+FFFD rather than stopping the dump.
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
