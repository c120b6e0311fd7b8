// The default app: the dependency check's named statuses, its continuation thread, the settable
// database address and the default database.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <set>
#include <thread>

#include "clients/rtdb/App.h"
#include "tests/rtdb/TestUtil.h"

namespace rtdb {
namespace {

using test::Await;
using test::TempDir;

TEST(RtdbApp, DependencyCheckNamesEveryStatus) {
  TempDir dir;
  std::ofstream(dir.Path() + "/file") << "x";
  struct Case {
    Config config;
    DependencyStatus expected;
    const char* name;
  } cases[] = {
      {Config{"", "", dir.Path() + "/data"}, DependencyStatus::Available, "Available"},
      {Config{"http://127.0.0.1:1", "", ""}, DependencyStatus::Available, "Available"},
      {Config{}, DependencyStatus::UnavailableMissing, "UnavailableMissing"},
      {Config{"http://db.example.com", "", ""}, DependencyStatus::UnavailableInvalid,
       "UnavailableInvalid"},
      {Config{"", "", dir.Path() + "/file/data"}, DependencyStatus::UnavailablePermission,
       "UnavailablePermission"},
  };
  for (const Case& c : cases) {
    FirebaseApp::Configure(c.config);
    std::promise<std::pair<DependencyStatus, std::thread::id>> seen;
    FirebaseApp::CheckDependenciesAsync().ContinueWith([&](const Task<DependencyStatus>& t) {
      seen.set_value({*t.Result(), std::this_thread::get_id()});
    });
    auto [status, thread] = seen.get_future().get();
    EXPECT_EQ(status, c.expected) << c.name;
    EXPECT_EQ(DependencyStatusName(status), c.name);
    EXPECT_NE(thread, std::this_thread::get_id());
  }
  EXPECT_EQ(static_cast<int>(DependencyStatus::Available), 0);
  std::set<std::string_view> names;
  for (int s = 0; s <= 4; ++s) names.insert(DependencyStatusName(static_cast<DependencyStatus>(s)));
  EXPECT_EQ(names.size(), 5u);
}

TEST(RtdbApp, AddressFromTheConfigurationWinsAndTheDefaultDatabaseOpens) {
  TempDir dir;
  FirebaseApp& app = FirebaseApp::DefaultInstance();
  FirebaseApp::Configure(Config{"", "", dir.Path()});
  app.SetDatabaseUrl("https://built-in.example.com");
  EXPECT_EQ(app.DatabaseUrl(), "https://built-in.example.com");
  EXPECT_TRUE(app.Options().DatabaseUrl.empty());  // carries no address: the built-in one stays
  app.SetDatabaseUrl("");                          // the embedded database
  Database& db = app.GetDatabase();
  ASSERT_FALSE(Await(db.GetReference("leaderboard").SetValueAsync(Value::array({1}))).IsFaulted());
  EXPECT_EQ(&app.GetDatabase(), &db);
  app.Shutdown();
  auto again = Await(app.GetDatabase().GetReference("leaderboard").GetValueAsync());
  EXPECT_EQ(again.Result()->GetValue(), Value::array({1}));
  app.Shutdown();

  FirebaseApp::Configure(Config{"http://127.0.0.1:9", "", ""});
  EXPECT_EQ(app.Options().DatabaseUrl, "http://127.0.0.1:9");
}

}  // namespace
}  // namespace rtdb
