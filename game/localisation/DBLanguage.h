#pragma once
// The UI text table: the fifteen "key_" texts of the language files and the font rule, a thin
// caller of Locale. The language is the saved KEY_LANGUAGE preference, read from the current
// World's preference store on every call, never cached (Locale says how a value names a language).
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
  // The saved language's face; a language with its own line spacing (Thai: 1.5) sets it too, the
  // others leave the spacing alone, so a label switched from Thai back to English keeps 1.5 until
  // its screen is built again.
  void SetFont(eng::Label* txt);
  // The key's text in the saved language; the empty text (and no log line) for an unknown key.
  std::string GetLanguage(const std::string& key);

 private:
  bool Has(const std::string& key) const;

  // Key to position in `_DB`.
  std::map<std::string, size_t, std::less<>> _DBLanguage;

 public:
  // The rows in table order (en.tsv's order), with their English and Thai texts. Read-only by
  // contract: the map refers into it.
  std::vector<Language> _DB;
};
