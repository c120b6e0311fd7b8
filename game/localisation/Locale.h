#pragma once
// The one locale service: which language the player chose, and what a label shows in it (text,
// face and line spacing), read from the generated language tables (LanguageTable.h). The UI text
// table (DBLanguage), the game's own text table (GameText) and the word cards are thin callers.
//
// The saved language is KEY_LANGUAGE (0 English, 1 Thai, then one value per further language, as
// each language file's @value says), read from the current World's preference store on every
// call and never cached; a value that names no language reads as Thai, and without a World the
// language is English. Main thread only.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/localisation/LanguageTable.h"

namespace eng {
class Label;
}

class Locale {
 public:
  Locale() = delete;

  inline static constexpr std::string_view ENGLISH = "en";
  // The language an unknown stored value reads as.
  inline static constexpr std::string_view FALLBACK = "th";

  // Every language, in ascending value order (the settings panel's list).
  static std::span<const LanguageTable> Languages();
  static const LanguageTable& English();
  // The language whose file is <code>.tsv, or nullptr.
  static const LanguageTable* WithCode(std::string_view code);
  // The language `stored` names in `languages`; a value naming none gives the FALLBACK language
  // (or the first one when even that is missing). `languages` must not be empty.
  static const LanguageTable& ForValue(std::span<const LanguageTable> languages, int32_t stored);
  static const LanguageTable& ForValue(int32_t stored) { return ForValue(Languages(), stored); }
  // The saved language.
  static const LanguageTable& Current();

  // The key's text in `language`, or nullptr when `language` has no such key.
  static const std::string_view* Find(const LanguageTable& language, std::string_view key);
  // The key's text in the saved language; a key that language lacks gives the English text, and
  // a key English lacks too gives nullptr.
  static const std::string_view* Text(std::string_view key);

  // The saved language's face on the label, and its line spacing unless that is 1.0: a language
  // that keeps the layout's spacing leaves the label's as it is, so a label switched from Thai
  // back to English keeps Thai's spacing until its screen is built again.
  static void ApplyFace(eng::Label* label);

  // The meaning of the quiz word at list position `index` in `language` (English where that
  // language lacks it); the empty text when no word has that position.
  static std::string Meaning(const LanguageTable& language, int index);
  static std::string Meaning(int index) { return Meaning(Current(), index); }

  // What keeps `other` from holding exactly the keys of `reference`: one line per missing or extra
  // key, "<code>: no key <key>" or "<code>: extra key <key>"; empty when the key sets agree.
  static std::vector<std::string> KeyProblems(const LanguageTable& reference,
                                              const LanguageTable& other);
};
