#include "game/screens/Helper.h"

#include <cctype>

#include "engine/Log.h"
#include "engine/World.h"
#include "game/localisation/GameText.h"
#include "game/localisation/KeyText.h"
#include "game/screens/UIPopUp.h"
#include "game/state/Const.h"

eng::Object* Helper::InstantiatePrefab(const std::string& prefabPath, const std::string& name) {
  eng::Object* o = eng::World::Current().Instantiate(prefabPath);
  if (o) o->SetName(name);
  return o;
}

void Helper::RateUs() { OpenLink(Const::URL_RATE_US_AOS()); }

bool Helper::OpenLink(const std::string& url) {
  eng::World& world = eng::World::Current();
  world.SetLinkFailureHandler(
      [](const std::string&) { PopUp(GameText::Get(KeyText::LINK_FAILED)); });
  return world.OpenURL(url);
}

void Helper::PopUp(const std::string& msg) {
  if (eng::World::Current().Find(Const::PREFAB_NAME_POPUP)) return;
  eng::Object* popup = InstantiatePrefab(Const::PREFAB_PATH_POPUP, Const::PREFAB_NAME_POPUP);
  if (!popup) return;
  auto* controller = popup->GetComponent<UIPopUp>();
  if (!controller) {
    eng::Log::Error("[popup] template '" + Const::PREFAB_PATH_POPUP + "' has no UIPopUp on its root");
    popup->Destroy();
    return;
  }
  eng::Handle<UIPopUp> h(controller);
  controller->PopUpInit(msg, [h] {
    if (UIPopUp* p = h.Get()) p->DestroyPopup();
  }, Const::TXT_OK);
}

eng::Color Helper::SetHexToColor(const std::string& hex_color) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  const size_t n = hex_color.size();
  bool ok = (n == 7 || n == 9) && hex_color[0] == '#';
  int channels[4] = {255, 255, 255, 255};
  for (size_t i = 0; ok && i < (n - 1) / 2; ++i) {
    int hi = hex(hex_color[1 + 2 * i]), lo = hex(hex_color[2 + 2 * i]);
    if (hi < 0 || lo < 0) ok = false;
    else channels[i] = hi * 16 + lo;
  }
  if (!ok) {
    eng::Log::Error("[colour] not a colour: '" + hex_color + "' (expected #RRGGBBAA)");
    return {1, 1, 1, 1};
  }
  return eng::Color::Rgb255(channels[0], channels[1], channels[2], channels[3]);
}

void Helper::CreateUILoading() {
  if (eng::World::Current().Find(Const::PREFAB_NAME_LOADING)) return;
  InstantiatePrefab(Const::PREFAB_PATH_LOADING, Const::PREFAB_NAME_LOADING);
}

void Helper::DestroyLoading() {
  if (eng::Object* o = eng::World::Current().Find(Const::PREFAB_NAME_LOADING)) o->Destroy();
}
