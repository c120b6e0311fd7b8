#pragma once
// The browser's embedded database: the tree kept in one localStorage item ("tazuline:rtdb" by
// default) as {"format": 1, "tree": ...}, rewritten whole by each write. One item makes every write
// all or nothing: a write the browser refuses (a full origin) changes neither the item nor the tree
// in memory, and its operation fails with the browser's reason. An item that is not such a tree is
// left as it is and the database is unavailable, with the reason logged, as a foreign SQLite file
// is on the desktop.
#include <memory>
#include <string>

#include "engine/backend/web/LocalStorage.h"
#include "rtdb/EmbeddedStore.h"

namespace rtdb {

inline constexpr const char* DEFAULT_TREE_ITEM = "tazuline:rtdb";

std::unique_ptr<TreeStorage> MakeLocalStorageTree(eng::TextStorage& storage, std::string item);

// The store of `item` on `storage` (which outlives it), shared while any owner holds it.
std::shared_ptr<EmbeddedStore> OpenLocalStorageStore(eng::TextStorage& storage,
                                                     const std::string& item, std::string* error);

}  // namespace rtdb
