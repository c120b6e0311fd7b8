#pragma once
// The local server's rules file, of the hosted database's form ({"rules": {...}}). Only .indexOn
// is used: when rules are given, a query may order only by an indexed child.
#include <string>
#include <vector>

#include "rtdb/Path.h"
#include "rtdb/Value.h"

namespace rtdb::server {

class Rules {
 public:
  // No rules: every order is allowed.
  Rules() = default;
  // False, with `error` set, when the text is not a rules document.
  bool Parse(const std::string& text, std::string* error);
  bool Loaded() const { return _Loaded; }
  // May a query at `path` order by `child` ("score", "$key", "$value")?
  bool Allows(const Path& path, const std::string& child) const;

 private:
  struct Index {
    std::vector<std::string> pattern;  // keys; "$name" matches any key
    std::vector<std::string> children;
  };
  void Collect(const Value& node, std::vector<std::string>& pattern, bool& ok);

  bool _Loaded = false;
  std::vector<Index> _Indexes;
};

}  // namespace rtdb::server
