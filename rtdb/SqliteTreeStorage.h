#pragma once
// The embedded store's SQLite storage: "rtdb.sqlite3" in a data folder, one row per leaf, locked
// for this process while it is open. EmbeddedStore::Open(dataDir) opens a store on it.
#include <memory>
#include <string>

#include "rtdb/TreeStorage.h"

namespace rtdb {

// The storage of the SQLite file `file` (created if missing). Nullptr, with `error` set, when it
// cannot be opened or is in use by another process.
std::unique_ptr<TreeStorage> OpenSqliteTreeStorage(const std::string& file, std::string* error);

}  // namespace rtdb
