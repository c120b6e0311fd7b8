// "Prefabs/Loading": the loading overlay, a dim full-screen backdrop that swallows presses while
// something online is being fetched, with a short note.
#include "engine/Templates.h"
#include "engine/World.h"
#include "game/localisation/GameText.h"
#include "game/localisation/KeyText.h"
#include "game/state/Const.h"
#include "game/templates/Style.h"
#include "game/templates/Templates.h"

void RegisterLoadingTemplate() {
  eng::Templates::Register(Const::PREFAB_PATH_LOADING, [](eng::World& w) {
    eng::Object* root = style::Screen(w, Const::PREFAB_NAME_LOADING);
    style::Fill(root, style::DIM);
    eng::Object* card = style::Node(root, "Card", {0, 0}, {360, 140});
    style::Fill(card, style::CARD, 40)->raycastTarget = false;
    style::Icon(card, "Coin", "UI/coin", {-110, 0}, {70, 70});
    auto* label = style::Text(card, "TxtLoading", "", 38, style::TEXT, {40, 0}, {220, 140});
    GameText::Apply(KeyText::LOADING, label);
    label->bold = true;
    return root;
  });
}
