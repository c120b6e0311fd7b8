#pragma once
// Owns the quiz screen's look-only motions (slots popping, the coin flying, the pill pulsing, the
// row shaking), so they run beside the screen's own timed sequences without being counted among
// them. It has no state and no behaviour of its own.
#include "engine/Object.h"

class QuizMotion : public eng::Component {};
