#pragma once
// The reading of a kana word in Latin letters, modified Hepburn as the word card shows it: きゃ is
// "kya", a small っ/ッ doubles the next consonant ("tch" before ch), ん before a vowel or y is
// written "n'", and a long vowel is one vowel with a macron (ā ī ū ē ō):
//  - ー lengthens the vowel before it: ラーメン "rāmen", ビーバー "bībā";
//  - inside one part of a word, o + u and o + o are ō (ぞう "zō", おおかみ "ōkami"), u + u is ū
//    (きゅうり "kyūri"), and a + a, e + e are ā, ē (おかあさん "okāsan");
//  - i + i and e + i stay two letters (きいろ "kiiro", えいが "eiga");
//  - where two parts meet (a compound, a verb's ending う) the vowels stay two letters: おうしざ is
//    o + ushi + za, "oushiza". The word list marks those meetings (Word::_PartStarts).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// UTF-8 romaji for a hiragana or katakana text whose parts begin at the PartAt bits of
// `partStarts` (0: the text is one part). Characters that are not kana are kept as they are, so
// a reading that still holds kana shows a letter this table does not know.
std::string Romaji(std::u16string_view kana, uint32_t partStarts);

// The romaji of a quiz answer: a text that is an answer of the word list reads with that word's
// part marks, any other text as one part.
std::string Romaji(std::u16string_view kana);

// --- The other way: typed romaji to kana --------------------------------------------------------

// The hiragana a whole romaji syllable spells, in the order they are tried: "zo" ぞ, "kyu" きゅ,
// "ji" じ then ぢ, "ti" てぃ (as the word card writes it) then ち; Hepburn and the common
// alternatives (shi/si, chi/ti, tsu/tu, fu/hu, ji/zi, sha/sya, ...), small letters with x or l
// ("xtsu" っ, "lya" ゃ) and "-" for ー.
// Empty when `romaji` spells none. "n" alone is ん.
std::vector<std::u16string> KanaOfRomaji(std::string_view romaji);
// `romaji` begins a syllable of that table but is not all of one ("k", "ky", "ts"; "n" begins
// "na" and is ん too).
bool BeginsRomaji(std::string_view romaji);

// Latin letters typed one at a time, read as kana the way a Japanese input method reads them,
// against the kana a quiz offers: a syllable is read when it is complete; "n" is ん before a
// consonant other than y, as "nn" or "n'", or at once when no syllable of the n row is offered;
// a doubled consonant ("kk", "tt", "pp", "ss"; "tc" before ch) is っ. Plain C++, no screen.
class RomajiReader {
 public:
  enum class Kind {
    Wait,     // the letters so far begin a syllable
    Kana,     // `kana` is read and offered; the letters it took are gone
    NoMatch,  // nothing offered is spelled: the pending letters are dropped
  };
  struct Step {
    Kind kind = Kind::Wait;
    std::u16string kana;  // hiragana (or ー)
  };
  // Whether a hiragana text can be placed now (every letter of it is offered).
  using Offered = std::function<bool(std::u16string_view hiragana)>;

  // Reads one more typed letter (a..z in either case, '-', '\''); any other character drops the
  // pending letters as NoMatch.
  Step Type(char letter, const Offered& offered);
  // The letters typed and not yet read.
  const std::string& Pending() const { return _Pending; }
  void Clear() {
    _Pending.clear();
    _AfterQuickN = false;
  }

 private:
  std::string _Pending;
  bool _AfterQuickN = false;  // the last letter read a lone "n" as ん at once
};

// A hiragana letter as its katakana twin (ぁ..ゖ); anything else as it is.
char16_t ToKatakana(char16_t hiragana);
// A katakana letter as its hiragana twin (ァ..ヶ); anything else as it is.
char16_t ToHiraganaLetter(char16_t katakana);
