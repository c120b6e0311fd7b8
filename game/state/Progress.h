#pragma once
// The player's progress as the store keeps it: the place in the word list, the best reached, the
// coin balance, the one-time reward flags and the round paid for. Each action's change is one
// store transaction that reads what is stored at that moment, so a killed game never keeps half
// of an action, and another window or tab on the same store never has its progress undone: a win
// adds its coins to the stored balance, a hint takes its price from it, the index and the best
// keep the larger value, and a reward pays only while its flag is still 0.
//
// Main thread only (a failed write is told on screen).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Prefs.h"
#include "game/state/Const.h"
#include "game/state/Review.h"
#include "game/state/SavedRound.h"

namespace progress {

// A screen that shows the balance reads it again every this many frames, so a change made by
// another window shows within a moment. Frames rather than game time: an idle window still runs
// about ten frames a second (the backends wake every 100 ms) but its game time then barely moves.
// One read of one key each time, and the label is touched only when the value differs.
inline constexpr uint64_t BALANCE_REREAD_FRAMES = 10;

// The saved index must have passed this before the rate button pays.
inline constexpr int32_t RATE_US_MIN_INDEX = 4;

// A transaction's view over plain reads of a store: reads see the store with this view's own
// writes on top, and nothing reaches the store. For reading several keys with the code that reads
// them in a transaction, and for playing on when the store cannot run a transaction at all.
class ReadView final : public eng::IPrefsTxn {
 public:
  explicit ReadView(eng::IPrefs& prefs) : _Prefs(prefs) {}
  int32_t GetInt(std::string_view key) override;
  bool HasKey(std::string_view key) override;
  void SetInt(std::string_view key, int32_t value) override;
  void DeleteKey(std::string_view key) override;

 private:
  eng::IPrefs& _Prefs;
  std::map<std::string, std::optional<int32_t>, std::less<>> _Writes;
};

// Runs `change` as one transaction of the store and, when the store reports a problem, tells the
// player once per session. When the store cannot run a transaction at all, `change` still runs
// once, on plain reads with its writes dropped, so the caller plays on from what it read. True
// when the writes were kept. A store that holds a change it cannot commit yet runs it again later,
// after this call has returned (see IPrefs::Transact): `change` reads and writes through its view
// only and owns what it captures (values, or shared results), never this call's locals or a
// screen's objects.
bool Change(eng::IPrefs& prefs, std::function<void(eng::IPrefsTxn&)> change);

// The saved KEY_QUIZ_INDEX: 0 when absent; outside 0..count-1 it is logged as an error with its
// value and read as 0, as if nothing were saved.
int32_t SavedQuizIndex(eng::IPrefs& prefs);

// A first run's balance: VALUE_COIN_STARTER_KIT when the store holds no balance (the key's
// presence decides: a stored 0 stays 0), tested and written in one transaction.
void GrantStarterCoins(eng::IPrefs& prefs);

// Play's rule: when the saved index is the last word (or past it) and that word has been won
// (KEY_QUIZ_COMPLETE non-zero), writes index 0, deletes the flag and the saved round, and returns
// true. Otherwise, including a store written before the flag existed, nothing changes.
bool RestartListIfComplete(eng::IPrefs& prefs);

struct WinResult {
  bool refused = false;  // the stored balance was below the price; nothing was written
  int32_t coins = 0;     // the balance after the win (when refused: the stored one)
  int32_t best = 0;      // KEY_QUIZ_BEST after the win
};

// The win of word `index` (0..count-1), one transaction: takes `price` first (the solve hint; 0
// for a row the player spelled, which is never refused, whatever the stored balance), refusing
// when the stored balance is below it; adds `pay` (what the round says a win pays); the saved index
// becomes the larger of the stored one and index + 1 (on the last word it stays there and
// KEY_QUIZ_COMPLETE is set); KEY_QUIZ_BEST the larger of the stored one and index + 1; and the
// saved round is deleted unless it is another window's paid round of the word the saved index now
// points to. In the same transaction the word's record takes the round (`play`: the hints paid for
// before the win and the wrong rows; a `price` above 0 counts as one hint more) and the streak
// counts the day (see RecordRound).
WinResult SaveWin(eng::IPrefs& prefs, int32_t index, int32_t price = 0, review::RoundPlay play = {},
                  int32_t pay = Const::VALUE_COIN_WIN_ADD);

// A review round of word `index` won, one transaction: takes `price` first (the solve hint, refused
// as SaveWin refuses it), adds VALUE_COIN_REVIEW_ADD to the balance, and the record (a `price`
// above 0 counting as one hint more) and the streak as for a win; the saved index, the best and
// the saved round are left alone (`best` is the stored one).
WinResult SaveReview(eng::IPrefs& prefs, int32_t index, review::RoundPlay play, int32_t price = 0);

// Today for the records: the clock's day (read once per process), or the latest day the store
// has counted with (KEY_DAY_SEEN) when the clock is behind it.
int32_t Today(eng::IPrefs& prefs);

// A session's start, one transaction: counts a store from before the word records once
// (records::Migrate) and moves KEY_DAY_SEEN up to today.
void StartSession(eng::IPrefs& prefs);

// What the home screen and My words show of the records, from one read of the store.
struct Learning {
  int32_t today = 0;
  std::vector<review::WordRecord> words;  // by list position
  std::vector<int32_t> due;               // review::DueWords order
  int32_t solved = 0;                     // words solved
  int32_t streak = 0;                     // review::ShownStreak
};
Learning ReadLearning(eng::IPrefs& prefs);

struct Payment {
  bool paid = false;
  int32_t coins = 0;  // the stored balance after the transaction, paid or not
};
// The first share pays VALUE_REWARD_FIRST_SHARE and sets KEY_ALREADY_SHARE.
Payment PayShareReward(eng::IPrefs& prefs);
// Pays VALUE_REWARD_RATE_US and sets KEY_ALREADY_RATE_US when the saved index has passed
// RATE_US_MIN_INDEX and the flag is 0.
Payment PayRateReward(eng::IPrefs& prefs);
// A watched video: VALUE_REWARD_FIRST_WATCH_VIDEO the first time (setting its flag), then
// VALUE_REWARD_WATCH_VIDEO.
Payment PayVideoReward(eng::IPrefs& prefs);

enum class HintOutcome {
  Refused,  // the stored balance is below the price; nothing was written
  Paid,
};
struct HintResult {
  HintOutcome outcome = HintOutcome::Refused;
  int32_t coins = 0;  // the stored balance after the transaction
};
// A hint bought, one transaction: when the stored balance covers `price`, the price is taken and
// `paid` (the round with the hint's change made) is saved; otherwise nothing is written. A round
// that is not kept (a review round) passes nullopt: the saved round of the list is left alone. What
// the hint does (and whether it has anything to do) is decided before, so the transaction is a
// function of the stored values alone.
HintResult PayHint(eng::IPrefs& prefs, int32_t price, std::optional<SavedRound> paid);

}  // namespace progress
