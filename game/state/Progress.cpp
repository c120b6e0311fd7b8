#include "game/state/Progress.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <memory>
#include <string>

#include "engine/Log.h"
#include "game/state/Const.h"
#include "game/state/Game.h"
#include "game/state/SaveNotice.h"
#include "game/state/WordRecords.h"

namespace progress {
namespace {

int32_t WordCount() { return static_cast<int32_t>(Game::instance()->_DBWord.Count()); }

// A saved value in lo..hi, or 0 (logged as bad data when `log`) when outside; 0 when absent.
int32_t ReadInRange(eng::IPrefsTxn& view, const std::string& key, int32_t lo, int32_t hi,
                    bool log) {
  if (!view.HasKey(key)) return 0;
  const int32_t value = view.GetInt(key);
  if (value >= lo && value <= hi) return value;
  if (log)
    eng::Log::Error("[progress] saved " + key + " " + std::to_string(value) + " is outside " +
                    std::to_string(lo) + ".." + std::to_string(hi) + "; read as 0");
  return 0;
}

// balance + amount, held at INT32_MAX instead of wrapping to a negative balance.
int32_t AddCoins(int32_t balance, int32_t amount) {
  const int64_t sum = static_cast<int64_t>(balance) + amount;
  return static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

// Adds `amount` to the balance in the transaction and returns the new balance.
int32_t Pay(eng::IPrefsTxn& txn, int32_t amount) {
  const int32_t coins = AddCoins(txn.GetInt(Const::KEY_COIN_AMOUNT), amount);
  txn.SetInt(Const::KEY_COIN_AMOUNT, coins);
  return coins;
}

// Today in a transaction: the clock's day captured before it, or the stored latest day when the
// clock is behind; KEY_DAY_SEEN is moved up to it.
int32_t TodayIn(eng::IPrefsTxn& txn, int32_t clock) {
  const int32_t seen = txn.GetInt(Const::KEY_DAY_SEEN);
  if (clock > seen) txn.SetInt(Const::KEY_DAY_SEEN, clock);
  return std::max(clock, seen);
}

// A round of word `index` won on `today`: the word's record and the streak. The store must have
// been counted from before the records (records::Migrate) before the round changed the best.
void RecordRound(eng::IPrefsTxn& txn, int32_t index, int32_t today, review::RoundPlay play) {
  records::Write(txn, index, review::AfterRound(records::Read(txn, index), today, play));
  const review::Streak streak = review::AfterWin(
      {txn.GetInt(Const::KEY_STREAK_DAYS), txn.GetInt(Const::KEY_STREAK_LAST_DAY)}, today);
  txn.SetInt(Const::KEY_STREAK_DAYS, streak.days);
  txn.SetInt(Const::KEY_STREAK_LAST_DAY, streak.lastDay);
}

}  // namespace

int32_t ReadView::GetInt(std::string_view key) {
  auto it = _Writes.find(key);
  if (it == _Writes.end()) return _Prefs.GetInt(key);
  return it->second.value_or(0);
}

bool ReadView::HasKey(std::string_view key) {
  auto it = _Writes.find(key);
  return it == _Writes.end() ? _Prefs.HasKey(key) : it->second.has_value();
}

void ReadView::SetInt(std::string_view key, int32_t value) { _Writes[std::string(key)] = value; }

void ReadView::DeleteKey(std::string_view key) { _Writes[std::string(key)] = std::nullopt; }

bool Change(eng::IPrefs& prefs, std::function<void(eng::IPrefsTxn&)> change) {
  // The store may keep its copy and run it again after this call (a write held under a lock):
  // what that copy reaches is owned by it.
  auto ran = std::make_shared<bool>(false);
  const bool kept = prefs.Transact([ran, change](eng::IPrefsTxn& txn) {
    *ran = true;
    change(txn);
  });
  if (!*ran) {
    ReadView view(prefs);
    change(view);
  }
  TellIfUnsaved(prefs);
  return kept;
}

int32_t SavedQuizIndex(eng::IPrefs& prefs) {
  ReadView view(prefs);
  return ReadInRange(view, Const::KEY_QUIZ_INDEX, 0, WordCount() - 1, true);
}

void GrantStarterCoins(eng::IPrefs& prefs) {
  Change(prefs, [](eng::IPrefsTxn& txn) {
    if (!txn.HasKey(Const::KEY_COIN_AMOUNT))
      txn.SetInt(Const::KEY_COIN_AMOUNT, Const::VALUE_COIN_STARTER_KIT);
  });
}

bool RestartListIfComplete(eng::IPrefs& prefs) {
  const int32_t count = WordCount();
  auto restarted = std::make_shared<bool>(false);
  Change(prefs, [count, restarted](eng::IPrefsTxn& txn) {
    *restarted = false;
    if (ReadInRange(txn, Const::KEY_QUIZ_INDEX, 0, count - 1, false) + 1 < count ||
        txn.GetInt(Const::KEY_QUIZ_COMPLETE) == 0)
      return;
    txn.SetInt(Const::KEY_QUIZ_INDEX, 0);
    txn.DeleteKey(Const::KEY_QUIZ_COMPLETE);
    SavedRound::Clear(txn);
    *restarted = true;
  });
  return *restarted;
}

WinResult SaveWin(eng::IPrefs& prefs, int32_t index, int32_t price, review::RoundPlay play,
                  int32_t pay) {
  const int32_t count = WordCount();
  assert(index >= 0 && index < count && "SaveWin takes the won word's position in the list");
  assert(price >= 0 && "SaveWin's price is what the solve hint costs, never a payment");
  assert(pay >= 0 && "SaveWin's pay is what the win adds to the balance");
  if (price > 0) play.hints = std::min(play.hints, std::numeric_limits<int32_t>::max() - 1) + 1;
  const int32_t clock = review::ClockToday();
  auto out = std::make_shared<WinResult>();
  Change(prefs, [count, index, price, play, pay, clock, out](eng::IPrefsTxn& txn) {
    WinResult& result = *out;
    result = {};
    const int32_t balance = txn.GetInt(Const::KEY_COIN_AMOUNT);
    // A spelled row costs nothing: a damaged, negative balance never stops its win.
    if (price > 0 && balance < price) {
      result.refused = true;
      result.coins = balance;
      return;
    }
    const int32_t today = TodayIn(txn, clock);
    records::Migrate(txn, count, today);
    // Another window may have gone further; its place is kept (a bad stored index reads as 0,
    // as the round set-up read it).
    const int32_t stored = ReadInRange(txn, Const::KEY_QUIZ_INDEX, 0, count - 1, false);
    const int32_t next = std::max(stored, std::min(index + 1, count - 1));
    txn.SetInt(Const::KEY_QUIZ_INDEX, next);
    if (index + 1 >= count) txn.SetInt(Const::KEY_QUIZ_COMPLETE, 1);
    result.best = std::max(ReadInRange(txn, Const::KEY_QUIZ_BEST, 0, count, true), index + 1);
    txn.SetInt(Const::KEY_QUIZ_BEST, result.best);
    // balance >= price > 0 or price == 0, so the difference stays in range.
    result.coins = AddCoins(balance - price, pay);
    txn.SetInt(Const::KEY_COIN_AMOUNT, result.coins);
    // The round paid for here is over. A saved round of the word played next is another
    // window's, still to be played: it stays.
    const std::optional<int32_t> saved = SavedRound::StoredWord(txn);
    if (!saved || *saved == index || *saved != next) SavedRound::Clear(txn);
    RecordRound(txn, index, today, play);
  });
  return *out;
}

WinResult SaveReview(eng::IPrefs& prefs, int32_t index, review::RoundPlay play, int32_t price) {
  const int32_t count = WordCount();
  assert(index >= 0 && index < count && "SaveReview takes the word's position in the list");
  assert(price >= 0 && "SaveReview's price is what the solve hint costs, never a payment");
  if (price > 0) play.hints = std::min(play.hints, std::numeric_limits<int32_t>::max() - 1) + 1;
  const int32_t clock = review::ClockToday();
  auto out = std::make_shared<WinResult>();
  Change(prefs, [count, index, play, price, clock, out](eng::IPrefsTxn& txn) {
    WinResult& result = *out;
    result = {};
    const int32_t balance = txn.GetInt(Const::KEY_COIN_AMOUNT);
    result.best = txn.GetInt(Const::KEY_QUIZ_BEST);
    if (price > 0 && balance < price) {
      result.refused = true;
      result.coins = balance;
      return;
    }
    const int32_t today = TodayIn(txn, clock);
    records::Migrate(txn, count, today);
    result.coins = AddCoins(balance - price, Const::VALUE_COIN_REVIEW_ADD);
    txn.SetInt(Const::KEY_COIN_AMOUNT, result.coins);
    RecordRound(txn, index, today, play);
  });
  return *out;
}

int32_t Today(eng::IPrefs& prefs) {
  return std::max(review::ClockToday(), prefs.GetInt(Const::KEY_DAY_SEEN));
}

void StartSession(eng::IPrefs& prefs) {
  const int32_t count = WordCount();
  const int32_t clock = review::ClockToday();
  // Nothing to write on a later start of the same day: no transaction, no write.
  if (prefs.HasKey(Const::KEY_WORD_RECORDS) && prefs.GetInt(Const::KEY_DAY_SEEN) >= clock) return;
  Change(prefs, [count, clock](eng::IPrefsTxn& txn) {
    records::Migrate(txn, count, TodayIn(txn, clock));
  });
}

Learning ReadLearning(eng::IPrefs& prefs) {
  Learning l;
  l.today = Today(prefs);
  l.words = records::ReadAll(prefs, WordCount());
  l.due = review::DueWords(l.words, l.today);
  for (const review::WordRecord& r : l.words)
    if (r.Solved()) ++l.solved;
  l.streak = review::ShownStreak(
      {prefs.GetInt(Const::KEY_STREAK_DAYS), prefs.GetInt(Const::KEY_STREAK_LAST_DAY)}, l.today);
  return l;
}

// A reward paid once, in one transaction: while `flag` is 0 and `due` holds for what is stored
// now, `flag` is set and `amount` added; otherwise nothing is written.
Payment PayOnce(eng::IPrefs& prefs, const std::string& flag, int32_t amount,
                bool (*due)(eng::IPrefsTxn&)) {
  auto out = std::make_shared<Payment>();
  Change(prefs, [out, flag, amount, due](eng::IPrefsTxn& txn) {
    Payment& payment = *out;
    payment = {};
    if (txn.GetInt(flag) == 0 && due(txn)) {
      payment.paid = true;
      txn.SetInt(flag, 1);
      payment.coins = Pay(txn, amount);
    } else {
      payment.coins = txn.GetInt(Const::KEY_COIN_AMOUNT);
    }
  });
  return *out;
}

Payment PayShareReward(eng::IPrefs& prefs) {
  return PayOnce(prefs, Const::KEY_ALREADY_SHARE, Const::VALUE_REWARD_FIRST_SHARE,
                 [](eng::IPrefsTxn&) { return true; });
}

Payment PayRateReward(eng::IPrefs& prefs) {
  // The saved index, which the win has already advanced, not the word on screen.
  return PayOnce(
      prefs, Const::KEY_ALREADY_RATE_US, Const::VALUE_REWARD_RATE_US,
      [](eng::IPrefsTxn& txn) { return txn.GetInt(Const::KEY_QUIZ_INDEX) > RATE_US_MIN_INDEX; });
}

Payment PayVideoReward(eng::IPrefs& prefs) {
  auto out = std::make_shared<Payment>();
  Change(prefs, [out](eng::IPrefsTxn& txn) {
    Payment& payment = *out;
    const bool first = txn.GetInt(Const::KEY_ALREADY_WATCH_VIDEO) == 0;
    if (first) txn.SetInt(Const::KEY_ALREADY_WATCH_VIDEO, 1);
    payment.paid = true;
    payment.coins =
        Pay(txn, first ? Const::VALUE_REWARD_FIRST_WATCH_VIDEO : Const::VALUE_REWARD_WATCH_VIDEO);
  });
  return *out;
}

HintResult PayHint(eng::IPrefs& prefs, int32_t price, std::optional<SavedRound> paid) {
  assert(price >= 0 && "PayHint takes a hint's price");
  auto out = std::make_shared<HintResult>();
  Change(prefs, [price, paid, out](eng::IPrefsTxn& txn) {
    HintResult& result = *out;
    result.coins = txn.GetInt(Const::KEY_COIN_AMOUNT);
    if (result.coins < price) {
      result.outcome = HintOutcome::Refused;
      return;
    }
    result.outcome = HintOutcome::Paid;
    result.coins -= price;
    txn.SetInt(Const::KEY_COIN_AMOUNT, result.coins);
    if (paid) paid->Write(txn);
  });
  return *out;
}

}  // namespace progress
