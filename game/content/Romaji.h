#pragma once
// The reading of a kana word in Latin letters (modified Hepburn as the word card shows it): きゃ is
// "kya", a small っ/ッ doubles the next consonant ("tch" before ch), ー lengthens the vowel before
// it with a macron (ā ī ū ē ō), and ん before a vowel or y is written "n'". Other vowels are
// written letter by letter ("ぞう" is "zou").
#include <string>
#include <string_view>

// UTF-8 romaji for a hiragana or katakana text. Characters that are not kana are kept as they
// are, so a reading that still holds kana shows a letter this table does not know.
std::string Romaji(std::u16string_view kana);
