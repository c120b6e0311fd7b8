/*
 * Walks the English table and looks each matching key up in the Thai one, so a key that exists in
 * Thai alone gives no row.
 */
#include "game/localisation/Language.h"

#include "game/localisation/Locale.h"

std::vector<Language> Language::RowsWithPrefix(std::string_view prefix) {
  const LanguageTable* thai = Locale::WithCode("th");
  std::vector<Language> rows;
  for (const TextRow& row : Locale::English().rows) {
    if (row.key.substr(0, prefix.size()) != prefix) continue;
    const std::string_view* th = thai ? Locale::Find(*thai, row.key) : nullptr;
    rows.push_back({std::string(row.key), std::string(row.text), std::string(th ? *th : row.text)});
  }
  return rows;
}
