#pragma once
// The server's rules file, in the hosted database's JSON form ({"rules": {...}}): ".indexOn" names
// the children a query may order by, and ".read" / ".write" are true or false per path, "$name"
// matching any key. Access granted at a path holds for everything below it. Expressions (rules
// written as text) are not supported and refuse the file.
#include <string>
#include <vector>

#include "rtdb/Path.h"
#include "rtdb/Value.h"

namespace rtdb::server {

class Rules {
 public:
  // No rules: everything may be read, written and ordered.
  Rules() = default;
  // False, with `error` set, when the text is not a rules document of that form.
  bool Parse(const std::string& text, std::string* error);
  bool Loaded() const { return _Loaded; }
  // May a query at `path` order by `child` ("score", "$key", "$value")?
  bool Allows(const Path& path, const std::string& child) const;
  bool CanRead(const Path& path) const { return Grants(_Reads, path); }
  bool CanWrite(const Path& path) const { return Grants(_Writes, path); }

 private:
  using Pattern = std::vector<std::string>;  // keys; "$name" matches any key
  struct Index {
    Pattern pattern;
    std::vector<std::string> children;
  };
  struct Access {
    Pattern pattern;
    bool allowed;
  };
  bool Collect(const Value& node, Pattern& pattern, std::string* error);
  bool Grants(const std::vector<Access>& rules, const Path& path) const;

  bool _Loaded = false;
  std::vector<Index> _Indexes;
  std::vector<Access> _Reads;
  std::vector<Access> _Writes;
};

}  // namespace rtdb::server
