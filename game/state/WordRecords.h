#pragma once
// The record of each word as the preference store keeps it: one key per field and word,
// "KEY_WORD_<i>_<FIELD>" for the word at list position i (0-based), an absent key being 0:
//   SOLVED     rounds won (0: not solved)      FIRST_DAY  day first solved (0: not known)
//   LAST_DAY   day of the latest round won     HINTS      hints paid for in its rounds
//   WRONG      wrong rows in its rounds        MISSED     rounds with a hint or a wrong row
//   STAGE      review stage (0..4)             DUE        day it falls due for review
// One key per field rather than a packing: each value keeps its plain meaning for `prefs get`,
// a field can be added without a new layout, and nothing is cut to fit 32 bits. A field that is 0
// is deleted rather than stored, so a word never played costs nothing. Reading every record is
// one read of the whole store (ReadAll), never one read per key (the browser's store parses its
// one item on every read).
//
// KEY_WORD_RECORDS is the records' version: set by the migration that counts a store written
// before them (Migrate), so it runs once.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Prefs.h"
#include "game/state/Review.h"

namespace records {

inline constexpr int32_t VERSION = 1;

enum class Field { Solved, FirstDay, LastDay, Hints, Wrong, Missed, Stage, Due };
// "KEY_WORD_<index>_<FIELD>".
std::string KeyOf(int32_t index, Field field);

review::WordRecord Read(eng::IPrefsTxn& txn, int32_t index);
// Writes every field of the record; fields that are 0 are deleted.
void Write(eng::IPrefsTxn& txn, int32_t index, const review::WordRecord& record);
// Every word's record, `count` of them, from one read of the whole store. Keys of positions
// outside 0..count-1 and fields this build does not know are ignored.
std::vector<review::WordRecord> ReadAll(eng::IPrefs& prefs, int32_t count);

// Counts a store from before the records, once: when KEY_WORD_RECORDS is absent, every word below
// the saved best (KEY_QUIZ_BEST, or the saved index for a store from before the best, the whole
// list when its last word was won) becomes solved once with no hints or wrong rows known, falling
// due from `today` + 1, MIGRATED_PER_DAY a day in list order; then KEY_WORD_RECORDS is set. A
// word that already has a record keeps it. Call it inside the transaction of the action that
// needs the records; with the version set it changes nothing.
void Migrate(eng::IPrefsTxn& txn, int32_t count, int32_t today);

}  // namespace records
