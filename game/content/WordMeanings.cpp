// The meanings of the quiz words, in play order, as the English-and-Thai view the word card has
// always read: the language files' "word.<folder>/<picture>" rows (Locale::Meaning gives any
// language's).
#include "game/content/WordMeanings.h"

#include <vector>

#include "game/content/WordTable.h"
#include "game/localisation/Locale.h"

namespace {

struct Row {
  std::string picture, en, th;
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = [] {
    const LanguageTable* thai = Locale::WithCode("th");
    std::vector<Row> all;
    for (size_t i = 0; i < WordRows().size(); ++i) {
      const int index = static_cast<int>(i);
      all.push_back({std::string(WordRows()[i].picture), Locale::Meaning(Locale::English(), index),
                     Locale::Meaning(thai ? *thai : Locale::English(), index)});
    }
    return all;
  }();
  return rows;
}

// The records handed out point into Rows(), which lives as long as the process.
const std::vector<WordMeaning>& Meanings() {
  static const std::vector<WordMeaning> meanings = [] {
    std::vector<WordMeaning> all;
    for (const Row& row : Rows())
      all.push_back({row.picture.c_str(), row.en.c_str(), row.th.c_str()});
    return all;
  }();
  return meanings;
}

}  // namespace

const WordMeaning* GetWordMeaning(int index) {
  if (index < 0 || static_cast<size_t>(index) >= Meanings().size()) return nullptr;
  return &Meanings()[static_cast<size_t>(index)];
}

int WordMeaningCount() { return static_cast<int>(Meanings().size()); }
