#pragma once
// What each quiz word means, in English and Thai, for the word card: the language files' meanings
// (Locale::Meaning gives them in any language), in the order of the word list.
#include <string>

struct WordMeaning {
  const char* picture;  // the picture name the row belongs to ("elephant"), a check on the order
  const char* en;
  const char* th;
};

// The meaning of the word at list position `index`, or nullptr when no word has that position.
const WordMeaning* GetWordMeaning(int index);
// The number of rows (one per word of the list).
int WordMeaningCount();
