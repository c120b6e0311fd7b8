#pragma once
// One row of a text table as the English-and-Thai view the tables have always offered: its lookup
// key and its English and Thai texts (UTF-8, as labels store them). The language files hold every
// language; Locale reads them all.
#include <string>
#include <string_view>
#include <vector>

struct Language {
  std::string _Key;
  std::string _EN;
  std::string _TH;

  // The rows whose key begins with `prefix`, in en.tsv's order; a key the Thai file lacks gets
  // the English text.
  static std::vector<Language> RowsWithPrefix(std::string_view prefix);
};
