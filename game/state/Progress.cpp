#include "game/state/Progress.h"

#include <algorithm>
#include <cassert>
#include <string>

#include "engine/Log.h"
#include "game/state/Const.h"
#include "game/state/Game.h"

namespace progress {
namespace {

int32_t WordCount() { return static_cast<int32_t>(Game::instance()->_DBWord.Count()); }

// A saved value in lo..hi, or 0 (logged as bad data) when outside; 0 when absent.
int32_t ReadInRange(eng::IPrefs& prefs, const std::string& key, int32_t lo, int32_t hi) {
  if (!prefs.HasKey(key)) return 0;
  const int32_t value = prefs.GetInt(key);
  if (value >= lo && value <= hi) return value;
  eng::Log::Error("[progress] saved " + key + " " + std::to_string(value) + " is outside " +
                  std::to_string(lo) + ".." + std::to_string(hi) + "; read as 0");
  return 0;
}

}  // namespace

int32_t SavedQuizIndex(eng::IPrefs& prefs) {
  return ReadInRange(prefs, Const::KEY_QUIZ_INDEX, 0, WordCount() - 1);
}

bool RestartListIfComplete(eng::IPrefs& prefs) {
  if (SavedQuizIndex(prefs) + 1 < WordCount() || prefs.GetInt(Const::KEY_QUIZ_COMPLETE) == 0)
    return false;
  prefs.SetInt(Const::KEY_QUIZ_INDEX, 0);
  prefs.DeleteKey(Const::KEY_QUIZ_COMPLETE);
  return true;
}

int32_t SaveWin(eng::IPrefs& prefs, int32_t index) {
  const int32_t count = WordCount();
  assert(index >= 0 && index < count && "SaveWin takes the won word's position in the list");
  if (index + 1 < count)
    prefs.SetInt(Const::KEY_QUIZ_INDEX, index + 1);
  else
    prefs.SetInt(Const::KEY_QUIZ_COMPLETE, 1);
  const int32_t best = std::max(ReadInRange(prefs, Const::KEY_QUIZ_BEST, 0, count), index + 1);
  prefs.SetInt(Const::KEY_QUIZ_BEST, best);
  return best;
}

}  // namespace progress
