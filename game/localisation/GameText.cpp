#include "game/localisation/GameText.h"

#include <cassert>
#include <map>

#include "engine/Log.h"
#include "engine/Ui.h"
#include "game/localisation/Locale.h"

namespace {

// The game's own texts are the language files' "txt_" rows (the KeyText constants).
const std::vector<Language>& Table() {
  static const std::vector<Language> rows = Language::RowsWithPrefix("txt_");
  return rows;
}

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

std::string GameText::Get(std::string_view key) {
  auto it = Index().find(key);
  if (it == Index().end()) {
    eng::Log::Error("[text] no key " + std::string(key));
    return std::string(key);
  }
  const std::string_view* text = Locale::Text(key);
  return text ? std::string(*text) : std::string(key);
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
  Locale::ApplyFace(label);
  label->text = text;
}

void GameText::Apply(std::string_view key, eng::Label* label) { ApplyText(Get(key), label); }
