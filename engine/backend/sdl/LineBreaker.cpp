#include "engine/backend/sdl/LineBreaker.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include "engine/Log.h"

namespace eng::sdl {

struct LineBreaker::Icu {
  std::unique_ptr<icu::BreakIterator> iterator;
};

LineBreaker::LineBreaker() : icu_(std::make_unique<Icu>()) {
  UErrorCode status = U_ZERO_ERROR;
  icu_->iterator.reset(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !icu_->iterator) {
    icu_->iterator.reset();
    Log::Error(std::string("[text] ICU's line breaker cannot be opened (") + u_errorName(status) +
               "); lines break at spaces and between CJK characters only");
  }
}

LineBreaker::~LineBreaker() = default;

std::vector<size_t> LineBreaker::Breaks(std::string_view paragraph) {
  std::vector<size_t> out;
  if (!icu_->iterator || paragraph.empty()) return out;
  UErrorCode status = U_ZERO_ERROR;
  // A UTF-8 UText: the iterator's positions are byte offsets into `paragraph`, no copy made.
  UText* text =
      utext_openUTF8(nullptr, paragraph.data(), static_cast<int64_t>(paragraph.size()), &status);
  if (U_FAILURE(status)) {
    utext_close(text);
    return out;
  }
  icu_->iterator->setText(text, status);
  if (U_SUCCESS(status)) {
    for (int32_t at = icu_->iterator->next(); at != icu::BreakIterator::DONE;
         at = icu_->iterator->next())
      if (at > 0 && static_cast<size_t>(at) < paragraph.size())
        out.push_back(static_cast<size_t>(at));
  }
  // The iterator keeps its own shallow clone of the UText, so ours closes now; the clone still
  // points into `paragraph` but is never read again: every call sets a new text first.
  utext_close(text);
  return out;
}

}  // namespace eng::sdl
