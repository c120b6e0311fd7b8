#include "clients/rtdb/Snapshot.h"

#include "rtdb/Path.h"
#include "rtdb/Tree.h"

namespace rtdb {

DataSnapshot::DataSnapshot(std::string key, Value stored, std::string orderBy)
    : _Root(std::make_shared<const Value>(std::move(stored))),
      _Node(_Root.get()),
      _Key(std::move(key)),
      _OrderBy(std::move(orderBy)) {}

int64_t DataSnapshot::ChildrenCount() const { return _Node ? ChildCount(*_Node) : 0; }

std::vector<DataSnapshot> DataSnapshot::Children() const {
  std::vector<DataSnapshot> out;
  if (!_Node || !_Node->is_object()) return out;
  for (std::string& key : OrderedKeys(*_Node, _OrderBy)) {
    const Value* child = &(*_Node)[key];
    out.push_back(DataSnapshot(_Root, child, std::move(key)));
  }
  return out;
}

DataSnapshot DataSnapshot::Child(std::string_view path) const {
  std::optional<Path> p = ParsePath(path, nullptr);
  if (!p || p->IsRoot()) return DataSnapshot();
  const Value* node = _Node ? Find(*_Node, *p) : nullptr;
  return DataSnapshot(_Root, node, p->keys.back());
}

Value DataSnapshot::GetValue() const { return _Node ? Export(*_Node) : Value(nullptr); }

std::optional<std::string> DataSnapshot::ValueText() const {
  if (!Exists()) return std::nullopt;
  return TextForm(Export(*_Node));
}

const Value& DataSnapshot::Stored() const {
  static const Value NONE;
  return _Node ? *_Node : NONE;
}

}  // namespace rtdb
