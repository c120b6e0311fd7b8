#include "clients/rtdb/fuzz/StreamFuzzTarget.h"

#include <string_view>
#include <vector>

#include "clients/rtdb/Sse.h"
#include "rtdb/Tree.h"

namespace rtdb {
namespace {

// The stored form: no nulls, no arrays, no empty objects, only valid keys.
bool IsStoredForm(const Value& v, bool top) {
  if (v.is_null()) return top;
  if (v.is_array()) return false;
  if (!v.is_object()) return true;
  if (v.empty()) return false;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!IsValidKey(it.key()) || !IsStoredForm(it.value(), false)) return false;
  }
  return true;
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void CheckTree(const Value& tree) {
  Check(IsStoredForm(tree, true));
  // Reading back and storing again gives the same tree (the sparse-array rule is reversible).
  Value again;
  Check(Normalize(Export(tree), again, nullptr));
  Check(again == tree);
  std::vector<std::string> keys = OrderedKeys(tree, "score");
  Check(static_cast<int64_t>(keys.size()) == ChildCount(tree));
  for (size_t i = 1; i < keys.size(); ++i) {
    const Value* a = Find(tree[keys[i - 1]], Path{{"score"}});
    const Value* b = Find(tree[keys[i]], Path{{"score"}});
    Check(CompareOrderValues(a, b) <= 0);
  }
  (void)TextForm(Export(tree));
  (void)ETagOf(tree);
}

}  // namespace

int StreamFuzzOne(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t chunk = 1 + data[0] % 17;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  SseParser parser(1 << 16);
  Value local;
  std::vector<SseEvent> events;
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    events.clear();
    bool ok = parser.Feed(bytes.substr(at, chunk), events);
    for (const SseEvent& raw : events) {
      StreamEvent ev;
      if (DecodeStreamEvent(raw, ev, nullptr)) ApplyStreamEvent(local, ev);
    }
    if (!ok) {
      Check(parser.Failed());
      break;
    }
  }
  CheckTree(local);

  // The bytes as a JSON value written at a path, then as a patch.
  Value parsed = Value::parse(bytes, nullptr, false);
  if (!parsed.is_discarded()) {
    Value tree, stored, patch;
    if (Normalize(parsed, stored, nullptr)) {
      PutAt(tree, Path{{"a", "b"}}, stored);
      CheckTree(tree);
      Check(GetAt(tree, Path{{"a", "b"}}) == stored);
    }
    if (NormalizePatch(parsed, patch, nullptr)) {
      PatchAt(tree, Path{{"a"}}, patch);
      CheckTree(tree);
    }
    (void)IsListLike(parsed);
    (void)ListElements(parsed);
  }
  return 0;
}

}  // namespace rtdb
