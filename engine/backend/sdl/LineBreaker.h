#pragma once
// The desktop's word breaker for line wrapping: ICU's line BreakIterator (dictionary words for
// Thai, Lao, Khmer and Myanmar; UAX #14 rules, which never break before closing punctuation, for
// everything else), handed to WrapLines as its WordBreaks.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/backend/sdl/TextRuns.h"

namespace eng::sdl {

class LineBreaker {
 public:
  // Opens ICU's root line instance; when ICU cannot (its data missing), logs one error line and
  // Breaks() answers nothing, so labels wrap by the built-in rule (no break inside a Thai word).
  LineBreaker();
  ~LineBreaker();
  LineBreaker(const LineBreaker&) = delete;
  LineBreaker& operator=(const LineBreaker&) = delete;

  // The byte offsets (0 < offset < size) where ICU allows a line break in `paragraph`.
  // Not thread-safe: one breaker per thread (the renderer's is the main thread's).
  std::vector<size_t> Breaks(std::string_view paragraph);

  // Breaks() as a WordBreaks; valid while this breaker lives.
  WordBreaks AsWordBreaks() {
    return [this](std::string_view p) { return Breaks(p); };
  }

 private:
  struct Icu;
  std::unique_ptr<Icu> icu_;
};

}  // namespace eng::sdl
