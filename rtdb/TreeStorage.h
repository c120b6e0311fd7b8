#pragma once
// Where an embedded store keeps its tree between runs: SQLite in a data folder on the desktop and
// in the local server (SqliteTreeStorage.h), the page's localStorage in the browser. The store
// holds the tree in memory and asks its storage to persist every write before it shows.
#include <string>
#include <utility>
#include <vector>

#include "rtdb/Path.h"
#include "rtdb/Value.h"

namespace rtdb {

// Writes of one operation: each path is set to its value (stored form; null removes).
using TreePuts = std::vector<std::pair<Path, const Value*>>;

class TreeStorage {
 public:
  virtual ~TreeStorage() = default;
  // Names the storage in messages ("/data/rtdb.sqlite3", "localStorage 'tazuline:rtdb'").
  virtual const std::string& Name() const = 0;
  // The tree as it was persisted (an empty storage gives null). False, with `error` set, when
  // the storage holds something that is not a tree of ours or cannot be read; it is left as it is.
  virtual bool Load(Value& root, std::string* error) = 0;
  // Persists `puts` applied to `root` (the tree as it stands, before them): all of them or, on
  // failure (with `error` set), none.
  virtual bool Persist(const Value& root, const TreePuts& puts, std::string* error) = 0;
  // True when the persisted tree may have been changed by someone else since this storage last
  // loaded or persisted it (another tab of the same page, on one localStorage); the store then
  // loads it again before it answers. A storage kept by one process only never is.
  virtual bool ChangedElsewhere() { return false; }
};

}  // namespace rtdb
