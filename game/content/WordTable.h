#pragma once
// The quiz word list (tools/data/words.tsv) as the build turns it into a table:
// tools/make_tables.py writes the definition of WordRows() into the build folder. DBWord builds
// its records from it; the asset build reads the same file for the pictures.
#include <cstdint>
#include <span>
#include <string_view>

struct WordRow {
  std::string_view folder;   // under Quizs/: "Animals"
  std::string_view picture;  // "elephant"
  std::u16string_view answer;
  bool isHiragana;
  uint32_t partStarts;  // Word::_PartStarts: the PartAt bits of the letters that begin a part
};

// The words in play order.
std::span<const WordRow> WordRows();
