#pragma once
// The first two values of the saved KEY_LANGUAGE preference. Each language file names its own
// value (@value) and Locale reads which language a stored value means (one naming none reads as
// Thai): ask Locale::Current() rather than comparing with these.
#include <cstdint>

enum LanguageOptions : int32_t { EN = 0, TH = 1 };
