// The round's rules: dealing the tiles, placing and emptying slots, the row check, the hints'
// moves, and the round as the store keeps it.
#include "game/quiz/Round.h"

#include <array>
#include <bit>
#include <limits>
#include <string>

#include "engine/Log.h"

namespace quiz {
namespace {

const std::array<std::u16string, Const::KANA_COUNT>& Script(bool hiragana) {
  return hiragana ? Const::HIRAGANA : Const::KATAKANA;
}

}  // namespace

Round Round::Deal(RoundWord word, size_t tileCount, const Draw& draw) {
  Round round;
  round._Word = std::move(word);
  const int32_t n = static_cast<int32_t>(tileCount);
  const int32_t length = static_cast<int32_t>(round.Length());
  // Every entry starts at -1, which no draw from [0, n) can equal, so RandomAnswerIndex sees all
  // tiles as free when the loop starts.
  round.SetTiles(std::vector<int32_t>(tileCount, -1), std::u16string(tileCount, u'\0'));
  if (n < length) {
    eng::Log::Error("[quiz] " + std::to_string(n) + " letter tiles cannot hold the " +
                    std::to_string(length) + " letters of word " + std::to_string(round.Word()));
    return round;
  }
  // The answer's letters first, in order, each on a tile not yet taken; then the wrong letters.
  for (int32_t i = 0; i < n; ++i) {
    const int32_t p = round.RandomAnswerIndex(n, draw);
    round._IndexAnswers[static_cast<size_t>(i)] = p;
    // With 4 letters on 12 tiles, i from 0 to 3 takes the answer's letters in order and 4 to 11
    // takes wrong ones; RandomRemoveLetter relies on this split.
    round._Letters[static_cast<size_t>(i)] = i < length ? round.Answer()[static_cast<size_t>(i)]
                                                        : round.RamdomWrongAlphabetsFromArray(draw);
  }
  // This second call builds the per-tile letters from the finished assignment. Its parameters are
  // taken by value, so the round's own members are copied before they are replaced.
  round.SetTiles(round._IndexAnswers, round._Letters);
  return round;
}

std::optional<Round> Round::Restore(eng::IPrefsTxn& view, RoundWord word, size_t tileCount) {
  Round round;
  round._Word = std::move(word);
  const std::optional<SavedRound> saved =
      SavedRound::Load(view, round.Word(), round.Answer(), tileCount,
                       [&round](char16_t letter) { return round.IsWrongLetter(letter); });
  if (!saved) return std::nullopt;
  // SetTiles clears every removal and reveal, so it has to run before the saved bits are replayed.
  round.SetTiles(saved->tiles, saved->letters);
  for (size_t t = 0; t < tileCount && t < SavedRound::MAX_TILES; ++t)
    if (saved->removed >> t & 1u) round.RemoveLetter(static_cast<int32_t>(t));
  for (size_t i = 0; i < round.Length() && i < SavedRound::MAX_TILES; ++i)
    if (saved->revealed >> i & 1u) round.RevealSlot(i);
  // Each removed tile and each revealed slot was one hint paid for.
  round._HintsPaid = round._CountRemoveLetter + std::popcount(round._Revealed);
  eng::Log::Info("[progress] word " + std::to_string(round.Word()) +
                 ": the round paid for is built as it was saved");
  return round;
}

void Round::SetTiles(std::vector<int32_t> tiles, std::u16string letters) {
  const size_t n = tiles.size(), length = Length();
  _IndexAnswers = std::move(tiles);
  _Letters = std::move(letters);
  _Dealt = n >= length;
  _TileLetter.assign(n, u'\0');
  _TileShown.assign(n, true);
  // Turns dealing order into tile order: tiles {2, 0, 1} with letters "abc" give _TileLetter
  // "bca". The range check skips the -1 entries of Deal's first call.
  for (size_t p = 0; p < n; ++p) {
    const int32_t t = _IndexAnswers[p];
    if (t >= 0 && static_cast<size_t>(t) < n) _TileLetter[static_cast<size_t>(t)] = _Letters[p];
  }
  _Slots.assign(length, Slot{});
  // The unsigned n - length would wrap with too few tiles, hence the _Dealt test. Entries still at
  // -1 match no tile in IsDuplicateIndex.
  _IndexRemoveLetter.assign(_Dealt ? n - length : 0, -1);
  _CountRemoveLetter = 0;
  _Revealed = 0;
  _Won = false;
}

SavedRound Round::Saved() const {
  SavedRound round;
  round.word = Word();
  round.tiles = _IndexAnswers;
  round.letters = _Letters;
  // Removed tiles become bits, so tiles 1 and 3 give 2 + 8 = 10. The order of removal is not kept;
  // Restore replays them by ascending tile.
  for (int32_t k = 0; k < _CountRemoveLetter; ++k) {
    const int32_t t = _IndexRemoveLetter[static_cast<size_t>(k)];
    if (t >= 0 && static_cast<size_t>(t) < SavedRound::MAX_TILES) round.removed |= 1u << t;
  }
  round.revealed = _Revealed;
  return round;
}

bool Round::IsWrongLetter(char16_t letter) const {
  const auto& table = Script(Hiragana());
  for (size_t k = 0; k < table.size(); ++k)
    if (table[k] == std::u16string(1, letter)) return !IsRightAlphabet(k);
  return false;
}

bool Round::IsRightAlphabet(size_t k) const {
  const std::u16string& entry = Script(Hiragana())[k];
  for (char16_t letter : Answer())
    if (entry == std::u16string(1, letter)) return true;
  return false;
}

bool Round::IsDuplicateIndex(int32_t index, const std::vector<int32_t>& array) const {
  for (int32_t v : array)
    if (v == index) return true;
  return false;
}

// Redraws until it hits a free tile, so one must be left in [0, max). Deal ensures this by asking
// once per tile and storing each result before the next draw.
int32_t Round::RandomAnswerIndex(int32_t max, const Draw& draw) const {
  int32_t r;
  do {
    r = draw(0, max);
  } while (IsDuplicateIndex(r, _IndexAnswers));
  return r;
}

// One index range fits both scripts, as each table has KANA_COUNT entries. Letters already dealt
// are not excluded, so two wrong tiles may carry the same one.
char16_t Round::RamdomWrongAlphabetsFromArray(const Draw& draw) const {
  int32_t r;
  do {
    r = draw(0, static_cast<int32_t>(Const::HIRAGANA.size()));
  } while (IsRightAlphabet(static_cast<size_t>(r)));
  const std::u16string& letter = Script(Hiragana())[static_cast<size_t>(r)];
  return letter.empty() ? u'\0' : letter[0];
}

int32_t Round::FirstEmptySlot() const {
  for (size_t i = 0; i < _Slots.size(); ++i)
    if (_Slots[i].letter == u'\0') return static_cast<int32_t>(i);
  return -1;
}

RowCheck Round::Check() const {
  if (FirstEmptySlot() != -1) return RowCheck::NotFull;
  for (size_t i = 0; i < _Slots.size(); ++i)
    if (_Slots[i].letter != Answer()[i]) return RowCheck::Wrong;
  return RowCheck::Right;
}

RowCheck Round::CheckRow() {
  const RowCheck check = Check();
  // Checking an unchanged wrong row twice adds one; emptying a slot clears the flag, so the next
  // wrong row adds another.
  if (check == RowCheck::Wrong && !_WrongCounted) {
    _WrongCounted = true;
    if (_WrongRows < std::numeric_limits<int32_t>::max()) ++_WrongRows;
  }
  return check;
}

void Round::PaidHint() {
  if (_HintsPaid < std::numeric_limits<int32_t>::max()) ++_HintsPaid;
}

int32_t Round::Place(size_t t) {
  const int32_t k = FirstEmptySlot();
  if (k < 0 || !TileShown(t) || _TileLetter[t] == u'\0') return -1;
  _TileShown[t] = false;
  Slot& slot = _Slots[static_cast<size_t>(k)];
  slot.letter = _TileLetter[t];
  slot.tile = static_cast<int32_t>(t);
  return k;
}

void Round::Empty(size_t i) {
  if (i >= _Slots.size()) return;
  Slot& slot = _Slots[i];
  // The tile is shown again before the slot is reset, since the reset drops the link. The
  // _Revealed bit stays, so an emptied hint slot is still saved as revealed.
  if (slot.tile >= 0 && static_cast<size_t>(slot.tile) < _TileShown.size())
    _TileShown[static_cast<size_t>(slot.tile)] = true;
  slot = Slot{};
  _WrongCounted = false;
}

void Round::MarkWon() {
  _Won = true;
  for (Slot& slot : _Slots) slot.given = false;
}

bool Round::CanRemoveLetter() const {
  return _Dealt && static_cast<size_t>(_CountRemoveLetter) < _IndexRemoveLetter.size();
}

// Needs a wrong tile that is still unremoved, or the loop would find nothing to return. It makes
// the choice without recording it; RemoveLetter does that.
int32_t Round::RandomRemoveLetter(const Draw& draw) const {
  const int32_t length = static_cast<int32_t>(Length());
  const int32_t n = static_cast<int32_t>(_IndexAnswers.size());
  int32_t t;
  do {
    t = _IndexAnswers[static_cast<size_t>(draw(length, n))];
  } while (IsDuplicateIndex(t, _IndexRemoveLetter));
  return t;
}

void Round::RemoveLetter(int32_t t) {
  if (!CanRemoveLetter() || t < 0 || static_cast<size_t>(t) >= _TileShown.size()) return;
  _IndexRemoveLetter[static_cast<size_t>(_CountRemoveLetter++)] = t;
  if (_TileShown[static_cast<size_t>(t)]) {
    _TileShown[static_cast<size_t>(t)] = false;
    return;
  }
  // The letter sits in a slot: that slot empties, and the tile never comes back.
  for (Slot& slot : _Slots)
    if (slot.tile == t) {
      // The reset also drops the link, so a later Empty on this slot cannot bring the tile back.
      slot = Slot{};
      _WrongCounted = false;
      return;
    }
}

// Expects an empty slot: a tile already linked there would lose its link without being shown
// again.
void Round::RevealSlot(size_t i) {
  if (i >= _Slots.size() || i >= _IndexAnswers.size()) return;
  Slot& slot = _Slots[i];
  slot.letter = Answer()[i];
  slot.tile = _IndexAnswers[i];
  slot.given = true;
  if (slot.tile >= 0 && static_cast<size_t>(slot.tile) < _TileShown.size())
    _TileShown[static_cast<size_t>(slot.tile)] = false;
  if (i < SavedRound::MAX_TILES) _Revealed |= 1u << i;
}

// Neither _Revealed nor the tiles change, so Saved does not record a solve, and a slot that was
// empty has no tile to give back.
void Round::FillAnswer() {
  for (size_t i = 0; i < _Slots.size(); ++i) _Slots[i].letter = Answer()[i];
}

}  // namespace quiz
