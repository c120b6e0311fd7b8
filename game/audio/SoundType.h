#pragma once
// The sound service's clip slots, each with its packaged resource path. MAX is the slot count.
#include <array>
#include <cstdint>

enum class SoundType : int32_t {
  BACKGROUND = 0,
  CLICK = 1,
  CORRECT = 2,
  WRONG = 3,
  CROWD_APPLAUSE = 4,
  MAX = 5,
};

inline constexpr int SOUND_TYPE_COUNT = static_cast<int>(SoundType::MAX);

// Resource path of each slot, indexed by slot.
inline constexpr std::array<const char*, SOUND_TYPE_COUNT> SOUND_TYPE_PATHS = {
    "Sounds/dufus_cartoon_mallet_melody",      // BACKGROUND
    "Sounds/click4",                           // CLICK
    "Sounds/Correct",                          // CORRECT
    "Sounds/Wrong",                            // WRONG
    "Sounds/stadium_soccer_crowd_short_cheer"  // CROWD_APPLAUSE
};
