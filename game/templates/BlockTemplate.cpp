// "Prefabs/Block": one answer slot. A new slot is empty and links no tile.
#include "engine/Templates.h"
#include "engine/World.h"
#include "game/quiz/UIBlock.h"
#include "game/state/Const.h"
#include "game/templates/Style.h"
#include "game/templates/Templates.h"

void RegisterBlockTemplate() {
  eng::Templates::Register(Const::PREFAB_PATH_BLOCK, [](eng::World& w) {
    eng::Object* slot = w.Create("Block");
    slot->rect.size = {80, 92};
    style::Fill(slot, style::SLOT, 18);
    auto* button = slot->AddComponent<eng::Button>();
    auto* block = slot->AddComponent<UIBlock>();
    block->_IndexBtnGuessAnswer = -1;
    button->Bind(block, &UIBlock::OnClickBlock);
    eng::Object* underline = style::Node(slot, "Underline", {0, 36}, {52, 5});
    style::Fill(underline, style::CARD_EDGE, 2.5f)->raycastTarget = false;
    auto* label = style::Text(slot, "Text", "", 54, style::SLOT_TEXT, {0, -2}, {80, 92});
    label->bold = true;
    return slot;
  });
}
