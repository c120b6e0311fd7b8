#pragma once
// A location in the database tree: a list of keys from the root. "a/b" and "/a/b/" are the same
// path.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rtdb {

struct Path {
  std::vector<std::string> keys;

  bool IsRoot() const { return keys.empty(); }
  // "/" for the root, otherwise "/a/b".
  std::string ToString() const;
  Path Child(std::string_view key) const;
  Path Parent() const;
  // True when this path is `other` or one of its ancestors.
  bool IsPrefixOf(const Path& other) const;
  // `other` below this path, relative to it; the caller checks IsPrefixOf first.
  Path RelativeTo(const Path& ancestor) const;
  Path Concat(const Path& tail) const;
  bool operator==(const Path&) const = default;
};

// Parses "a/b/c"; empty segments are skipped. Nothing, with `error` set, when a key is not valid
// or the path is longer than 32 keys.
std::optional<Path> ParsePath(std::string_view text, std::string* error);

}  // namespace rtdb
