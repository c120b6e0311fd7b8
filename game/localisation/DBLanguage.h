#pragma once
// The UI text table: fifteen label texts in English and Thai, and the font rule. The language is
// the saved KEY_LANGUAGE preference (0 or absent: English; anything else: Thai), read from the
// current World's preference store on every call, never cached.
#include <map>
#include <string>
#include <vector>

#include "game/localisation/Language.h"

namespace eng {
class Label;
}

class DBLanguage {
 public:
  DBLanguage();

  // SetFont, then the key's text in the saved language. An unknown key logs "No key <key>" and
  // leaves the label's text as it was (the font is still applied).
  void SetLanguage(const std::string& key, eng::Label* txt);
  // The saved language's font; Thai also sets line spacing 1.5. English leaves the spacing alone,
  // so a label switched from Thai back to English keeps 1.5 until its screen is built again.
  void SetFont(eng::Label* txt);
  // The key's text in the saved language; the empty text (and no log line) for an unknown key.
  std::string GetLanguage(const std::string& key);

 private:
  const Language* Find(const std::string& key) const;
  static bool IsEnglish();

  // Key to position in `_DB`.
  std::map<std::string, size_t, std::less<>> _DBLanguage;
  std::string _ENFont;
  std::string _THFont;

 public:
  // The rows in table order. Read-only by contract: the map refers into it.
  std::vector<Language> _DB;
};
