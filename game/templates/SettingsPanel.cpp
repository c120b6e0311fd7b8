// "Prefabs/UISettings": the settings panel. The animated body carries the Animator with its open
// and close clips and the AnimEvent that removes the panel when the close clip ends.
#include "engine/Templates.h"
#include "engine/World.h"
#include "game/screens/AnimEvent.h"
#include "game/screens/UISettings.h"
#include "game/state/Const.h"
#include "game/templates/PanelFrame.h"
#include "game/templates/Style.h"
#include "game/templates/Templates.h"

using eng::Object;

namespace {

// A switch row: the switch's own icon on the left, its state icon (check or cross) on the right.
eng::Image* SwitchRow(Object* card, const std::string& name, const std::string& icon, float y,
                      UISettings* settings, void (UISettings::*handler)()) {
  Object* row = style::ButtonBox(card, name, {0, y}, {400, 110}, style::SLOT, 55);
  row->GetComponent<eng::Button>()->Bind(settings, handler);
  style::Icon(row, "Icon", icon, {-110, 0}, {80, 80});
  Object* state = style::Node(row, "State", {110, 0}, {76, 76});
  auto* img = state->AddComponent<eng::Image>();
  img->raycastTarget = false;
  img->cornerRadius = 38;
  return img;
}

}  // namespace

void RegisterSettingsPanel() {
  eng::Templates::Register(Const::PREFAB_PATH_UI_SETTINGS, [](eng::World& w) {
    auto [root, settings, body, anim, card, title] =
        style::MakePanel<UISettings>(w, Const::PREFAB_NAME_UI_SETTINGS, {600, 800}, "", 52, 420);

    Object* language = style::CaptionButton(card, "BtnLanguage", {0, -215}, {400, 96},
                                            style::SECONDARY, "TxtLanguage", "");
    language->GetComponent<eng::Button>()->Bind(settings, &UISettings::OnClickLanguage);
    // The player-name row: what it is over the name (or how to set one); it opens the entry.
    Object* name = style::ButtonBox(card, "BtnPlayerName", {0, -100}, {400, 96}, style::SLOT, 48);
    name->GetComponent<eng::Button>()->Bind(settings, &UISettings::OnClickPlayerName);
    auto* nameLabel = style::Text(name, "TxtPlayerNameLabel", "", style::MIN_TEXT_SIZE, style::TEXT,
                                  {0, -24}, {350, 40});
    nameLabel->wrap = false;
    auto* nameValue =
        style::Text(name, "TxtPlayerName", "", 30, style::PRIMARY, {0, 18}, {350, 44});
    nameValue->wrap = false;
    nameValue->bold = true;
    auto* music = SwitchRow(card, "BtnMusic", "UI/music", 22, settings, &UISettings::OnClickMusic);
    auto* sound = SwitchRow(card, "BtnSound", "UI/sound", 152, settings, &UISettings::OnClickSound);
    Object* credits = style::CaptionButton(card, "BtnCredits", {0, 288}, {400, 96}, style::PURPLE,
                                           "TxtCredits", "");
    credits->GetComponent<eng::Button>()->Bind(settings, &UISettings::OnClickCredits);

    settings->_TxtTitle = title;
    settings->_TxtLanguage = language->FindDescendant("TxtLanguage")->GetComponent<eng::Label>();
    settings->_TxtCredits = credits->FindDescendant("TxtCredits")->GetComponent<eng::Label>();
    settings->_TxtPlayerNameLabel = nameLabel;
    settings->_TxtPlayerName = nameValue;
    settings->_ImgMusic = music;
    settings->_ImgSound = sound;
    settings->_Anim = anim;
    return root;
  });
}
