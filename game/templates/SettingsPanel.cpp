// "Prefabs/UISettings": the settings panel. The animated body carries the Animator with its open
// and close clips and the AnimEvent that removes the panel when the close clip ends.
#include "engine/Templates.h"
#include "engine/World.h"
#include "game/localisation/Locale.h"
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

// The language list over the card: a veil that closes it when pressed, and a box hanging from the
// language button's top with one row per language, each caption its language's own name in its
// own face (so a player who cannot read the current language still finds theirs). Hidden until
// the language button opens it; the controller marks the saved language.
void LanguageList(Object* card, UISettings* settings, float top) {
  Object* list = style::Stretch(card, "LanguageList");
  Object* veil = style::Stretch(list, "BtnLanguageListClose");
  style::Fill(veil, {1, 1, 1, 0.82f}, 44);  // the card's corners
  veil->AddComponent<eng::Button>()->Bind(settings, &UISettings::OnClickCloseLanguageList);

  constexpr float ROW = 96, GAP = 14, PAD = 22, WIDTH = 440;
  const std::span<const LanguageTable> languages = Locale::Languages();
  const float n = static_cast<float>(languages.size());
  const eng::Vec2 size{WIDTH, n * ROW + (n - 1) * GAP + 2 * PAD};
  const eng::Vec2 at{0, top - PAD + size.y / 2};
  style::Shadow(list, at, size, 40);
  Object* box = style::Node(list, "LanguageBox", at, size);
  style::Fill(box, style::CARD, 40);
  float y = -size.y / 2 + PAD + ROW / 2;
  for (const LanguageTable& language : languages) {
    const std::string code(language.code);
    Object* row =
        style::CaptionButton(box, "BtnLanguage_" + code, {0, y}, {WIDTH - 2 * PAD, ROW},
                             style::SLOT, "TxtLanguage_" + code, std::string(language.name));
    const int32_t value = language.value;
    eng::Handle<UISettings> target(settings);
    row->GetComponent<eng::Button>()->BindFunction([target, value] {
      if (UISettings* s = target.Get()) s->OnClickLanguageChoice(value);
    });
    auto* caption = row->FindDescendant("TxtLanguage_" + code)->GetComponent<eng::Label>();
    caption->font = std::string(language.face);
    caption->color = style::TEXT;
    eng::Object* check = style::Node(row, "Check", {(WIDTH - 2 * PAD) / 2 - 52, 0}, {48, 48});
    style::Icon(check, "Icon", "UI/check", {0, 0}, {48, 48});
    check->SetShown(false);
    settings->_LanguageRows.push_back({value, style::FaceOf(row), caption, check});
    y += ROW + GAP;
  }
  list->SetShown(false);
  settings->_LanguageList = list;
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
    // Last, so it lies over every other control of the card while it is open.
    LanguageList(card, settings, -215 - 48);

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
