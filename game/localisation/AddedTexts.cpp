#include "game/localisation/AddedTexts.h"

#include <map>

#include "engine/Log.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "game/localisation/LanguageOptions.h"
#include "game/state/Const.h"
#include "game/state/Game.h"

namespace {

struct Row {
  const char* en;
  const char* th;
};

const std::map<std::string, Row, std::less<>>& Table() {
  static const std::map<std::string, Row, std::less<>> rows = {
      // The hint the balance cannot pay.
      {"key_toast_coins_missing", {"{n} more coins needed", "ต้องมีเหรียญเพิ่มอีก {n} เหรียญ"}},
      {"key_toast_coin_missing", {"1 more coin needed", "ต้องมีเหรียญเพิ่มอีก 1 เหรียญ"}},
      // The share button: "<word card> <tail>".
      {"key_share_text",
       {"{card} - a Japanese word I learned in Velmora Tazuline",
        "{card} - คำศัพท์ภาษาญี่ปุ่นที่ฉันได้เรียนใน Velmora Tazuline"}},
      {"key_toast_copied", {"Copied", "คัดลอกแล้ว"}},
      {"key_toast_share_failed", {"Could not share", "แชร์ไม่สำเร็จ"}},
      // A link the device has no program for.
      {"key_link_failed",
       {"This link cannot be opened:\nno app on this device opens it.",
        "เปิดลิงก์นี้ไม่ได้\nไม่มีแอปในเครื่องนี้ที่เปิดได้"}},
      // The home screen's progress row.
      {"key_home_word", {"Word {n} / 167", "คำที่ {n} / 167"}},
  };
  return rows;
}

bool IsEnglish() {
  return eng::World::Current().Prefs().GetInt(Const::KEY_LANGUAGE) == LanguageOptions::EN;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

}  // namespace

namespace AddedTexts {

std::string Get(const std::string& key, long long n) {
  auto it = Table().find(key);
  if (it == Table().end()) {
    eng::Log::Error("[texts] no text for key " + key);
    return {};
  }
  std::string text = IsEnglish() ? it->second.en : it->second.th;
  ReplaceAll(text, "{n}", std::to_string(n));
  return text;
}

void Apply(const std::string& key, eng::Label* label, long long n) {
  if (!label) return;
  Game::instance()->_DBLanguage.SetFont(label);
  label->text = Get(key, n);
}

}  // namespace AddedTexts
