#include "clients/rtdb/web/LocalStorageTree.h"

#include <cstdint>

#include "engine/Log.h"
#include "rtdb/Tree.h"

namespace rtdb {
namespace {

constexpr int FORMAT = 1;

class LocalStorageTree final : public TreeStorage {
 public:
  LocalStorageTree(eng::TextStorage& storage, std::string item)
      : _Storage(storage), _Item(std::move(item)), _Name("localStorage '" + _Item + "'") {}

  const std::string& Name() const override { return _Name; }

  bool Load(Value& root, std::string* error) override {
    std::string why;
    std::optional<std::string> text = _Storage.Get(_Item, &why);
    if (!text) {
      if (why.empty()) {
        root = Value();  // nothing kept yet
        _Known.clear();
        return true;
      }
      if (error) *error = "rtdb: cannot read " + _Name + ": " + why;
      return false;
    }
    _Known = *text;  // also when it is not ours: said once, then our next write replaces it
    Value doc = Value::parse(*text, nullptr, /*allow_exceptions=*/false);
    Value tree;
    if (!doc.is_object() || !doc.contains("format") || doc["format"] != FORMAT ||
        !doc.contains("tree") || !Normalize(doc["tree"], tree, nullptr)) {
      if (error)
        *error = "rtdb: " + _Name + " is not a database tree of ours; it was left as it is";
      return false;
    }
    root = std::move(tree);
    return true;
  }

  // Another tab of the page wrote the item since this one last read or wrote it.
  bool ChangedElsewhere() override {
    std::string why;
    std::optional<std::string> text = _Storage.Get(_Item, &why);
    return why.empty() && text.value_or("") != _Known;  // unreadable: the writes will say so
  }

  bool Persist(const Value& root, const TreePuts& puts, std::string* error) override {
    Value next = root;
    for (const auto& [path, value] : puts) PutAt(next, path, *value);
    Value doc = Value::object();
    doc["format"] = FORMAT;
    doc["tree"] = std::move(next);
    std::string why;
    std::string text = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (_Storage.Set(_Item, text, &why)) {
      _Known = std::move(text);
      return true;
    }
    std::string message = "rtdb: the browser refused to write " + _Name + ": " + why;
    eng::Log::Error(message);
    if (error) *error = message;
    return false;
  }

 private:
  eng::TextStorage& _Storage;
  std::string _Item;
  std::string _Name;
  std::string _Known;  // the item's text as this storage last read or wrote it
};

}  // namespace

std::unique_ptr<TreeStorage> MakeLocalStorageTree(eng::TextStorage& storage, std::string item) {
  return std::make_unique<LocalStorageTree>(storage, std::move(item));
}

std::shared_ptr<EmbeddedStore> OpenLocalStorageStore(eng::TextStorage& storage,
                                                     const std::string& item, std::string* error) {
  return EmbeddedStore::OpenShared(
      "text storage " + std::to_string(reinterpret_cast<uintptr_t>(&storage)) + ":" + item,
      [&](std::string*) { return MakeLocalStorageTree(storage, item); }, error);
}

}  // namespace rtdb
