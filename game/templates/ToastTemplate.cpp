// "Prefabs/Toast": a dark rounded strip with one line of light text, over the middle of the
// screen; nothing in it takes presses.
#include "engine/Templates.h"
#include "engine/World.h"
#include "game/screens/UIToast.h"
#include "game/templates/Style.h"
#include "game/templates/Templates.h"

void RegisterToastTemplate() {
  eng::Templates::Register(UIToast::PREFAB_PATH, [](eng::World& w) {
    eng::Object* root = style::Screen(w, "Toast");
    auto* toast = root->AddComponent<UIToast>();
    eng::Object* strip = style::Node(root, "Strip", {0, -40}, {620, 88});
    style::Fill(strip, eng::Color{0.16f, 0.11f, 0.09f, 0.88f}, 44)->raycastTarget = false;
    auto* label = style::Text(strip, "TxtToast", "", 34, style::TEXT_LIGHT, {0, 0}, {580, 88});
    label->bold = true;
    label->wrap = false;
    toast->_TxtToast = label;
    return root;
  });
}
