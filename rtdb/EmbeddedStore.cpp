#include "rtdb/EmbeddedStore.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "engine/Log.h"
#include "rtdb/Tree.h"

namespace rtdb {
namespace {

constexpr const char* FILE_NAME = "rtdb.sqlite3";
constexpr const char* FORMAT = "1";

std::recursive_mutex& RegistryMutex() {
  static auto* m = new std::recursive_mutex();
  return *m;
}
std::map<std::string, std::weak_ptr<EmbeddedStore>>& Registry() {
  static auto* r = new std::map<std::string, std::weak_ptr<EmbeddedStore>>();
  return *r;
}

std::string RowPath(const Path& path) {
  std::string out;
  for (const std::string& k : path.keys) {
    if (!out.empty()) out += '/';
    out += k;
  }
  return out;
}

std::string Dump(const Value& v) {
  return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A prepared statement that finalizes itself.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    _Rc = sqlite3_prepare_v2(db, sql, -1, &_Stmt, nullptr);
  }
  ~Statement() { sqlite3_finalize(_Stmt); }
  bool Ok() const { return _Rc == SQLITE_OK; }
  void Bind(int i, const std::string& text) {
    sqlite3_bind_text(_Stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  int Step() { return sqlite3_step(_Stmt); }
  void Reset() {
    sqlite3_reset(_Stmt);
    sqlite3_clear_bindings(_Stmt);
  }
  sqlite3_stmt* Get() { return _Stmt; }

 private:
  sqlite3_stmt* _Stmt = nullptr;
  int _Rc;
};

bool Exec(sqlite3* db, const char* sql, std::string* error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  if (error) *error = message ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return false;
}

void InsertLeaves(Statement& insert, const std::string& prefix, const Value& value, bool& ok) {
  if (!ok || value.is_null()) return;
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      InsertLeaves(insert, prefix.empty() ? it.key() : prefix + "/" + it.key(), it.value(), ok);
    }
    return;
  }
  insert.Bind(1, prefix);
  insert.Bind(2, Dump(value));
  ok = insert.Step() == SQLITE_DONE;
  insert.Reset();
}

}  // namespace

std::shared_ptr<EmbeddedStore> EmbeddedStore::Open(const std::string& dataDir, std::string* error) {
  namespace fs = std::filesystem;
  if (dataDir.empty()) {
    if (error) *error = "rtdb: no data folder was given for the embedded database";
    return nullptr;
  }
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  fs::path dir = fs::weakly_canonical(fs::absolute(dataDir, ec), ec);
  if (ec || !fs::is_directory(dir, ec)) {
    if (error) *error = "rtdb: the data folder \"" + dataDir + "\" cannot be used";
    return nullptr;
  }
  std::string file = (dir / FILE_NAME).string();

  std::lock_guard registryLock(RegistryMutex());
  auto found = Registry().find(file);
  if (found != Registry().end()) {
    if (auto existing = found->second.lock()) return existing;
  }
  std::shared_ptr<EmbeddedStore> store(new EmbeddedStore());
  store->_File = file;
  if (sqlite3_open_v2(file.c_str(), &store->_Db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    if (error) {
      *error = "rtdb: cannot open \"" + file +
               "\": " + (store->_Db ? sqlite3_errmsg(store->_Db) : "out of memory");
    }
    return nullptr;
  }
  sqlite3_busy_timeout(store->_Db, 200);
  std::string why;
  // Exclusive locking before the first read: the file is ours until we close it, and the WAL
  // needs no shared memory. Synchronous NORMAL survives a crash of the process.
  bool ok = Exec(store->_Db, "PRAGMA locking_mode=EXCLUSIVE", &why) &&
            Exec(store->_Db, "PRAGMA journal_mode=WAL", &why) &&
            Exec(store->_Db, "PRAGMA synchronous=NORMAL", &why) &&
            Exec(store->_Db, "BEGIN IMMEDIATE", &why);
  if (ok) {
    ok = Exec(store->_Db,
              "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
              "CREATE TABLE IF NOT EXISTS nodes(path TEXT PRIMARY KEY, value TEXT NOT NULL) "
              "WITHOUT ROWID;"
              "INSERT OR IGNORE INTO meta(key, value) VALUES('format', '1');",
              &why);
    ok = Exec(store->_Db, ok ? "COMMIT" : "ROLLBACK", ok ? &why : nullptr) && ok;
  }
  if (!ok) {
    if (why.find("locked") != std::string::npos || why.find("busy") != std::string::npos) {
      why = "the data folder is in use by another process (" + why + ")";
    }
    if (error) *error = "rtdb: cannot open \"" + file + "\": " + why;
    return nullptr;
  }
  if (!store->Load(error)) return nullptr;
  Registry()[file] = store;
  return store;
}

EmbeddedStore::~EmbeddedStore() {
  std::lock_guard registryLock(RegistryMutex());
  auto found = Registry().find(_File);
  if (found != Registry().end() && found->second.expired()) Registry().erase(found);
  if (_Db) sqlite3_close_v2(_Db);
}

bool EmbeddedStore::Load(std::string* error) {
  {
    Statement format(_Db, "SELECT value FROM meta WHERE key = 'format'");
    if (!format.Ok() || format.Step() != SQLITE_ROW ||
        std::string(reinterpret_cast<const char*>(sqlite3_column_text(format.Get(), 0))) !=
            FORMAT) {
      if (error) *error = "rtdb: \"" + _File + "\" is of an unknown format; it was left as it is";
      return false;
    }
  }
  Statement rows(_Db, "SELECT path, value FROM nodes ORDER BY path");
  if (!rows.Ok()) {
    if (error) *error = "rtdb: cannot read \"" + _File + "\": " + sqlite3_errmsg(_Db);
    return false;
  }
  int skipped = 0;
  int rc;
  while ((rc = rows.Step()) == SQLITE_ROW) {
    const char* pathText = reinterpret_cast<const char*>(sqlite3_column_text(rows.Get(), 0));
    const char* valueText = reinterpret_cast<const char*>(sqlite3_column_text(rows.Get(), 1));
    std::optional<Path> path = ParsePath(pathText ? pathText : "", nullptr);
    Value value = Value::parse(valueText ? valueText : "", nullptr, false);
    Value stored;
    if (!path || value.is_discarded() || value.is_object() || value.is_array() ||
        !Normalize(value, stored, nullptr)) {
      ++skipped;
      continue;
    }
    PutAt(_Root, *path, std::move(stored));
  }
  if (rc != SQLITE_DONE) {
    if (error) *error = "rtdb: cannot read \"" + _File + "\": " + sqlite3_errmsg(_Db);
    return false;
  }
  if (skipped > 0) {
    eng::Log::Error("rtdb: " + std::to_string(skipped) + " damaged rows of \"" + _File +
                    "\" were skipped");
  }
  return true;
}

uint64_t EmbeddedStore::Watch(const Path& path, Watcher watcher) {
  std::lock_guard lock(_Mutex);
  uint64_t id = _NextWatch++;
  static const Value NONE;
  const Value* current = Find(_Root, path);
  watcher(Change{ChangeKind::Initial, path, current ? *current : NONE}, _Root);
  _Watches.emplace(id, WatchEntry{path, std::move(watcher)});
  return id;
}

void EmbeddedStore::Unwatch(uint64_t id) {
  Watcher dropped;  // destroyed after the lock is released
  std::lock_guard lock(_Mutex);
  auto it = _Watches.find(id);
  if (it != _Watches.end()) {
    dropped = std::move(it->second.watcher);
    _Watches.erase(it);
  }
}

Value EmbeddedStore::Read(const Path& path) const {
  std::lock_guard lock(_Mutex);
  return GetAt(_Root, path);
}

TaggedValue EmbeddedStore::ReadTagged(const Path& path) const {
  std::lock_guard lock(_Mutex);
  TaggedValue out{GetAt(_Root, path), ""};
  out.tag = ETagOf(out.value);
  return out;
}

bool EmbeddedStore::PersistPuts(const std::vector<std::pair<Path, const Value*>>& puts,
                                std::string* error) {
  std::string why;
  if (!Exec(_Db, "BEGIN IMMEDIATE", &why)) {
    if (error) *error = "rtdb: cannot write \"" + _File + "\": " + why;
    return false;
  }
  Statement removeAll(_Db, "DELETE FROM nodes");
  Statement removeTree(_Db, "DELETE FROM nodes WHERE path = ?1 OR (path >= ?2 AND path < ?3)");
  Statement removeOne(_Db, "DELETE FROM nodes WHERE path = ?1");
  Statement insert(_Db, "INSERT OR REPLACE INTO nodes(path, value) VALUES(?1, ?2)");
  bool ok = removeAll.Ok() && removeTree.Ok() && removeOne.Ok() && insert.Ok();
  for (const auto& [path, value] : puts) {
    if (!ok) break;
    std::string row = RowPath(path);
    if (path.IsRoot()) {
      ok = removeAll.Step() == SQLITE_DONE;
      removeAll.Reset();
    } else {
      removeTree.Bind(1, row);
      removeTree.Bind(2, row + "/");
      removeTree.Bind(3, row + "0");  // '0' follows '/': the range holds exactly the subtree
      ok = removeTree.Step() == SQLITE_DONE;
      removeTree.Reset();
      // An ancestor that was a leaf becomes an object.
      Path ancestor = path.Parent();
      for (;;) {
        if (!ok) break;
        removeOne.Bind(1, RowPath(ancestor));
        ok = removeOne.Step() == SQLITE_DONE;
        removeOne.Reset();
        if (ancestor.IsRoot()) break;
        ancestor = ancestor.Parent();
      }
    }
    InsertLeaves(insert, row, *value, ok);
  }
  if (ok && Exec(_Db, "COMMIT", &why)) return true;
  if (why.empty()) why = sqlite3_errmsg(_Db);
  Exec(_Db, "ROLLBACK", nullptr);
  if (error) *error = "rtdb: cannot write \"" + _File + "\": " + why;
  eng::Log::Error("rtdb: cannot write \"" + _File + "\": " + why);
  return false;
}

void EmbeddedStore::ApplyLocked(const std::vector<std::pair<Path, const Value*>>& puts,
                                ChangeKind kind, const Path& writePath, const Value& data) {
  // Watchers strictly below a write compare their own value before and after; the others changed
  // exactly when a write at or below them did.
  std::map<uint64_t, Value> before;
  std::map<uint64_t, bool> touched;
  for (auto& [id, watch] : _Watches) {
    for (const auto& put : puts) {
      if (watch.path.IsPrefixOf(put.first)) {
        touched[id] = true;
      } else if (put.first.IsPrefixOf(watch.path) && !before.count(id)) {
        before[id] = GetAt(_Root, watch.path);
      }
    }
  }
  for (const auto& [path, value] : puts) PutAt(_Root, path, *value);
  for (auto& [id, watch] : _Watches) {
    bool changed = touched.count(id) > 0;
    if (!changed) {
      auto b = before.find(id);
      if (b == before.end()) continue;
      const Value* now = Find(_Root, watch.path);
      changed = now ? *now != b->second : !b->second.is_null();
    }
    if (changed) watch.watcher(Change{kind, writePath, data}, _Root);
  }
}

bool EmbeddedStore::Put(const Path& path, const Value& stored, std::string* error) {
  std::lock_guard lock(_Mutex);
  const Value* old = Find(_Root, path);
  if (old ? *old == stored : stored.is_null()) return true;  // nothing changes
  std::vector<std::pair<Path, const Value*>> puts{{path, &stored}};
  if (!PersistPuts(puts, error)) return false;
  ApplyLocked(puts, ChangeKind::Put, path, stored);
  return true;
}

bool EmbeddedStore::Patch(const Path& path, const Value& patch, std::string* error) {
  std::lock_guard lock(_Mutex);
  std::vector<std::pair<Path, const Value*>> puts;
  for (auto it = patch.begin(); it != patch.end(); ++it) {
    std::optional<Path> rel = ParsePath(it.key(), nullptr);
    if (!rel) continue;
    Path full = path.Concat(*rel);
    const Value* old = Find(_Root, full);
    if (old ? *old == it.value() : it.value().is_null()) continue;
    puts.emplace_back(std::move(full), &it.value());
  }
  if (puts.empty()) return true;
  if (!PersistPuts(puts, error)) return false;
  ApplyLocked(puts, ChangeKind::Patch, path, patch);
  return true;
}

WriteOutcome EmbeddedStore::PutIfMatch(const Path& path, const Value& stored,
                                       const std::string& tag, TaggedValue& current,
                                       std::string* error) {
  std::lock_guard lock(_Mutex);
  Value now = GetAt(_Root, path);
  std::string nowTag = ETagOf(now);
  if (nowTag != tag) {
    current = TaggedValue{std::move(now), std::move(nowTag)};
    return WriteOutcome::Conflict;
  }
  if (now == stored) return WriteOutcome::Committed;
  std::vector<std::pair<Path, const Value*>> puts{{path, &stored}};
  if (!PersistPuts(puts, error)) return WriteOutcome::Failed;
  ApplyLocked(puts, ChangeKind::Put, path, stored);
  return WriteOutcome::Committed;
}

}  // namespace rtdb
