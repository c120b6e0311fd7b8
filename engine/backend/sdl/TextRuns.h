#pragma once
// Pure text helpers of the SDL text renderer: UTF-8 decoding, splitting a label into runs by the
// font face that has each character, and greedy line wrapping with a caller-supplied measure.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Text.h"

namespace eng::sdl {

// UTF-8 decoding is the engine's (engine/Text.h).
using ::eng::NextCodePoint;

struct TextRun {
  int face = 0;      // index into the font chain
  std::string text;  // UTF-8
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

// Splits `utf8` into maximal runs drawn by one face each. A character goes to the first face for
// which `hasGlyph(face, cp)` is true; one that no face has goes to face 0 (which draws its
// missing-glyph box). Spaces and combining marks stay with the run before them, so a run is never
// cut in front of a mark its base needs for shaping. Empty text gives no runs.
std::vector<TextRun> SplitRuns(std::string_view utf8, int faceCount,
                               const std::function<bool(int face, char32_t cp)>& hasGlyph);

// A word breaker: the byte offsets into one paragraph (no "\n" in it) where its words meet, as a
// line breaker or a word segmenter gives them (ICU's line BreakIterator on the desktop, the
// browser's Intl.Segmenter on the page). Offsets that are not between two code points are
// ignored; an empty answer leaves only the built-in rule's breaks (below).
using WordBreaks = std::function<std::vector<size_t>(std::string_view paragraph)>;

// Where a line may break inside `para`, ascending byte offsets: after spaces; between kana/CJK
// characters; and, where `words` is given, at the breaker's offsets between characters of
// scripts written without spaces (Thai, Chinese, Japanese) only, so Latin text breaks at its
// spaces alone whatever the breaker says. Never before a space, a combining mark, small kana,
// the long mark or closing punctuation, nor after opening punctuation. Without `words` a Thai
// run has no break inside it.
std::vector<size_t> BreakOffsets(std::string_view para, const WordBreaks& words);

// Splits text into lines: at every "\n", and (when maxWidth > 0) greedily at the BreakOffsets
// where the next piece would make the line wider than maxWidth as told by `measure` (pixels of a
// UTF-8 string); inside a piece only when the piece alone is too wide (between clusters, never
// before a combining mark). Spaces at a wrapped line's end are dropped.
std::vector<std::string> WrapLines(std::string_view utf8, int maxWidth,
                                   const std::function<int(std::string_view)>& measure,
                                   const WordBreaks& words = {});

}  // namespace eng::sdl
