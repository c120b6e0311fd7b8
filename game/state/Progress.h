#pragma once
// The player's place in the word list as the store keeps it, read and advanced with its edges
// checked: a saved index outside the list is bad data, the last word's win is remembered until
// Play starts the list again, and the best reached (what the leaderboard shows) never goes down.
#include <cstdint>

#include "engine/Prefs.h"

namespace progress {

// The saved KEY_QUIZ_INDEX: 0 when absent; outside 0..count-1 it is logged as an error with its
// value and read as 0, as if nothing were saved.
int32_t SavedQuizIndex(eng::IPrefs& prefs);

// Play's rule: when the saved index is the last word (or past it) and that word has been won
// (KEY_QUIZ_COMPLETE non-zero), writes index 0, deletes the flag and returns true. Otherwise,
// including a store written before the flag existed, the saved word is played and nothing changes.
bool RestartListIfComplete(eng::IPrefs& prefs);

// The win of word `index` (0..count-1): saves index + 1 as the next round, or on the last word
// sets KEY_QUIZ_COMPLETE; raises KEY_QUIZ_BEST to index + 1 when that is higher. Returns the best.
int32_t SaveWin(eng::IPrefs& prefs, int32_t index);

}  // namespace progress
