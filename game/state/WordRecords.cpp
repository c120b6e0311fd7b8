#include "game/state/WordRecords.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "game/state/Const.h"

namespace records {
namespace {

struct FieldName {
  Field field;
  std::string_view name;
  int32_t review::WordRecord::*member;
};
constexpr std::array<FieldName, 8> FIELDS = {{
    {Field::Solved, "SOLVED", &review::WordRecord::solved},
    {Field::FirstDay, "FIRST_DAY", &review::WordRecord::firstDay},
    {Field::LastDay, "LAST_DAY", &review::WordRecord::lastDay},
    {Field::Hints, "HINTS", &review::WordRecord::hints},
    {Field::Wrong, "WRONG", &review::WordRecord::wrongRows},
    {Field::Missed, "MISSED", &review::WordRecord::missed},
    {Field::Stage, "STAGE", &review::WordRecord::stage},
    {Field::Due, "DUE", &review::WordRecord::due},
}};

const FieldName& NameOf(Field field) {
  return *std::find_if(FIELDS.begin(), FIELDS.end(),
                       [field](const FieldName& f) { return f.field == field; });
}

}  // namespace

std::string KeyOf(int32_t index, Field field) {
  return Const::KEY_WORD_PREFIX + std::to_string(index) + "_" + std::string(NameOf(field).name);
}

review::WordRecord Read(eng::IPrefsTxn& txn, int32_t index) {
  review::WordRecord r;
  for (const FieldName& f : FIELDS) r.*f.member = txn.GetInt(KeyOf(index, f.field));
  return r;
}

void Write(eng::IPrefsTxn& txn, int32_t index, const review::WordRecord& r) {
  for (const FieldName& f : FIELDS) {
    const std::string key = KeyOf(index, f.field);
    if (r.*f.member != 0)
      txn.SetInt(key, r.*f.member);
    else if (txn.HasKey(key))
      txn.DeleteKey(key);
  }
}

std::vector<review::WordRecord> ReadAll(eng::IPrefs& prefs, int32_t count) {
  std::vector<review::WordRecord> out(static_cast<size_t>(std::max(count, 0)));
  const std::string_view prefix = Const::KEY_WORD_PREFIX;
  for (const auto& [key, value] : prefs.All()) {
    std::string_view k = key;
    if (k.substr(0, prefix.size()) != prefix) continue;
    k.remove_prefix(prefix.size());
    int32_t index = -1;
    const auto [end, error] = std::from_chars(k.data(), k.data() + k.size(), index);
    if (error != std::errc() || end == k.data() || index < 0 || index >= count) continue;
    k.remove_prefix(static_cast<size_t>(end - k.data()));
    if (k.empty() || k.front() != '_') continue;
    k.remove_prefix(1);
    for (const FieldName& f : FIELDS)
      if (f.name == k) out[static_cast<size_t>(index)].*f.member = value;
  }
  return out;
}

void Migrate(eng::IPrefsTxn& txn, int32_t count, int32_t today) {
  if (txn.HasKey(Const::KEY_WORD_RECORDS)) return;
  // A bad stored value counts for nothing rather than for the whole list.
  auto inRange = [&](const std::string& key, int32_t hi) {
    const int32_t v = txn.GetInt(key);
    return v >= 0 && v <= hi ? v : 0;
  };
  int32_t solved = inRange(Const::KEY_QUIZ_BEST, count);
  solved = std::max(solved, inRange(Const::KEY_QUIZ_INDEX, count - 1));
  if (txn.GetInt(Const::KEY_QUIZ_COMPLETE) != 0) solved = count;
  int32_t counted = 0;
  for (int32_t i = 0; i < solved; ++i) {
    if (txn.HasKey(KeyOf(i, Field::Solved))) continue;
    review::WordRecord r;
    r.solved = 1;
    r.due = today + 1 + counted / review::MIGRATED_PER_DAY;
    Write(txn, i, r);
    ++counted;
  }
  txn.SetInt(Const::KEY_WORD_RECORDS, VERSION);
}

}  // namespace records
