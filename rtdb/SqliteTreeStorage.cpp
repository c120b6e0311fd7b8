#include "rtdb/SqliteTreeStorage.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "engine/Log.h"
#include "rtdb/EmbeddedStore.h"
#include "rtdb/Tree.h"

namespace rtdb {
namespace {

constexpr const char* FILE_NAME = "rtdb.sqlite3";
constexpr const char* FORMAT = "1";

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

// The tree as one row per leaf ("a/b" -> JSON of the leaf) in a file that is locked for this
// process while it is open.
class SqliteTreeStorage final : public TreeStorage {
 public:
  static std::unique_ptr<TreeStorage> Open(const std::string& file, std::string* error);
  ~SqliteTreeStorage() override {
    if (_Db) sqlite3_close_v2(_Db);
  }
  const std::string& Name() const override { return _File; }
  bool Load(Value& root, std::string* error) override;
  bool Persist(const Value& root, const TreePuts& puts, std::string* error) override;

 private:
  explicit SqliteTreeStorage(std::string file) : _File(std::move(file)) {}
  std::string _File;
  sqlite3* _Db = nullptr;
};

std::unique_ptr<TreeStorage> SqliteTreeStorage::Open(const std::string& file, std::string* error) {
  auto storage = std::unique_ptr<SqliteTreeStorage>(new SqliteTreeStorage(file));
  if (sqlite3_open_v2(file.c_str(), &storage->_Db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    if (error) {
      *error = "rtdb: cannot open \"" + file +
               "\": " + (storage->_Db ? sqlite3_errmsg(storage->_Db) : "out of memory");
    }
    return nullptr;
  }
  sqlite3_busy_timeout(storage->_Db, 200);
  std::string why;
  // Exclusive locking before the first read: the file is ours until we close it, and the WAL
  // needs no shared memory. Synchronous NORMAL survives a crash of the process.
  bool ok = Exec(storage->_Db, "PRAGMA locking_mode=EXCLUSIVE", &why) &&
            Exec(storage->_Db, "PRAGMA journal_mode=WAL", &why) &&
            Exec(storage->_Db, "PRAGMA synchronous=NORMAL", &why) &&
            Exec(storage->_Db, "BEGIN IMMEDIATE", &why);
  if (ok) {
    ok = Exec(storage->_Db,
              "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
              "CREATE TABLE IF NOT EXISTS nodes(path TEXT PRIMARY KEY, value TEXT NOT NULL) "
              "WITHOUT ROWID;"
              "INSERT OR IGNORE INTO meta(key, value) VALUES('format', '1');",
              &why);
    ok = Exec(storage->_Db, ok ? "COMMIT" : "ROLLBACK", ok ? &why : nullptr) && ok;
  }
  if (!ok) {
    if (why.find("locked") != std::string::npos || why.find("busy") != std::string::npos) {
      why = "the data folder is in use by another process (" + why + ")";
    }
    if (error) *error = "rtdb: cannot open \"" + file + "\": " + why;
    return nullptr;
  }
  return storage;
}

bool SqliteTreeStorage::Load(Value& root, std::string* error) {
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
    PutAt(root, *path, std::move(stored));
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

bool SqliteTreeStorage::Persist(const Value&, const TreePuts& puts, std::string* error) {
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

std::unique_ptr<TreeStorage> OpenSqliteTreeStorage(const std::string& file, std::string* error) {
  return SqliteTreeStorage::Open(file, error);
}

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

  return OpenShared(
      file, [&file](std::string* why) { return OpenSqliteTreeStorage(file, why); }, error);
}

}  // namespace rtdb
