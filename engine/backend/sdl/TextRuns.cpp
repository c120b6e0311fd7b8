#include "engine/backend/sdl/TextRuns.h"

#include <algorithm>

namespace eng::sdl {

namespace {

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

// Marks that shape onto the character before them.
bool IsMark(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) ||
         (c >= 0x0E47 && c <= 0x0E4E) || c == 0x3099 || c == 0x309A ||
         (c >= 0xFE00 && c <= 0xFE0F) || c == 0x200D;
}

// Characters of scripts written without spaces, between which a line may break.
bool IsCjk(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x9FFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

// Characters of scripts written without spaces between words (Thai, Lao, Khmer, Myanmar, and
// the CJK and kana ones), where only a word breaker knows the words.
bool IsSpaceless(char32_t c) {
  return IsCjk(c) || (c >= 0x0E00 && c <= 0x0EFF) || (c >= 0x1000 && c <= 0x109F) ||
         (c >= 0x1780 && c <= 0x17FF);
}

bool NoBreakBefore(char32_t c) {
  // Closing punctuation, small kana and the long mark, and Thai's repetition and abbreviation
  // marks, which end the word before them.
  static constexpr std::u32string_view CLOSING =
      U"、。，．！？!?.,:;)]}」』）ー～ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ・…"
      U"：；》〉】〕〗〙〛’”\u0E46\u0E2F";
  return CLOSING.find(c) != std::u32string_view::npos;
}

bool NoBreakAfter(char32_t c) {
  static constexpr std::u32string_view OPENING = U"「『（([{《〈【〔〖〘〚‘“";
  return OPENING.find(c) != std::u32string_view::npos;
}

std::string_view TrimEnd(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  // An ideographic space (E3 80 80) at the end is dropped too.
  while (s.size() >= 3 && s.substr(s.size() - 3) == "\xE3\x80\x80") {
    s.remove_suffix(3);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  }
  return s;
}

// Pieces of a paragraph that a line never splits unless a piece alone is too wide.
std::vector<std::string_view> BreakUnits(std::string_view para, const WordBreaks& words) {
  std::vector<std::string_view> units;
  size_t start = 0;
  for (size_t at : BreakOffsets(para, words)) {
    units.push_back(para.substr(start, at - start));
    start = at;
  }
  if (start < para.size()) units.push_back(para.substr(start));
  return units;
}

// Splits a too-wide unit into clusters (a character with the marks that follow it).
std::vector<std::string_view> Clusters(std::string_view unit) {
  std::vector<std::string_view> out;
  size_t start = 0, pos = 0;
  while (pos < unit.size()) {
    size_t at = pos;
    char32_t c = NextCodePoint(unit, pos);
    if (at > start && !IsMark(c)) {
      out.push_back(unit.substr(start, at - start));
      start = at;
    }
  }
  if (start < unit.size()) out.push_back(unit.substr(start));
  return out;
}

void WrapParagraph(std::string_view para, int maxWidth,
                   const std::function<int(std::string_view)>& measure, const WordBreaks& words,
                   std::vector<std::string>& lines) {
  std::string line;
  auto fits = [&](std::string_view candidate) { return measure(TrimEnd(candidate)) <= maxWidth; };
  auto add = [&](std::string_view piece, auto& self, bool splittable) -> void {
    std::string candidate = line + std::string(piece);
    if (fits(candidate)) {
      line = std::move(candidate);
      return;
    }
    if (!line.empty() && !TrimEnd(line).empty()) {
      lines.emplace_back(TrimEnd(line));
      line.clear();
      if (fits(piece)) {
        line = std::string(piece);
        return;
      }
    }
    if (!splittable) {  // a single cluster wider than the line: it gets a line of its own
      line += std::string(piece);
      return;
    }
    for (std::string_view cluster : Clusters(piece)) self(cluster, self, false);
  };
  for (std::string_view unit : BreakUnits(para, words)) add(unit, add, true);
  lines.emplace_back(TrimEnd(line));
}

}  // namespace

std::vector<size_t> BreakOffsets(std::string_view para, const WordBreaks& words) {
  std::vector<size_t> said;
  if (words) {
    said = words(para);
    std::sort(said.begin(), said.end());
  }
  std::vector<size_t> out;
  size_t pos = 0;
  char32_t prev = 0;
  while (pos < para.size()) {
    const size_t at = pos;
    const char32_t c = NextCodePoint(para, pos);
    if (at == 0) {
      prev = c;
      continue;
    }
    bool breakHere = false;
    if (IsMark(c) || IsSpace(c))
      breakHere = false;
    else if (IsSpace(prev))
      breakHere = true;
    else if (NoBreakBefore(c) || NoBreakAfter(prev))
      breakHere = false;
    else if (words)
      breakHere =
          (IsSpaceless(prev) || IsSpaceless(c)) && std::binary_search(said.begin(), said.end(), at);
    else
      breakHere = IsCjk(prev) || IsCjk(c);
    if (breakHere) out.push_back(at);
    prev = c;
  }
  return out;
}

std::vector<TextRun> SplitRuns(std::string_view utf8, int faceCount,
                               const std::function<bool(int, char32_t)>& hasGlyph) {
  std::vector<TextRun> runs;
  size_t pos = 0;
  while (pos < utf8.size()) {
    size_t at = pos;
    char32_t c = NextCodePoint(utf8, pos);
    std::string_view bytes = utf8.substr(at, pos - at);
    if (!runs.empty() && (IsMark(c) || (IsSpace(c) && hasGlyph(runs.back().face, c)))) {
      runs.back().text += bytes;
      continue;
    }
    int face = 0;
    for (int f = 0; f < faceCount; ++f)
      if (hasGlyph(f, c)) {
        face = f;
        break;
      }
    if (!runs.empty() && runs.back().face == face)
      runs.back().text += bytes;
    else
      runs.push_back({face, std::string(bytes)});
  }
  return runs;
}

std::vector<std::string> WrapLines(std::string_view utf8, int maxWidth,
                                   const std::function<int(std::string_view)>& measure,
                                   const WordBreaks& words) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t nl = utf8.find('\n', start);
    std::string_view para =
        utf8.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
    if (maxWidth > 0 && !para.empty())
      WrapParagraph(para, maxWidth, measure, words, lines);
    else
      lines.emplace_back(para);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

}  // namespace eng::sdl
