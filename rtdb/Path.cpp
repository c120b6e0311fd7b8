#include "rtdb/Path.h"

#include "rtdb/Value.h"

namespace rtdb {

namespace {
constexpr size_t MAX_PATH_KEYS = 32;
}

std::string Path::ToString() const {
  if (keys.empty()) return "/";
  std::string out;
  for (const std::string& k : keys) {
    out += '/';
    out += k;
  }
  return out;
}

Path Path::Child(std::string_view key) const {
  Path p = *this;
  p.keys.emplace_back(key);
  return p;
}

Path Path::Parent() const {
  Path p = *this;
  if (!p.keys.empty()) p.keys.pop_back();
  return p;
}

bool Path::IsPrefixOf(const Path& other) const {
  if (keys.size() > other.keys.size()) return false;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != other.keys[i]) return false;
  }
  return true;
}

Path Path::RelativeTo(const Path& ancestor) const {
  Path p;
  p.keys.assign(keys.begin() + static_cast<std::ptrdiff_t>(ancestor.keys.size()), keys.end());
  return p;
}

Path Path::Concat(const Path& tail) const {
  Path p = *this;
  p.keys.insert(p.keys.end(), tail.keys.begin(), tail.keys.end());
  return p;
}

std::optional<Path> ParsePath(std::string_view text, std::string* error) {
  Path path;
  size_t start = 0;
  while (start <= text.size()) {
    size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) slash = text.size();
    std::string_view key = text.substr(start, slash - start);
    if (!key.empty()) {
      if (!IsValidKey(key)) {
        if (error) *error = "path \"" + std::string(text) + "\" has an invalid key";
        return std::nullopt;
      }
      path.keys.emplace_back(key);
    }
    start = slash + 1;
  }
  if (path.keys.size() > MAX_PATH_KEYS) {
    if (error) *error = "path \"" + std::string(text.substr(0, 200)) + "\" is deeper than 32 keys";
    return std::nullopt;
  }
  return path;
}

}  // namespace rtdb
