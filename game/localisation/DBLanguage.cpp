#include "game/localisation/DBLanguage.h"

#include <cassert>

#include "engine/Log.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "game/localisation/KeyLanguage.h"
#include "game/localisation/LanguageOptions.h"
#include "game/state/Const.h"

namespace {
constexpr float THAI_LINE_SPACING = 1.5f;
}

DBLanguage::DBLanguage() : _ENFont("Fonts/Nikumaru"), _THFont("Fonts/Nikumaru") {
  // clang-format off
  _DB = {
      {KeyLanguage::TITLE, "Velmora", "Velmora"},
      {KeyLanguage::TITLE2, "Tazuline", "Tazuline"},
      {KeyLanguage::SETTINGS, "Settings", "ตั้งค่า"},
      {KeyLanguage::LANGUAGE, "English", "ไทย"},
      {KeyLanguage::CREDITS, "Credits", "เครดิต"},
      {KeyLanguage::LEADERBOARD, "Leaderboard", "ลีดเดอร์บอร์ด"},
      {KeyLanguage::FREE_COINS_WATCH_VIDEO, "FREE COINS!\nWATCH A VIDEO", "รับเหรียญฟรี!\nดูวิดีโอ"},
      {KeyLanguage::WATCH_VIDEO, "WATCH", "ดูวิดีโอ"},
      {KeyLanguage::NEXT, "NEXT", "ถัดไป"},
      {KeyLanguage::GAME_COMPLETE, "Good Job!!\nYou are complete the entire game.", "สำเร็จ!!\nคุณทายคำศัพท์ได้หมดทุกคำแล้ว"},
      {KeyLanguage::BACK, "BACK", "กลับ"},
      {KeyLanguage::RATE_US, "RATE US", "ให้คะแนน"},
      {KeyLanguage::FREE_COINS_RATE_US, "Having fun?\nLeave us a great rating!", "5 ดาวของคุณจะเป็นกำลังใจให้ผู้พัฒนา\nหรือแสดงความคิดเห็นเพื่อพัฒนาแอพให้ดีขึ้น"},
      {KeyLanguage::FREE_COINS_SHARE, "FREE COINS!\nSHARE THE WORD", "รับเหรียญฟรี!\nแชร์คำนี้ให้เพื่อน"},
      {KeyLanguage::SHARE, "SHARE", "แชร์"},
  };
  // clang-format on
  for (size_t i = 0; i < _DB.size(); ++i) {
    bool added = _DBLanguage.emplace(_DB[i]._Key, i).second;
    assert(added && "DBLanguage: two rows share a key; every key must be unique");
    (void)added;
  }
}

bool DBLanguage::IsEnglish() {
  return eng::World::Current().Prefs().GetInt(Const::KEY_LANGUAGE) == LanguageOptions::EN;
}

const Language* DBLanguage::Find(const std::string& key) const {
  auto it = _DBLanguage.find(key);
  if (it == _DBLanguage.end()) return nullptr;
  assert(it->second < _DB.size() &&
         "DBLanguage::_DB was changed after construction; it is read-only");
  return &_DB[it->second];
}

void DBLanguage::SetFont(eng::Label* txt) {
  assert(txt && "DBLanguage::SetFont needs a label: check the template has this text object");
  if (IsEnglish()) {
    txt->font = _ENFont;
  } else {
    txt->font = _THFont;
    txt->lineSpacing = THAI_LINE_SPACING;
  }
}

void DBLanguage::SetLanguage(const std::string& key, eng::Label* txt) {
  assert(txt && "DBLanguage::SetLanguage needs a label: check the template has this text object");
  SetFont(txt);
  const Language* row = Find(key);
  if (!row) {
    eng::Log::Info("No key " + key);
    return;
  }
  txt->text = IsEnglish() ? row->_EN : row->_TH;
}

std::string DBLanguage::GetLanguage(const std::string& key) {
  const Language* row = Find(key);
  if (!row) return std::string();
  return IsEnglish() ? row->_EN : row->_TH;
}
