#include "game/localisation/GameText.h"

#include <cassert>
#include <map>

#include "engine/Log.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "game/localisation/KeyText.h"
#include "game/localisation/LanguageOptions.h"
#include "game/state/Const.h"
#include "game/state/Game.h"

namespace {

// clang-format off
const std::vector<Language>& Table() {
  static const std::vector<Language> rows = {
      {KeyText::HOME_PLAY, "PLAY", "เล่น"},
      {KeyText::HOME_SETTINGS, "Settings", "ตั้งค่า"},
      {KeyText::HOME_LEADERBOARD, "Leaderboard", "ตารางคะแนน"},
      {KeyText::HOME_AWARDS, "Awards", "รางวัล"},
      {KeyText::HOME_RANKINGS, "Rankings", "อันดับ"},
      {KeyText::HOME_RATE, "Rate", "ให้คะแนน"},
      {KeyText::HOME_MORE_GAMES, "More games", "เกมอื่น"},
      {KeyText::HOME_MORE_APPS, "More apps", "แอปอื่น"},
      {KeyText::HOME_EXIT, "Exit", "ออก"},

      {KeyText::LOADING, "Loading...", "กำลังโหลด..."},

      {KeyText::GS_ACHIEVEMENTS, "Achievements", "ความสำเร็จ"},
      {KeyText::GS_LEADERBOARDS, "Leaderboards", "ตารางอันดับ"},
      {KeyText::GS_UNAVAILABLE, "Game services are not available.",
       "บริการเกมใช้งานไม่ได้บนเครื่องนี้"},
      {KeyText::GS_NOT_SIGNED_IN_ACHIEVEMENTS,
       "Not signed in. Set a player name in the settings to keep achievements.",
       "ยังไม่ได้ลงชื่อเข้าใช้ ตั้งชื่อผู้เล่นในหน้าตั้งค่าเพื่อเก็บความสำเร็จ"},
      {KeyText::GS_NOT_SIGNED_IN_SCORES,
       "Not signed in. Set a player name in the settings to keep scores.",
       "ยังไม่ได้ลงชื่อเข้าใช้ ตั้งชื่อผู้เล่นในหน้าตั้งค่าเพื่อเก็บคะแนน"},
      {KeyText::GS_UNLOCKED, "Unlocked", "ปลดล็อกแล้ว"},
      {KeyText::GS_LOCKED, "Locked", "ล็อกอยู่"},
      {KeyText::GS_PROGRESS, "{0}%", "{0}%"},
      {KeyText::GS_BEST, "Best {0}", "สูงสุด {0}"},
      {KeyText::GS_NO_SCORE, "No score yet", "ยังไม่มีคะแนน"},
      {KeyText::GS_SOLVED_IT, "Solved It (use the solve hint)", "เฉลยเลย (ใช้คำใบ้เฉลย)"},
      {KeyText::GS_LEVEL_1, "Level 1 (1 word solved)", "เลเวล 1 (ทายถูก 1 คำ)"},
      {KeyText::GS_LEVEL_5, "Level 5 (5 words solved)", "เลเวล 5 (ทายถูก 5 คำ)"},
      {KeyText::GS_LEVEL_10, "Level 10 (10 words solved)", "เลเวล 10 (ทายถูก 10 คำ)"},
      {KeyText::GS_LEVEL_50, "Level 50 (50 words solved)", "เลเวล 50 (ทายถูก 50 คำ)"},
      {KeyText::GS_REMOVED, "Removed (use the remove hint)", "ตัดออก (ใช้คำใบ้ลบตัวอักษร)"},
      {KeyText::GS_EXPOSED, "Exposed (use the reveal hint)", "เปิดโปง (ใช้คำใบ้เปิดตัวอักษร)"},
      {KeyText::GS_BOARD, "Velmora Tazuline", "Velmora Tazuline"},

      {KeyText::PLAYER_NAME, "Player name", "ชื่อผู้เล่น"},
      {KeyText::PLAYER_NAME_NOT_SET, "Tap to set", "แตะเพื่อตั้งชื่อ"},
      {KeyText::NAME_HINT, "Your achievements and scores are kept under this name.",
       "ความสำเร็จและคะแนนจะเก็บไว้ในชื่อนี้"},
      {KeyText::NAME_PLACEHOLDER, "Type your name", "พิมพ์ชื่อของคุณ"},
      {KeyText::NAME_INVALID, "Use 1 to 64 letters.", "ใช้ตัวอักษร 1 ถึง 64 ตัว"},
      {KeyText::NAME_NOT_SAVED, "Signed in, but the name could not be saved.",
       "ลงชื่อเข้าใช้แล้ว แต่บันทึกชื่อไม่ได้"},
      {KeyText::NAME_SAVE, "Save", "บันทึก"},
      {KeyText::NAME_CANCEL, "Cancel", "ยกเลิก"},

      {KeyText::MORE_APPS_TITLE, "More Games", "เกมอื่น ๆ"},

      {KeyText::CREDITS_UP, "Up", "ขึ้น"},
      {KeyText::CREDITS_DOWN, "Down", "ลง"},
      {KeyText::CREDITS_MISSING,
       "The credits of the pictures, sounds and fonts are listed in CREDITS.md.",
       "รายชื่อผู้สร้างภาพ เสียง และฟอนต์อยู่ในไฟล์ CREDITS.md"},
      {KeyText::CREDITS_VERSION, "Version {0}", "เวอร์ชัน {0}"},

      {KeyText::COINS_MISSING, "{0} more coins needed", "ต้องมีเหรียญเพิ่มอีก {0} เหรียญ"},
      {KeyText::COIN_MISSING, "1 more coin needed", "ต้องมีเหรียญเพิ่มอีก 1 เหรียญ"},
      {KeyText::SHARE_TEXT, "{0} - a Japanese word I learned in Velmora Tazuline",
       "{0} - คำศัพท์ภาษาญี่ปุ่นที่ฉันได้เรียนใน Velmora Tazuline"},
      {KeyText::SHARE_COPIED, "Copied", "คัดลอกแล้ว"},
      {KeyText::SHARE_FAILED, "Could not share", "แชร์ไม่สำเร็จ"},
      {KeyText::HOME_WORD, "Word {0} / {1}", "คำที่ {0} / {1}"},
      {KeyText::HOME_MY_WORDS, "My words", "คำของฉัน"},
      {KeyText::HOME_REVIEW, "Review · {0} due", "ทบทวน · {0} คำ"},
      {KeyText::HOME_STREAK, "{0}-day streak", "ต่อเนื่อง {0} วัน"},
      {KeyText::MY_WORDS_TITLE, "My words", "คำของฉัน"},
      {KeyText::MY_WORDS_DUE_TITLE, "Due today", "ทบทวนวันนี้"},
      {KeyText::MY_WORDS_GROUP, "{0}  {1} / {2}", "{0}  {1} / {2}"},
      {KeyText::MY_WORDS_EMPTY, "No words yet.\nPress Play to learn your first word!",
       "ยังไม่มีคำ\nกดเล่นเพื่อเรียนคำแรก!"},
      {KeyText::MY_WORDS_NONE_DUE, "Nothing to review today.\nCome back tomorrow!",
       "วันนี้ไม่มีคำให้ทบทวน\nพรุ่งนี้มาใหม่นะ!"},
      {KeyText::CATEGORY_PREFIX + "Animals", "Animals", "สัตว์"},
      {KeyText::CATEGORY_PREFIX + "Colors", "Colours", "สี"},
      {KeyText::CATEGORY_PREFIX + "Desserts", "Desserts", "ของหวาน"},
      {KeyText::CATEGORY_PREFIX + "Foods", "Foods", "อาหาร"},
      {KeyText::CATEGORY_PREFIX + "Fruits", "Fruits", "ผลไม้"},
      {KeyText::CATEGORY_PREFIX + "SexagenaryCycle", "Year animals", "ปีนักษัตร"},
      {KeyText::CATEGORY_PREFIX + "Vegetables", "Vegetables", "ผัก"},
      {KeyText::CATEGORY_PREFIX + "Zodiacs", "Star signs", "ราศี"},
      {KeyText::LINK_FAILED, "This link cannot be opened:\nno app on this device opens it.",
       "เปิดลิงก์นี้ไม่ได้\nไม่มีแอปในเครื่องนี้ที่เปิดได้"},

      {KeyText::AD_TAG, "AD", "โฆษณา"},
      {KeyText::AD_VIDEO, "Demo video", "วิดีโอตัวอย่าง"},
      {KeyText::AD_NOTE, "Watch to the end for your coins", "ดูจนจบเพื่อรับเหรียญ"},
      {KeyText::AD_SKIP, "Skip", "ข้าม"},

      {KeyText::SAVE_PROBLEM, "progress cannot be saved: {0}",
       "บันทึกความคืบหน้าไม่ได้: {0}"},
      {KeyText::SAVE_READ_ONLY, "the save folder is read-only",
       "โฟลเดอร์บันทึกเป็นแบบอ่านอย่างเดียว"},
      {KeyText::SAVE_FULL, "the storage is full", "พื้นที่จัดเก็บเต็ม"},
      {KeyText::SAVE_LOCKED, "another program is using the save file",
       "มีโปรแกรมอื่นกำลังใช้ไฟล์บันทึกอยู่"},
      {KeyText::SAVE_UNUSABLE, "the save file cannot be opened", "เปิดไฟล์บันทึกไม่ได้"},
  };
  return rows;
}
// clang-format on

const std::map<std::string, size_t, std::less<>>& Index() {
  static const std::map<std::string, size_t, std::less<>> index = [] {
    std::map<std::string, size_t, std::less<>> m;
    for (size_t i = 0; i < Table().size(); ++i) {
      bool added = m.emplace(Table()[i]._Key, i).second;
      assert(added && "GameText: two rows share a key; every key must be unique");
      (void)added;
    }
    return m;
  }();
  return index;
}

}  // namespace

const std::vector<Language>& GameText::Rows() { return Table(); }

bool GameText::Has(std::string_view key) { return Index().find(key) != Index().end(); }

std::string GameText::English(std::string_view key) {
  auto it = Index().find(key);
  return it == Index().end() ? std::string() : Table()[it->second]._EN;
}

bool GameText::Thai() {
  eng::World* world = eng::World::CurrentOrNull();
  return world && world->Prefs().GetInt(Const::KEY_LANGUAGE) != LanguageOptions::EN;
}

std::string GameText::Get(std::string_view key) {
  auto it = Index().find(key);
  if (it == Index().end()) {
    eng::Log::Error("[text] no key " + std::string(key));
    return std::string(key);
  }
  const Language& row = Table()[it->second];
  return Thai() ? row._TH : row._EN;
}

std::string GameText::Format(std::string_view key, std::initializer_list<std::string> args) {
  std::string text = Get(key);
  size_t i = 0;
  for (const std::string& arg : args) {
    const std::string mark = "{" + std::to_string(i++) + "}";
    for (size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + arg.size()))
      text.replace(at, mark.size(), arg);
  }
  return text;
}

void GameText::ApplyText(const std::string& text, eng::Label* label) {
  assert(label && "GameText needs a label: check the template has this text object");
  Game::instance()->_DBLanguage.SetFont(label);
  label->text = text;
}

void GameText::Apply(std::string_view key, eng::Label* label) { ApplyText(Get(key), label); }
