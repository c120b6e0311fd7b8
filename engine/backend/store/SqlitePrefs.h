#pragma once
// The preference store kept in one SQLite file in the data folder.
//
// Durability: the file is in WAL mode with synchronous=FULL, and every write is its own autocommit
// transaction. A commit appends to the WAL and fsyncs it before the call returns, so neither a
// killed process nor a power cut loses an acknowledged write (synchronous=NORMAL would survive a
// kill but could roll back the last commits on a power cut, so it is not used). Checkpoints sync
// the main file before the WAL is reused. WAL also means readers never wait on another process's
// writer: a read during a foreign write sees the last committed value instead of failing, which
// keeps read-modify-write callers (the coin balance) from ever starting from a failed read. Where
// WAL is unavailable (no shared memory on the file system) the store falls back to a rollback
// journal, also with synchronous=FULL.
//
// Damage: a file that is not a database, fails its integrity check or holds a foreign schema is
// moved aside ("prefs.sqlite3.corrupt-<UTC time>", with its -wal/-shm/-journal files), logged as an
// error and replaced by an empty store. A locked or unreadable file is logged and left alone; the
// store retries on its next use. Values are never cached: every read goes to the file.
//
// Failed reads: a read or test that fails is logged and answers 0 / absent. Until that key has been
// read successfully again, a write of it is refused with a logged error, so a read-modify-write
// that started from the failed read cannot replace the real value (a lock may go away in between).
#include <memory>
#include <string>

#include "engine/Prefs.h"

namespace eng {

struct SqlitePrefsOptions {
  // How long one operation waits for another process's lock before it fails with a logged error.
  int busyTimeoutMs = 1000;
};

// Opens, creating if needed, the preference store at <dataDir>/prefs.sqlite3 (creating dataDir).
// Never returns null: a store that cannot be opened logs why and answers like an empty store.
std::unique_ptr<IPrefs> OpenSqlitePrefs(const std::string& dataDir);
std::unique_ptr<IPrefs> OpenSqlitePrefs(const std::string& dataDir,
                                        const SqlitePrefsOptions& options);

// The store's file name inside the data folder.
inline constexpr const char* PREFS_FILE_NAME = "prefs.sqlite3";

}  // namespace eng
