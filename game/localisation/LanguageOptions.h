#pragma once
// The two values of the saved KEY_LANGUAGE preference. Any stored value other than EN reads as
// Thai.
#include <cstdint>

enum LanguageOptions : int32_t { EN = 0, TH = 1 };
