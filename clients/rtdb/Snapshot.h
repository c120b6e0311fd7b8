#pragma once
// What readers and update steps get: DataSnapshot (an immutable value at a location, children in
// query order) and MutableData (a transaction's current value), and the update step's answer.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "rtdb/Value.h"

namespace rtdb {

class DataSnapshot {
 public:
  // An empty snapshot: no key, no value.
  DataSnapshot() = default;
  // `stored` is the value in stored form (Normalize); `orderBy` orders its children ("" for key
  // order, a child path, "$key" or "$value").
  DataSnapshot(std::string key, Value stored, std::string orderBy = "");

  // The last key of the location; "" at the root.
  const std::string& Key() const { return _Key; }
  bool Exists() const { return _Node != nullptr && !_Node->is_null(); }
  int64_t ChildrenCount() const;
  bool HasChildren() const { return ChildrenCount() > 0; }
  bool HasChild(std::string_view path) const { return Child(path).Exists(); }
  // The children, in the order of the query this snapshot came from (key order below it).
  std::vector<DataSnapshot> Children() const;
  // The child at a key or a path ("a/b"); an empty snapshot when there is none.
  DataSnapshot Child(std::string_view path) const;
  // The value as readers see it (lists per the sparse-array rule); null when absent.
  Value GetValue() const;
  // The text form of the value (TextForm), or nothing when the value is absent.
  std::optional<std::string> ValueText() const;
  // The value in stored form.
  const Value& Stored() const;

 private:
  DataSnapshot(std::shared_ptr<const Value> root, const Value* node, std::string key)
      : _Root(std::move(root)), _Node(node), _Key(std::move(key)) {}

  std::shared_ptr<const Value> _Root;  // keeps _Node alive
  const Value* _Node = nullptr;
  std::string _Key;
  std::string _OrderBy;
};

// The current value handed to a transaction's update step.
class MutableData {
 public:
  MutableData(std::string key, Value stored) : _Key(std::move(key)), _Stored(std::move(stored)) {}

  const std::string& Key() const { return _Key; }
  bool Exists() const { return !_Stored.is_null(); }
  // The value as readers see it (lists per the sparse-array rule); null when absent.
  Value GetValue() const { return Export(_Stored); }
  // List-like: every key is a non-negative integer (the value may have come back as an array or as
  // an object keyed "0", "1", ...).
  bool IsList() const { return IsListLike(_Stored); }
  // The elements of a list-like value in position order (holes left out); empty otherwise.
  std::vector<Value> List() const { return ListElements(Export(_Stored)); }
  int64_t ChildrenCount() const { return ChildCount(_Stored); }
  const Value& Stored() const { return _Stored; }

 private:
  std::string _Key;
  Value _Stored;
};

// The update step's answer: abort (the node is left as it is; a reason, if given, ends up in the
// task's exception text), or success with the new value (null removes the node; an array is
// stored keyed by position).
class TransactionResult {
 public:
  static TransactionResult Abort(std::string reason = "") {
    TransactionResult r(false, nullptr);
    r._Reason = std::move(reason);
    return r;
  }
  static TransactionResult Success(Value newValue) {
    return TransactionResult(true, std::move(newValue));
  }
  bool IsSuccess() const { return _Success; }
  const Value& NewValue() const { return _Value; }
  const std::string& Reason() const { return _Reason; }

 private:
  TransactionResult(bool success, Value value) : _Success(success), _Value(std::move(value)) {}
  bool _Success;
  Value _Value;
  std::string _Reason;
};

// Called with the node's current value, perhaps several times for one transaction (each time
// with a newer value), on a client thread. It must read only its input and its own captures.
using TransactionStep = std::function<TransactionResult(const MutableData&)>;

}  // namespace rtdb
