#include "game/content/DBWord.h"

#include <cassert>

#include "game/content/WordTable.h"

DBWord::DBWord() {
  // Play order: players' saved positions and the pictures depend on it, so a word keeps its place
  // and picture for good; only its letters may be mended. Every answer is the word as a Japanese
  // speaker writes it (standard kana spelling), since the player must spell it letter by letter.
  // The rows are tools/data/words.tsv, generated into the build (WordTable.h).
  _DB.reserve(WordRows().size());
  for (const WordRow& row : WordRows())
    _DB.push_back({"Quizs/" + std::string(row.folder) + "/" + std::string(row.picture),
                   std::u16string(row.answer), row.isHiragana, row.partStarts});
  for (size_t k = 0; k < _DB.size(); ++k) _DBWord.emplace(static_cast<int32_t>(k), k);
}

const Word* DBWord::Find(int index) const {
  auto it = _DBWord.find(index);
  if (it == _DBWord.end()) return nullptr;
  assert(it->second < _DB.size() && "DBWord::_DB was changed after construction; it is read-only");
  return &_DB[it->second];
}

const std::string* DBWord::GetImagePath(int index) const {
  const Word* word = Find(index);
  return word ? &word->_Image : nullptr;
}

const std::u16string* DBWord::GetAnswer(int index) const {
  const Word* word = Find(index);
  return word ? &word->_Answer : nullptr;
}

bool DBWord::IsHiragana(int index) const {
  const Word* word = Find(index);
  return word ? word->_IsHiragana : true;
}
