#include "server/Rules.h"

#include <algorithm>

namespace rtdb::server {

bool Rules::Parse(const std::string& text, std::string* error) {
  Value doc = Value::parse(text, nullptr, false, true);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("rules") ||
      !doc["rules"].is_object()) {
    if (error) *error = "the rules file is not a JSON object with an object \"rules\"";
    return false;
  }
  std::vector<std::string> pattern;
  bool ok = true;
  _Indexes.clear();
  Collect(doc["rules"], pattern, ok);
  if (!ok) {
    if (error) *error = "a .indexOn in the rules file is neither a name nor a list of names";
    return false;
  }
  _Loaded = true;
  return true;
}

void Rules::Collect(const Value& node, std::vector<std::string>& pattern, bool& ok) {
  for (auto it = node.begin(); it != node.end(); ++it) {
    const std::string& key = it.key();
    if (key == ".indexOn") {
      Index index{pattern, {}};
      if (it->is_string()) {
        index.children.push_back(it->get<std::string>());
      } else if (it->is_array()) {
        for (const Value& v : *it) {
          if (!v.is_string()) {
            ok = false;
            return;
          }
          index.children.push_back(v.get<std::string>());
        }
      } else {
        ok = false;
        return;
      }
      _Indexes.push_back(std::move(index));
    } else if (!key.empty() && key[0] != '.' && it->is_object()) {
      pattern.push_back(key);
      Collect(*it, pattern, ok);
      pattern.pop_back();
    }
  }
}

bool Rules::Allows(const Path& path, const std::string& child) const {
  if (!_Loaded || child == "$key") return true;
  const std::string wanted = child == "$value" ? ".value" : child;
  for (const Index& index : _Indexes) {
    if (index.pattern.size() != path.keys.size()) continue;
    bool match = true;
    for (size_t i = 0; i < path.keys.size() && match; ++i) {
      match = index.pattern[i] == path.keys[i] || index.pattern[i][0] == '$';
    }
    if (match &&
        std::find(index.children.begin(), index.children.end(), wanted) != index.children.end()) {
      return true;
    }
  }
  return false;
}

}  // namespace rtdb::server
