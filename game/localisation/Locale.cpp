/*
 * Turns the stored language value into a generated table and answers text lookups from it.
 * Current() gets the value from the World's preferences and ForValue() maps it to a table; Find()
 * looks one key up, and Text() and Meaning() try English when the first lookup misses. Tables are
 * told apart by address: references into LanguageTables() use a prebuilt index, while a copied
 * table is searched row by row. KeyProblems() stands apart and compares the key sets of two
 * tables.
 */
#include "game/localisation/Locale.h"

#include <cassert>
#include <set>
#include <unordered_map>

#include "engine/Ui.h"
#include "engine/World.h"
#include "game/content/WordTable.h"
#include "game/state/Const.h"

namespace {

using KeyIndex = std::unordered_map<std::string_view, const std::string_view*>;

// One key index per generated table, in the order of LanguageTables(); built once, the tables
// never change.
const std::vector<KeyIndex>& Indexes() {
  static const std::vector<KeyIndex> indexes = [] {
    std::vector<KeyIndex> all;
    for (const LanguageTable& language : LanguageTables()) {
      KeyIndex& index = all.emplace_back();
      index.reserve(language.rows.size());
      // emplace keeps the first row when a key repeats, the same row a front-to-back search would
      // find. The stored pointers refer into the tables, so no text is copied.
      for (const TextRow& row : language.rows) index.emplace(row.key, &row.text);
    }
    return all;
  }();
  return indexes;
}

const LanguageTable* ByCode(std::span<const LanguageTable> languages, std::string_view code) {
  for (const LanguageTable& language : languages)
    if (language.code == code) return &language;
  return nullptr;
}

}  // namespace

std::span<const LanguageTable> Locale::Languages() { return LanguageTables(); }

const LanguageTable* Locale::WithCode(std::string_view code) { return ByCode(Languages(), code); }

const LanguageTable& Locale::English() {
  const LanguageTable* english = ByCode(Languages(), ENGLISH);
  assert(english && "the build always generates en.tsv's table");
  return *english;
}

const LanguageTable& Locale::ForValue(std::span<const LanguageTable> languages, int32_t stored) {
  assert(!languages.empty() && "Locale::ForValue needs at least one language");
  for (const LanguageTable& language : languages)
    if (language.value == stored) return language;
  // A stored 99 that no table claims, for instance, ends up here; the final front() is why the
  // list must hold at least one entry.
  const LanguageTable* fallback = ByCode(languages, FALLBACK);
  return fallback ? *fallback : languages.front();
}

const LanguageTable& Locale::Current() {
  eng::World* world = eng::World::CurrentOrNull();
  if (!world) return English();
  // Absent reads 0: English.
  return ForValue(world->Prefs().GetInt(Const::KEY_LANGUAGE));
}

const std::string_view* Locale::Find(const LanguageTable& language, std::string_view key) {
  std::span<const LanguageTable> generated = Languages();
  // A table from Languages() lies inside this array, so its offset is also its place in Indexes():
  // the third table is at offset 2 and uses index 2.
  if (!generated.empty() && &language >= generated.data() &&
      &language < generated.data() + generated.size()) {
    const KeyIndex& index = Indexes()[static_cast<size_t>(&language - generated.data())];
    auto it = index.find(key);
    return it == index.end() ? nullptr : it->second;
  }
  // A table of the caller's own (a test's): no index kept for it.
  for (const TextRow& row : language.rows)
    if (row.key == key) return &row.text;
  return nullptr;
}

const std::string_view* Locale::Text(std::string_view key) {
  const LanguageTable& language = Current();
  if (const std::string_view* text = Find(language, key)) return text;
  // When the current table is English itself, the miss is final and a second search would find
  // nothing new.
  return &language == &English() ? nullptr : Find(English(), key);
}

void Locale::ApplyFace(eng::Label* label) {
  assert(label && "Locale::ApplyFace needs a label: check the template has this text object");
  const LanguageTable& language = Current();
  label->font = std::string(language.face);
  if (language.lineSpacing != 1.0f) label->lineSpacing = language.lineSpacing;
}

std::string Locale::Meaning(const LanguageTable& language, int index) {
  std::span<const WordRow> words = WordRows();
  if (index < 0 || static_cast<size_t>(index) >= words.size()) return std::string();
  const WordRow& word = words[static_cast<size_t>(index)];
  const std::string key = "word." + std::string(word.folder) + "/" + std::string(word.picture);
  const std::string_view* text = Find(language, key);
  if (!text) text = Find(English(), key);
  return text ? std::string(*text) : std::string();
}

std::vector<std::string> Locale::KeyProblems(const LanguageTable& reference,
                                             const LanguageTable& other) {
  // Sets sort the keys and drop repeats, so the lines come out in key order, missing keys before
  // extra ones, whatever the row order of either table.
  std::set<std::string_view> have;
  for (const TextRow& row : other.rows) have.insert(row.key);
  std::set<std::string_view> want;
  for (const TextRow& row : reference.rows) want.insert(row.key);
  std::vector<std::string> problems;
  const std::string code(other.code);
  for (std::string_view key : want)
    if (!have.count(key)) problems.push_back(code + ": no key " + std::string(key));
  for (std::string_view key : have)
    if (!want.count(key)) problems.push_back(code + ": extra key " + std::string(key));
  return problems;
}
