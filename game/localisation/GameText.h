#pragma once
// The game's own text table: every caption, overlay, toast and card text the game adds beside the
// UI text table (DBLanguage), the language files' "txt_" rows, in the saved language (Locale;
// read on every call, never cached). Keys are the constants of KeyText. A text may hold numbered
// placeholders "{0}", "{1}", ... that Format fills.
//
// Main thread only (it reads the current World's preference store).
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "game/localisation/Language.h"

namespace eng {
class Label;
}

class GameText {
 public:
  GameText() = delete;

  // The key's text in the saved language. An unknown key is a slip in our own code: it is logged
  // as "[text] no key <key>" and the key itself is returned, so the gap shows on screen.
  static std::string Get(std::string_view key);
  // Get, with every "{i}" replaced by args[i]; a placeholder without an argument stays as it is.
  static std::string Format(std::string_view key, std::initializer_list<std::string> args);
  // The label gets the saved language's face and line spacing (Locale::ApplyFace, the UI text
  // table's rule) and the key's text.
  static void Apply(std::string_view key, eng::Label* label);
  // The label gets the font rule and a text already built (from Get or Format).
  static void ApplyText(const std::string& text, eng::Label* label);

  // The key's English text whatever the saved language (texts handed to a client that keeps
  // them in English); the empty text for an unknown key.
  static std::string English(std::string_view key);
  static bool Has(std::string_view key);
  // Every row with its English and Thai texts, in table order (tests walk it).
  static const std::vector<Language>& Rows();
};
