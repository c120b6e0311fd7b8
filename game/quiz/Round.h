#pragma once
// One round of the quiz as plain data and rules, with no screen object in it: the word's answer,
// the letter tiles and their letters (the answer's and the wrong ones), the answer slots and what
// is placed in each, what hints removed or revealed, the check of a full row and the win. The quiz
// screen (UIGameScene) shows it and turns presses into its moves; the coins are not here: the
// screen commits what the round says to charge and pay through game/state/Progress.h.
//
// Layout: with L the answer's length and N the number of tiles, `IndexAnswers()`[i] for i < L is
// the tile carrying answer letter i; entries L..N-1 are the tiles carrying wrong letters, in the
// order they were dealt. A tile's index is its place among the screen's tiles. Letters are single
// UTF-16 code units; 0 stands for no letter.
//
// A round in which a hint was paid is saved (Saved) and rebuilt from the store (Restore) as it was
// paid for; letters the player placed by hand are not kept.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Prefs.h"
#include "game/state/Const.h"
#include "game/state/Review.h"
#include "game/state/SavedRound.h"

namespace quiz {

// A uniform random integer in [lo, hi): the round's only source of chance.
using Draw = std::function<int32_t(int32_t lo, int32_t hi)>;

// The word a round spells: its position in the list, its answer, and its script.
struct RoundWord {
  int32_t index = 0;
  std::u16string answer;
  bool hiragana = true;
};

// An answer slot: its letter (0: empty), the tile the letter came from (-1: none; a slot filled by
// the reveal hint links the tile of its answer letter), and whether the reveal hint gave it.
struct Slot {
  char16_t letter = 0;
  int32_t tile = -1;
  bool given = false;
};

enum class RowCheck {
  NotFull,
  Wrong,
  Right,
};

class Round {
 public:
  // What a win pays on top of the balance (a solve's price is taken in the same transaction).
  static constexpr int32_t WIN_PAY = Const::VALUE_COIN_WIN_ADD;

  // An empty round: no slots, no tiles.
  Round() = default;

  // A fresh round of `word` on `tileCount` tiles: each answer letter on a tile drawn at random,
  // then every other tile, again in a random order, with a random letter of the word's script that
  // is not in its answer. With fewer tiles than letters nothing is dealt (logged): every tile is
  // empty and the row cannot be won.
  static Round Deal(RoundWord word, size_t tileCount, const Draw& draw);
  // The round saved for `word` in the store, rebuilt as it was paid for: its letters on the same
  // tiles, the removed tiles gone, the revealed slots filled and marked. nullopt when the store
  // holds none, or (with one log line) one for another word or one that does not fit this word's
  // round (see SavedRound::Load).
  static std::optional<Round> Restore(eng::IPrefsTxn& view, RoundWord word, size_t tileCount);
  // The round as the store keeps it.
  SavedRound Saved() const;

  // --- What the round holds ---------------------------------------------------------------------
  int32_t Word() const { return _Word.index; }
  const std::u16string& Answer() const { return _Word.answer; }
  bool Hiragana() const { return _Word.hiragana; }
  size_t Length() const { return _Word.answer.size(); }
  size_t TileCount() const { return _TileLetter.size(); }
  // False when the tiles could not hold the answer (nothing was dealt).
  bool Dealt() const { return _Dealt; }
  // The letter on tile t (0 when none or out of range).
  char16_t TileLetter(size_t t) const { return t < _TileLetter.size() ? _TileLetter[t] : 0; }
  // Tile t waits among the tiles to be pressed: not placed, removed or given to a revealed slot.
  bool TileShown(size_t t) const { return t < _TileShown.size() && _TileShown[t]; }
  const std::vector<Slot>& Slots() const { return _Slots; }
  const std::vector<int32_t>& IndexAnswers() const { return _IndexAnswers; }
  // The tiles the remove hint took, in order, in the first CountRemoveLetter() of N-L entries.
  const std::vector<int32_t>& IndexRemoveLetter() const { return _IndexRemoveLetter; }
  int32_t CountRemoveLetter() const { return _CountRemoveLetter; }
  // Bit i: slot i was filled by the reveal hint in this round.
  uint32_t Revealed() const { return _Revealed; }
  bool Won() const { return _Won; }
  // A letter a wrong tile of this word may carry: of the word's script and not in its answer.
  bool IsWrongLetter(char16_t letter) const;

  // The first slot without a letter, or -1 when the row is full.
  int32_t FirstEmptySlot() const;
  // A full row is right when every slot holds its answer letter.
  RowCheck Check() const;
  // Check, counting a wrong row once: the same wrong row checked again (a hint with nothing left
  // to fill) is not counted again until a slot has been emptied.
  RowCheck CheckRow();

  // --- What the round tells the word's record ---------------------------------------------------
  // The hints paid for in this round (those of a restored round included: each removed tile and
  // revealed slot is one) and the wrong rows. A solve paid in the win's transaction is not among
  // them: the win counts its price as one hint more.
  review::RoundPlay Play() const { return {_HintsPaid, _WrongRows}; }
  // The store took the price of a hint that changed this round.
  void PaidHint();

  // --- The player's moves -----------------------------------------------------------------------
  // Tile t's letter goes into the first empty slot, linked to t, and the tile leaves the tiles.
  // The slot's position; -1 (nothing changes) when the row is full or the tile is not shown or
  // carries no letter.
  int32_t Place(size_t t);
  // Slot i is emptied; the tile it links comes back among the tiles. Honoured also after the win.
  void Empty(size_t i);
  // The row was checked right and the store took the win. The given marks go: a won row is
  // shown in its solved look.
  void MarkWon();

  // --- What the hints do (game/quiz/Hints.cpp) --------------------------------------------------
  // True when a wrong tile is left to remove.
  bool CanRemoveLetter() const;
  // A wrong tile not removed before, drawn at random. Only when CanRemoveLetter().
  int32_t RandomRemoveLetter(const Draw& draw) const;
  // Wrong tile t goes for good: from the tiles, or, when its letter sits in a slot, from that slot.
  void RemoveLetter(int32_t t);
  // Slot i gets answer letter i from its tile, marked as given; that tile leaves the tiles.
  void RevealSlot(size_t i);
  // Every slot gets its answer letter (the slots keep their links).
  void FillAnswer();

 private:
  int32_t RandomAnswerIndex(int32_t max, const Draw& draw) const;
  bool IsDuplicateIndex(int32_t index, const std::vector<int32_t>& array) const;
  char16_t RamdomWrongAlphabetsFromArray(const Draw& draw) const;
  bool IsRightAlphabet(size_t k) const;
  // Lays the round out on `tileCount` tiles from the tile assignment and its letters.
  void SetTiles(std::vector<int32_t> tiles, std::u16string letters);

  RoundWord _Word;
  std::vector<int32_t> _IndexAnswers;
  // letters[p] is the letter on tile _IndexAnswers[p] (SavedRound's order).
  std::u16string _Letters;
  std::u16string _TileLetter;
  std::vector<bool> _TileShown;
  std::vector<Slot> _Slots;
  std::vector<int32_t> _IndexRemoveLetter;
  int32_t _CountRemoveLetter = 0;
  uint32_t _Revealed = 0;
  bool _Dealt = false;
  bool _Won = false;
  int32_t _HintsPaid = 0;
  int32_t _WrongRows = 0;
  // The row as it stands has been counted wrong.
  bool _WrongCounted = false;
};

}  // namespace quiz
