#include "server/Rules.h"

#include <algorithm>

namespace rtdb::server {
namespace {

std::string Where(const std::vector<std::string>& pattern) {
  std::string out;
  for (const std::string& key : pattern) out += "/" + key;
  return out.empty() ? "/" : out;
}

bool Matches(const std::vector<std::string>& pattern, const Path& path, size_t length) {
  if (pattern.size() != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (pattern[i][0] != '$' && pattern[i] != path.keys[i]) return false;
  }
  return true;
}

}  // namespace

bool Rules::Parse(const std::string& text, std::string* error) {
  Value doc = Value::parse(text, nullptr, false, true);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("rules") ||
      !doc["rules"].is_object()) {
    if (error) *error = "the rules file is not a JSON object with an object \"rules\"";
    return false;
  }
  Pattern pattern;
  _Indexes.clear();
  _Reads.clear();
  _Writes.clear();
  if (!Collect(doc["rules"], pattern, error)) return false;
  _Loaded = true;
  return true;
}

bool Rules::Collect(const Value& node, Pattern& pattern, std::string* error) {
  for (auto it = node.begin(); it != node.end(); ++it) {
    const std::string& key = it.key();
    if (key == ".indexOn") {
      Index index{pattern, {}};
      if (it->is_string()) {
        index.children.push_back(it->get<std::string>());
      } else if (it->is_array()) {
        for (const Value& v : *it) {
          if (!v.is_string()) {
            if (error) *error = "a .indexOn at " + Where(pattern) + " lists something not a name";
            return false;
          }
          index.children.push_back(v.get<std::string>());
        }
      } else {
        if (error) *error = "the .indexOn at " + Where(pattern) + " is neither a name nor a list";
        return false;
      }
      _Indexes.push_back(std::move(index));
    } else if (key == ".read" || key == ".write") {
      if (!it->is_boolean()) {
        if (error)
          *error = "the " + key + " at " + Where(pattern) +
                   " is not true or false; rule expressions are not supported";
        return false;
      }
      (key == ".read" ? _Reads : _Writes).push_back({pattern, it->get<bool>()});
    } else if (key == ".validate") {
      if (error) *error = "the .validate at " + Where(pattern) + " is not supported";
      return false;
    } else if (!key.empty() && key[0] != '.') {
      if (!it->is_object()) {
        if (error) *error = "the rules for " + Where(pattern) + "/" + key + " are not an object";
        return false;
      }
      pattern.push_back(key);
      bool ok = Collect(*it, pattern, error);
      pattern.pop_back();
      if (!ok) return false;
    }
  }
  return true;
}

bool Rules::Grants(const std::vector<Access>& rules, const Path& path) const {
  if (!_Loaded) return true;
  // As the hosted database does: access granted at a path or any of its ancestors cannot be taken
  // back below; where no rule grants it, it is denied.
  for (size_t length = 0; length <= path.keys.size(); ++length) {
    for (const Access& rule : rules) {
      if (rule.allowed && Matches(rule.pattern, path, length)) return true;
    }
  }
  return false;
}

bool Rules::Allows(const Path& path, const std::string& child) const {
  if (!_Loaded || child == "$key") return true;
  const std::string wanted = child == "$value" ? ".value" : child;
  for (const Index& index : _Indexes) {
    if (Matches(index.pattern, path, path.keys.size()) &&
        std::find(index.children.begin(), index.children.end(), wanted) != index.children.end()) {
      return true;
    }
  }
  return false;
}

}  // namespace rtdb::server
