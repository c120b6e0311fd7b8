#include "game/content/Romaji.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "engine/Text.h"
#include "game/content/DBWord.h"

namespace {

constexpr char16_t SOKUON = u'っ';
constexpr char16_t MORA_N = u'ん';
constexpr char16_t LONG_MARK = u'ー';

// Katakana letters as their hiragana twins; the long mark and everything else as they are.
char16_t ToHiragana(char16_t c) {
  if (c >= u'ァ' && c <= u'ヶ') return static_cast<char16_t>(c - 0x60);
  return c;
}

// The romaji of one plain (full-size) kana, or nothing.
std::optional<std::string_view> Plain(char16_t c) {
  // Hiragana from ぁ (U+3041) to ゖ (U+3096), in code order; small letters are handled by the
  // caller but read here on their own as their full-size sound.
  static constexpr std::array<std::string_view, 0x56> TABLE = {
      "a",  "a",  "i",   "i",  "u",  "u",   "e",  "e",   "o",  "o",  "ka", "ga", "ki", "gi", "ku",
      "gu", "ke", "ge",  "ko", "go", "sa",  "za", "shi", "ji", "su", "zu", "se", "ze", "so", "zo",
      "ta", "da", "chi", "ji", "",   "tsu", "zu", "te",  "de", "to", "do", "na", "ni", "nu", "ne",
      "no", "ha", "ba",  "pa", "hi", "bi",  "pi", "fu",  "bu", "pu", "he", "be", "pe", "ho", "bo",
      "po", "ma", "mi",  "mu", "me", "mo",  "ya", "ya",  "yu", "yu", "yo", "yo", "ra", "ri", "ru",
      "re", "ro", "wa",  "wa", "i",  "e",   "o",  "n",   "vu", "ka", "ke"};
  if (c < u'ぁ' || c > u'ゖ' || c == SOKUON) return std::nullopt;
  return TABLE[static_cast<size_t>(c - u'ぁ')];
}

bool IsSmallY(char16_t c) { return c == u'ゃ' || c == u'ゅ' || c == u'ょ'; }
bool IsSmallVowel(char16_t c) {
  return c == u'ぁ' || c == u'ぃ' || c == u'ぅ' || c == u'ぇ' || c == u'ぉ';
}
bool IsVowel(char c) { return c == 'a' || c == 'i' || c == 'u' || c == 'e' || c == 'o'; }
bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// One syllable: a kana with the small letter that joins it, or a mark the second pass resolves.
struct Syllable {
  std::string text;   // romaji; empty for a mark
  char16_t mark = 0;  // SOKUON, MORA_N or LONG_MARK
  char16_t kana = 0;  // the first letter, as hiragana
  size_t at = 0;      // the first letter's position in the text
};

// The vowel a plain vowel kana lengthens when it follows `before` inside one part of a word, or 0
// when the two stay two letters (i + i, e + i, and any other pair).
char LongVowel(char before, char16_t kana) {
  switch (kana) {
    case u'う':
      return before == 'o' || before == 'u' ? before : 0;
    case u'お':
      return before == 'o' ? 'o' : 0;
    case u'あ':
      return before == 'a' ? 'a' : 0;
    case u'え':
      return before == 'e' ? 'e' : 0;
    default:
      return 0;
  }
}

std::string Macron(char vowel) {
  switch (vowel) {
    case 'a':
      return "ā";
    case 'i':
      return "ī";
    case 'u':
      return "ū";
    case 'e':
      return "ē";
    default:
      return "ō";
  }
}

}  // namespace

std::string Romaji(std::u16string_view kana, uint32_t partStarts) {
  std::vector<Syllable> syllables;
  for (size_t i = 0; i < kana.size(); ++i) {
    const char16_t c = ToHiragana(kana[i]);
    const size_t at = i;
    if (c == SOKUON || c == MORA_N || c == LONG_MARK) {
      syllables.push_back({"", c, c, at});
      continue;
    }
    std::optional<std::string_view> plain = Plain(c);
    if (!plain) {
      syllables.push_back({eng::ToUtf8(std::u16string(1, kana[i])), 0, c, at});
      continue;
    }
    std::string text(*plain);
    const char16_t next = i + 1 < kana.size() ? ToHiragana(kana[i + 1]) : 0;
    if (IsSmallY(next) && EndsWith(text, "i") && text.size() > 1) {
      // きゃ kya, しゃ sha, ちゃ cha, じゃ ja.
      text.pop_back();
      const std::string_view y = *Plain(next);
      if (EndsWith(text, "sh") || EndsWith(text, "ch") || EndsWith(text, "j"))
        text += y.substr(1);
      else
        text += y;
      ++i;
    } else if (IsSmallVowel(next) && !IsSmallVowel(c)) {
      // Loan-word sounds: ファ fa, ティ ti, ウィ wi, シェ she, ヴァ va.
      const std::string_view v = *Plain(next);
      if (text == "u")
        text = "w";
      else if (IsVowel(text.back()))
        text.pop_back();
      text += v;
      ++i;
    }
    syllables.push_back({std::move(text), 0, c, at});
  }

  std::string out;
  // The plain vowel that the last syllable ended `out` with, which a vowel kana right after it may
  // lengthen; 0 after a mark, a long vowel already written, or a syllable ending otherwise.
  char lastVowel = 0;
  for (size_t i = 0; i < syllables.size(); ++i) {
    const Syllable& s = syllables[i];
    const std::string* following = nullptr;
    for (size_t j = i + 1; j < syllables.size() && !following; ++j)
      if (!syllables[j].mark)
        following = &syllables[j].text;
      else
        break;
    switch (s.mark) {
      case SOKUON:
        // Doubles the next consonant; before ch it is t. At the end or before a vowel it is
        // not written.
        if (following && !following->empty() && !IsVowel((*following)[0])) {
          out += EndsWith(following->substr(0, 2), "ch") ? 't' : (*following)[0];
        }
        break;
      case MORA_N:
        out += "n";
        if (following && !following->empty() &&
            (IsVowel((*following)[0]) || (*following)[0] == 'y'))
          out += "'";
        break;
      case LONG_MARK:
        if (!out.empty() && IsVowel(out.back())) {
          const char v = out.back();
          out.pop_back();
          out += Macron(v);
        }
        break;
      default: {
        const bool newPart = s.at < 32 && (partStarts >> s.at & 1u) != 0;
        // Only a vowel kana of its own joins: ウィ after ド is "wi", never part of a long vowel.
        const bool plainVowel = s.text.size() == 1 && IsVowel(s.text[0]);
        const char joined = lastVowel && plainVowel && !newPart ? LongVowel(lastVowel, s.kana) : 0;
        if (joined) {
          out.pop_back();
          out += Macron(joined);
          lastVowel = 0;
          continue;
        }
        out += s.text;
        lastVowel = !s.text.empty() && IsVowel(s.text.back()) ? s.text.back() : 0;
        continue;
      }
    }
    lastVowel = 0;
  }
  return out;
}

std::string Romaji(std::u16string_view kana) {
  // The list is part of the program; this copy is built once, at the first reading.
  static const DBWord WORDS;
  for (const Word& word : WORDS._DB)
    if (word._Answer == kana) return Romaji(kana, word._PartStarts);
  return Romaji(kana, 0);
}

// --- Typed romaji to kana ------------------------------------------------------------------------

namespace {

struct RomajiRow {
  std::string_view romaji;
  std::u16string_view kana[2];  // in the order they are tried; the second may be empty
};

// Every syllable a learner may type. Kept in one table so the prefix rule and the reading agree.
constexpr RomajiRow ROMAJI_ROWS[] = {
    {"a", {u"あ"}},
    {"i", {u"い"}},
    {"u", {u"う"}},
    {"e", {u"え"}},
    {"o", {u"お", u"を"}},
    {"ka", {u"か"}},
    {"ki", {u"き"}},
    {"ku", {u"く"}},
    {"ke", {u"け"}},
    {"ko", {u"こ"}},
    {"ga", {u"が"}},
    {"gi", {u"ぎ"}},
    {"gu", {u"ぐ"}},
    {"ge", {u"げ"}},
    {"go", {u"ご"}},
    {"sa", {u"さ"}},
    {"shi", {u"し"}},
    {"si", {u"し"}},
    {"su", {u"す"}},
    {"se", {u"せ"}},
    {"so", {u"そ"}},
    {"za", {u"ざ"}},
    {"ji", {u"じ", u"ぢ"}},
    {"zi", {u"じ"}},
    {"zu", {u"ず", u"づ"}},
    {"ze", {u"ぜ"}},
    {"zo", {u"ぞ"}},
    {"ta", {u"た"}},
    {"chi", {u"ち"}},
    {"ti", {u"てぃ", u"ち"}},
    {"tsu", {u"つ"}},
    {"tu", {u"つ"}},
    {"te", {u"て"}},
    {"to", {u"と"}},
    {"da", {u"だ"}},
    {"di", {u"でぃ", u"ぢ"}},
    {"du", {u"どぅ", u"づ"}},
    {"de", {u"で"}},
    {"do", {u"ど"}},
    {"na", {u"な"}},
    {"ni", {u"に"}},
    {"nu", {u"ぬ"}},
    {"ne", {u"ね"}},
    {"no", {u"の"}},
    {"ha", {u"は"}},
    {"hi", {u"ひ"}},
    {"fu", {u"ふ"}},
    {"hu", {u"ふ"}},
    {"he", {u"へ"}},
    {"ho", {u"ほ"}},
    {"ba", {u"ば"}},
    {"bi", {u"び"}},
    {"bu", {u"ぶ"}},
    {"be", {u"べ"}},
    {"bo", {u"ぼ"}},
    {"pa", {u"ぱ"}},
    {"pi", {u"ぴ"}},
    {"pu", {u"ぷ"}},
    {"pe", {u"ぺ"}},
    {"po", {u"ぽ"}},
    {"ma", {u"ま"}},
    {"mi", {u"み"}},
    {"mu", {u"む"}},
    {"me", {u"め"}},
    {"mo", {u"も"}},
    {"ya", {u"や"}},
    {"yu", {u"ゆ"}},
    {"yo", {u"よ"}},
    {"ra", {u"ら"}},
    {"ri", {u"り"}},
    {"ru", {u"る"}},
    {"re", {u"れ"}},
    {"ro", {u"ろ"}},
    {"wa", {u"わ"}},
    {"wo", {u"を"}},
    {"n", {u"ん"}},
    {"vu", {u"ゔ"}},
    {"-", {u"ー"}},
    // Contracted sounds.
    {"kya", {u"きゃ"}},
    {"kyu", {u"きゅ"}},
    {"kyo", {u"きょ"}},
    {"gya", {u"ぎゃ"}},
    {"gyu", {u"ぎゅ"}},
    {"gyo", {u"ぎょ"}},
    {"sha", {u"しゃ"}},
    {"shu", {u"しゅ"}},
    {"sho", {u"しょ"}},
    {"sya", {u"しゃ"}},
    {"syu", {u"しゅ"}},
    {"syo", {u"しょ"}},
    {"ja", {u"じゃ", u"ぢゃ"}},
    {"ju", {u"じゅ", u"ぢゅ"}},
    {"jo", {u"じょ", u"ぢょ"}},
    {"jya", {u"じゃ"}},
    {"jyu", {u"じゅ"}},
    {"jyo", {u"じょ"}},
    {"zya", {u"じゃ"}},
    {"zyu", {u"じゅ"}},
    {"zyo", {u"じょ"}},
    {"cha", {u"ちゃ"}},
    {"chu", {u"ちゅ"}},
    {"cho", {u"ちょ"}},
    {"tya", {u"ちゃ"}},
    {"tyu", {u"ちゅ"}},
    {"tyo", {u"ちょ"}},
    {"cya", {u"ちゃ"}},
    {"cyu", {u"ちゅ"}},
    {"cyo", {u"ちょ"}},
    {"dya", {u"ぢゃ"}},
    {"dyu", {u"でゅ", u"ぢゅ"}},
    {"dyo", {u"ぢょ"}},
    {"nya", {u"にゃ"}},
    {"nyu", {u"にゅ"}},
    {"nyo", {u"にょ"}},
    {"hya", {u"ひゃ"}},
    {"hyu", {u"ひゅ"}},
    {"hyo", {u"ひょ"}},
    {"bya", {u"びゃ"}},
    {"byu", {u"びゅ"}},
    {"byo", {u"びょ"}},
    {"pya", {u"ぴゃ"}},
    {"pyu", {u"ぴゅ"}},
    {"pyo", {u"ぴょ"}},
    {"mya", {u"みゃ"}},
    {"myu", {u"みゅ"}},
    {"myo", {u"みょ"}},
    {"rya", {u"りゃ"}},
    {"ryu", {u"りゅ"}},
    {"ryo", {u"りょ"}},
    // Sounds of loan words.
    {"she", {u"しぇ"}},
    {"je", {u"じぇ"}},
    {"che", {u"ちぇ"}},
    {"fa", {u"ふぁ"}},
    {"fi", {u"ふぃ"}},
    {"fe", {u"ふぇ"}},
    {"fo", {u"ふぉ"}},
    {"wi", {u"うぃ"}},
    {"we", {u"うぇ"}},
    {"va", {u"ゔぁ"}},
    {"vi", {u"ゔぃ"}},
    {"ve", {u"ゔぇ"}},
    {"vo", {u"ゔぉ"}},
    {"tsa", {u"つぁ"}},
    {"dhi", {u"でぃ"}},
    {"thi", {u"てぃ"}},
    // Small letters on their own.
    {"xa", {u"ぁ"}},
    {"xi", {u"ぃ"}},
    {"xu", {u"ぅ"}},
    {"xe", {u"ぇ"}},
    {"xo", {u"ぉ"}},
    {"la", {u"ぁ"}},
    {"li", {u"ぃ"}},
    {"lu", {u"ぅ"}},
    {"le", {u"ぇ"}},
    {"lo", {u"ぉ"}},
    {"xya", {u"ゃ"}},
    {"xyu", {u"ゅ"}},
    {"xyo", {u"ょ"}},
    {"lya", {u"ゃ"}},
    {"lyu", {u"ゅ"}},
    {"lyo", {u"ょ"}},
    {"xtu", {u"っ"}},
    {"xtsu", {u"っ"}},
    {"ltu", {u"っ"}},
    {"ltsu", {u"っ"}},
    {"xwa", {u"ゎ"}},
    {"lwa", {u"ゎ"}},
};

bool IsLatinVowel(char c) { return c == 'a' || c == 'i' || c == 'u' || c == 'e' || c == 'o'; }
bool IsConsonant(char c) { return c >= 'a' && c <= 'z' && !IsLatinVowel(c); }

// The first of `kana` that is offered, or nothing.
std::optional<std::u16string> FirstOffered(const std::vector<std::u16string>& kana,
                                           const RomajiReader::Offered& offered) {
  for (const std::u16string& k : kana)
    if (offered(k)) return k;
  return std::nullopt;
}

// Some syllable longer than `romaji` that begins with it is offered.
bool LongerOffered(std::string_view romaji, const RomajiReader::Offered& offered) {
  for (const RomajiRow& row : ROMAJI_ROWS)
    if (row.romaji.size() > romaji.size() && row.romaji.substr(0, romaji.size()) == romaji)
      for (std::u16string_view k : row.kana)
        if (!k.empty() && offered(k)) return true;
  return false;
}

}  // namespace

std::vector<std::u16string> KanaOfRomaji(std::string_view romaji) {
  std::vector<std::u16string> out;
  for (const RomajiRow& row : ROMAJI_ROWS)
    if (row.romaji == romaji)
      for (std::u16string_view k : row.kana)
        if (!k.empty()) out.emplace_back(k);
  return out;
}

bool BeginsRomaji(std::string_view romaji) {
  for (const RomajiRow& row : ROMAJI_ROWS)
    if (row.romaji.size() > romaji.size() && row.romaji.substr(0, romaji.size()) == romaji)
      return true;
  return false;
}

RomajiReader::Step RomajiReader::Type(char letter, const Offered& offered) {
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  const bool known = (letter >= 'a' && letter <= 'z') || letter == '-' || letter == '\'';
  if (!known) {
    _Pending.clear();
    return {Kind::NoMatch, {}};
  }
  // The "n" or "'" that would have closed a ん already read at once ("konniro", "kon'iro").
  const bool afterQuickN = std::exchange(_AfterQuickN, false);
  if (afterQuickN && _Pending.empty() && (letter == 'n' || letter == '\'')) return {Kind::Wait, {}};
  _Pending += letter;
  // A leading ん or っ read off the pending letters: it takes `used` of them.
  auto lead = [this, &offered](std::u16string kana, size_t used) -> Step {
    if (!offered(kana)) {
      _Pending.clear();
      return {Kind::NoMatch, {}};
    }
    _Pending.erase(0, used);
    return {Kind::Kana, std::move(kana)};
  };
  const std::string& p = _Pending;
  if (p.size() >= 2 && p[0] == 'n') {
    if (p[1] == 'n' || p[1] == '\'') return lead(u"ん", 2);
    if (IsConsonant(p[1]) && p[1] != 'y') return lead(u"ん", 1);
  }
  if (p.size() >= 2 && IsConsonant(p[0]) && p[0] != 'n' &&
      (p[1] == p[0] || (p[0] == 't' && p[1] == 'c')))
    return lead(u"っ", 1);
  const std::vector<std::u16string> kana = KanaOfRomaji(p);
  const bool begins = BeginsRomaji(p);
  if (!kana.empty() && (!begins || !LongerOffered(p, offered))) {
    // Complete: read now, unless a longer syllable it begins is offered ("n" before "na").
    std::optional<std::u16string> k = FirstOffered(kana, offered);
    _AfterQuickN = p == "n";
    _Pending.clear();
    if (!k) return {Kind::NoMatch, {}};
    return {Kind::Kana, std::move(*k)};
  }
  if (begins) return {Kind::Wait, {}};
  _Pending.clear();
  return {Kind::NoMatch, {}};
}

char16_t ToKatakana(char16_t c) {
  if (c >= u'ぁ' && c <= u'ゖ') return static_cast<char16_t>(c + 0x60);
  return c;
}

char16_t ToHiraganaLetter(char16_t c) { return ToHiragana(c); }
