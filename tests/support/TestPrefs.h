#pragma once
// The real preference store of the build the tests run in, on a data folder of the test's own:
// the SQLite file on the desktop, and in the browser build the page's store (localStorage prefs)
// over one memory storage, each folder under a prefix of its own. Opening the same folder again
// sees what was written before, as a relaunched game does. RemoveTestData deletes the folder and,
// in the browser build, that folder's values.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/Prefs.h"

#if defined(VT_WEB)
#include "engine/backend/web/LocalStorage.h"
#include "engine/backend/web/LocalStoragePrefs.h"
#else
#include "engine/backend/store/SqlitePrefs.h"
#endif

namespace testprefs {

#if defined(VT_WEB)
inline eng::MemoryStorage& Storage() {
  static eng::MemoryStorage storage;
  return storage;
}
inline std::string PrefixOf(const std::string& dir) { return "prefs:" + dir + ":"; }
#endif

inline std::unique_ptr<eng::IPrefs> Open(const std::string& dir) {
#if defined(VT_WEB)
  return eng::OpenTextStoragePrefs(Storage(), PrefixOf(dir));
#else
  return eng::OpenSqlitePrefs(dir);
#endif
}

inline void RemoveTestData(const std::string& dir) {
  if (dir.empty()) return;
#if defined(VT_WEB)
  for (const std::string& key : Storage().KeysWithPrefix(PrefixOf(dir)))
    Storage().Remove(key, nullptr);
#endif
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace testprefs
