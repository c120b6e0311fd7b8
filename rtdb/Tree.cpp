#include "rtdb/Tree.h"

namespace rtdb {

const Value* Find(const Value& root, const Path& path) {
  const Value* node = &root;
  for (const std::string& key : path.keys) {
    if (!node->is_object()) return nullptr;
    auto it = node->find(key);
    if (it == node->end()) return nullptr;
    node = &*it;
  }
  return node->is_null() ? nullptr : node;
}

Value GetAt(const Value& root, const Path& path) {
  const Value* v = Find(root, path);
  return v ? *v : Value(nullptr);
}

namespace {

// Puts below `node` along keys[index..]; returns with `node` null when it became empty.
void PutBelow(Value& node, const std::vector<std::string>& keys, size_t index, Value&& value) {
  if (index == keys.size()) {
    node = std::move(value);
    return;
  }
  if (!node.is_object()) {
    if (value.is_null()) return;  // deleting below a leaf or nothing: no change
    node = Value::object();
  }
  const std::string& key = keys[index];
  auto it = node.find(key);
  if (it == node.end()) {
    if (value.is_null()) return;
    Value child;
    PutBelow(child, keys, index + 1, std::move(value));
    node[key] = std::move(child);
    return;
  }
  PutBelow(*it, keys, index + 1, std::move(value));
  if (it->is_null()) node.erase(it);
  if (node.empty()) node = nullptr;
}

}  // namespace

void PutAt(Value& root, const Path& path, Value normalized) {
  PutBelow(root, path.keys, 0, std::move(normalized));
}

void PatchAt(Value& root, const Path& path, const Value& normalizedPatch) {
  if (!normalizedPatch.is_object()) return;
  for (auto it = normalizedPatch.begin(); it != normalizedPatch.end(); ++it) {
    std::optional<Path> rel = ParsePath(it.key(), nullptr);
    if (!rel) continue;
    PutAt(root, path.Concat(*rel), it.value());
  }
}

}  // namespace rtdb
