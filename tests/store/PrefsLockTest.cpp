// Another connection holding a lock: writes fail with a logged error naming the key and the file,
// nothing is moved aside or reset, and everything works again once the lock goes.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/backend/store/SqlitePrefs.h"
#include "tests/store/StoreTestSupport.h"

namespace {

using storetest::ErrorLines;

constexpr eng::SqlitePrefsOptions SHORT_WAIT{50};

// A second connection that takes a lock and holds it until released or destroyed.
class LockHolder {
 public:
  LockHolder(const std::string& path, const char* sql) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &_Db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(_Db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
  }
  ~LockHolder() { Release(); }
  void Release() {
    if (!_Db) return;
    sqlite3_exec(_Db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(_Db);
    _Db = nullptr;
  }

 private:
  sqlite3* _Db = nullptr;
};

class PrefsLock : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(_Dir.Path().empty());
    eng::OpenSqlitePrefs(_Dir.Path())->SetInt("KEY_COIN_AMOUNT", 100);
    eng::Log::Clear();
  }
  std::string DbPath() const { return _Dir.File("prefs.sqlite3"); }
  bool AnyErrorHas(const std::vector<std::string>& parts) const {
    for (auto& line : ErrorLines()) {
      bool all = true;
      for (auto& p : parts) all = all && line.find(p) != std::string::npos;
      if (all) return true;
    }
    return false;
  }

  storetest::TempDir _Dir;
};

TEST_F(PrefsLock, WriteLockElsewhereFailsWritesLoudlyAndKeepsTheValue) {
  auto prefs = eng::OpenSqlitePrefs(_Dir.Path(), SHORT_WAIT);
  LockHolder other(DbPath(), "BEGIN EXCLUSIVE; INSERT INTO prefs VALUES ('KEY_OTHER', 1);");

  prefs->SetInt("KEY_COIN_AMOUNT", 250);
  EXPECT_TRUE(AnyErrorHas({"\"KEY_COIN_AMOUNT\" = 250", DbPath(), "locked", "unchanged"}));
  prefs->DeleteKey("KEY_COIN_AMOUNT");
  prefs->DeleteAll();
  EXPECT_EQ(ErrorLines().size(), 3u);
  // Readers do not wait for the writer: the committed value is still there to read.
  EXPECT_EQ(prefs->GetInt("KEY_COIN_AMOUNT"), 100);
  EXPECT_FALSE(prefs->HasKey("KEY_OTHER"));

  other.Release();
  EXPECT_EQ(prefs->GetInt("KEY_COIN_AMOUNT"), 100);
  prefs->SetInt("KEY_COIN_AMOUNT", 250);
  prefs.reset();
  EXPECT_EQ(ErrorLines().size(), 3u);
  EXPECT_EQ(eng::OpenSqlitePrefs(_Dir.Path())->GetInt("KEY_COIN_AMOUNT"), 250);
  EXPECT_TRUE(storetest::NamesStartingWith(_Dir.Path(), "prefs.sqlite3.corrupt").empty());
}

// A file locked while the store opens is not damage: it is logged, left alone, and the store opens
// it on a later call once the lock has gone.
TEST_F(PrefsLock, FileLockedAtOpenIsLeftAloneAndOpenedLater) {
  const std::string before = storetest::ReadBytes(DbPath());
  LockHolder other(DbPath(), "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;");

  auto prefs = eng::OpenSqlitePrefs(_Dir.Path(), SHORT_WAIT);
  EXPECT_TRUE(AnyErrorHas({"cannot open " + DbPath(), "locked", "left as it is"}));
  eng::Log::Clear();
  EXPECT_EQ(prefs->GetInt("KEY_QUIZ_INDEX"), 0);
  EXPECT_TRUE(AnyErrorHas({"read key \"KEY_QUIZ_INDEX\"", DbPath()}));
  prefs->SetInt("KEY_LANGUAGE", 1);
  EXPECT_TRUE(AnyErrorHas({"write key \"KEY_LANGUAGE\" = 1", DbPath(), "nothing was written"}));
  EXPECT_TRUE(storetest::NamesStartingWith(_Dir.Path(), "prefs.sqlite3.corrupt").empty());
  EXPECT_TRUE(storetest::ReadBytes(DbPath()) == before);

  other.Release();
  eng::Log::Clear();
  EXPECT_EQ(prefs->GetInt("KEY_COIN_AMOUNT"), 100);
  prefs->SetInt("KEY_LANGUAGE", 1);
  EXPECT_EQ(ErrorLines(), std::vector<std::string>{});
  prefs.reset();
  EXPECT_EQ(eng::OpenSqlitePrefs(_Dir.Path())->GetInt("KEY_LANGUAGE"), 1);
}

// The home screen's pattern: "no balance yet? then write the starter kit". When the test fails
// because the file is locked and the lock goes before the write, the write must not replace the
// real balance with a value built on the failed read.
TEST_F(PrefsLock, WriteAfterAFailedReadCannotResetTheValue) {
  auto prefs = std::unique_ptr<eng::IPrefs>();
  {
    LockHolder other(DbPath(), "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;");
    prefs = eng::OpenSqlitePrefs(_Dir.Path(), SHORT_WAIT);
    EXPECT_FALSE(prefs->HasKey("KEY_COIN_AMOUNT"));
    EXPECT_EQ(prefs->GetInt("KEY_QUIZ_INDEX"), 0);
  }
  eng::Log::Clear();
  prefs->SetInt("KEY_COIN_AMOUNT", 10);  // "starter kit" after the failed test
  prefs->SetInt("KEY_QUIZ_INDEX", 1);    // "index + 1" after the failed read
  EXPECT_TRUE(
      AnyErrorHas({"refused to write key \"KEY_COIN_AMOUNT\" = 10", DbPath(), "last read failed"}));
  EXPECT_EQ(ErrorLines().size(), 2u);
  EXPECT_EQ(prefs->GetInt("KEY_COIN_AMOUNT"), 100);

  // Once a read has succeeded, writes go through again.
  eng::Log::Clear();
  prefs->SetInt("KEY_COIN_AMOUNT", 110);
  EXPECT_FALSE(prefs->HasKey("KEY_QUIZ_INDEX"));
  prefs->SetInt("KEY_QUIZ_INDEX", 1);
  EXPECT_EQ(ErrorLines(), std::vector<std::string>{});
  prefs.reset();
  auto reopened = eng::OpenSqlitePrefs(_Dir.Path());
  EXPECT_EQ(reopened->GetInt("KEY_COIN_AMOUNT"), 110);
  EXPECT_EQ(reopened->GetInt("KEY_QUIZ_INDEX"), 1);
}

}  // namespace
