#pragma once
// The word database: the 167 quiz words in play order (tools/data/words.tsv, built into the
// program), never changed.
// Lookups by position go through the map; the count comes from the list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "game/content/Word.h"

class DBWord {
 public:
  DBWord();

  // The word's picture path, or nullptr (no text) when no word has that position.
  const std::string* GetImagePath(int index) const;
  // The word's answer, or nullptr (no text) when no word has that position.
  const std::u16string* GetAnswer(int index) const;
  // Whether the word's answer is hiragana; true when no word has that position.
  bool IsHiragana(int index) const;
  // The number of words in `_DB` (167).
  int Count() const { return static_cast<int>(_DB.size()); }

 private:
  const Word* Find(int index) const;

  // Key k names the record `_DB`[k]; the map holds list positions so the two always share the
  // same records, also in a copy.
  std::unordered_map<int32_t, size_t> _DBWord;

 public:
  // The words in play order. Read-only by contract: the map refers into it.
  std::vector<Word> _DB;
};
