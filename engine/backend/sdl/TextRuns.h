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

// Splits text into lines: at every "\n", and (when maxWidth > 0) greedily where the next piece
// would make the line wider than maxWidth as told by `measure` (pixels of a UTF-8 string).
// Breaks fall after spaces, between kana/CJK characters (not before small kana, the long mark or
// closing punctuation), and inside a word only when the word alone is too wide (never before a
// combining mark). Spaces at a wrapped line's end are dropped.
std::vector<std::string> WrapLines(std::string_view utf8, int maxWidth,
                                   const std::function<int(std::string_view)>& measure);

}  // namespace eng::sdl
