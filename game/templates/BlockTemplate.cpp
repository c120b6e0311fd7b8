// "Prefabs/Block": one answer slot, empty; what it holds is the quiz round's (game/quiz/Round.h).
#include "engine/Templates.h"
#include "engine/World.h"
#include "game/quiz/UIBlock.h"
#include "game/state/Const.h"
#include "game/templates/Style.h"
#include "game/templates/Templates.h"

void RegisterBlockTemplate() {
  eng::Templates::Register(Const::PREFAB_PATH_BLOCK, [](eng::World& w) {
    // A recessed well: a darker rim with the lighter slot colour inset, lower at the top so it
    // reads as sunk into the screen; the letter sits in the well.
    eng::Object* slot = w.Create("Block");
    slot->rect.size = {80, 100};
    style::Fill(slot, style::SLOT_RIM, 20);
    // A finger-sized hit area: wider than the well by the gap between two slots (the row's
    // spacing), so neighbouring slots' areas meet in the middle of the gap and never reach over
    // each other's wells.
    style::PadHitArea(slot);
    auto* button = slot->AddComponent<eng::Button>();
    auto* block = slot->AddComponent<UIBlock>();
    button->Bind(block, &UIBlock::OnClickBlock);
    eng::Object* well = style::Node(slot, "Well", {0, 3}, {72, 90});
    style::Fill(well, style::SLOT, 16)->raycastTarget = false;
    // Given by the hint: a gold wash in the well and a small bulb in its corner.
    eng::Object* given = style::Node(slot, "Given", {0, 3}, {72, 90});
    style::Fill(given, eng::Color{1.0f, 0.76f, 0.18f, 0.45f}, 16)->raycastTarget = false;
    style::Icon(given, "Bulb", "UI/hint", {24, -32}, {26, 26})->raycastTarget = false;
    given->SetShown(false);
    auto* label = style::Text(slot, "Text", "", 56, style::SLOT_TEXT, {0, 0}, {80, 100});
    label->bold = true;
    return slot;
  });
}
