#pragma once
// A round in which the player paid for a hint, as the preference store keeps it, so that the same
// word comes back as it was paid for: the same letters on the same tiles, the same tiles taken by
// the remove-a-wrong-letter hint, the same slots filled by the reveal-the-next-letter hint. Letters
// the player placed by hand are not kept. It is the state of a quiz round (game/quiz/Round.h,
// which makes and rebuilds it), written in the transaction that takes a hint's price; a win of
// that word or a restart of the list deletes it.
//
// Keys, each a 32-bit value:
//   KEY_ROUND_VERSION   the layout's version, VERSION
//   KEY_ROUND_WORD      the word's position in the list
//   KEY_ROUND_TILES     N, the number of letter tiles
//   KEY_ROUND_TILE_<p>  entry p (0..N-1) of the tile assignment (the round's IndexAnswers):
//                       the tile index in bits 0-7, that tile's letter (one UTF-16 code unit) in
//                       bits 8-23
//   KEY_ROUND_REMOVED   bit t set: tile t was taken by the remove-a-wrong-letter hint
//   KEY_ROUND_REVEALED  bit i set: slot i was filled by the reveal-the-next-letter hint
//
// What is read back is untrusted: Load checks it against the word's own round before use.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Prefs.h"

struct SavedRound {
  static constexpr int32_t VERSION = 1;
  // The masks hold one bit per tile.
  static constexpr size_t MAX_TILES = 32;

  inline static const std::string KEY_VERSION = "KEY_ROUND_VERSION";
  inline static const std::string KEY_WORD = "KEY_ROUND_WORD";
  inline static const std::string KEY_TILES = "KEY_ROUND_TILES";
  inline static const std::string KEY_TILE_PREFIX = "KEY_ROUND_TILE_";
  inline static const std::string KEY_REMOVED = "KEY_ROUND_REMOVED";
  inline static const std::string KEY_REVEALED = "KEY_ROUND_REVEALED";
  static std::string TileKey(size_t p) { return KEY_TILE_PREFIX + std::to_string(p); }

  int32_t word = 0;
  // Entry p names the tile that carries letters[p]: entries 0..L-1 the answer's letters in order,
  // the others the wrong letters (a permutation of 0..N-1).
  std::vector<int32_t> tiles;
  std::u16string letters;
  uint32_t removed = 0;
  uint32_t revealed = 0;

  // Writes every key of the round. A round of more than MAX_TILES tiles is not written (logged).
  void Write(eng::IPrefsTxn& txn) const;
  // Deletes the saved round, if the store holds one.
  static void Clear(eng::IPrefsTxn& txn);
  // The word of the saved round; nullopt when none is saved.
  static std::optional<int32_t> StoredWord(eng::IPrefsTxn& txn);

  // The round saved for `word`, checked against that word's round: `answer`, `tileCount` tiles,
  // and `isWrongLetter` telling a letter a wrong tile may carry (of the word's script and not in
  // its answer). nullopt when none is saved, and also, with one log line, when what is saved is
  // for another word or does not fit (another version, wrong lengths, letters not of the word's
  // tiles, a removed tile that carries an answer letter, a revealed slot past the answer).
  static std::optional<SavedRound> Load(eng::IPrefsTxn& view, int32_t word,
                                        const std::u16string& answer, size_t tileCount,
                                        const std::function<bool(char16_t)>& isWrongLetter);
};
