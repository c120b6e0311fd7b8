// The browser's embedded database tree on localStorage: it survives a reload, a refused write
// changes nothing (neither the item, nor the tree, nor its watchers), and an item that is not a
// tree of ours is left alone with the database unavailable.
#include <gtest/gtest.h>

#include "clients/rtdb/web/LocalStorageTree.h"
#include "engine/Log.h"
#include "rtdb/Path.h"
#include "tests/webio/StorageFixture.h"

namespace {

using rtdb::Value;

rtdb::Path P(const std::string& text) { return *rtdb::ParsePath(text, nullptr); }

class TreeTest : public webio::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    eng::Log::SetStderr(false);
    eng::Log::Clear();
  }
  std::shared_ptr<rtdb::EmbeddedStore> Open() {
    std::string error;
    auto store = rtdb::OpenLocalStorageStore(*storage, rtdb::DEFAULT_TREE_ITEM, &error);
    EXPECT_TRUE(store) << error;
    return store;
  }
};

TEST_P(TreeTest, TheTreeSurvivesAReload) {
  Value rows =
      Value::parse(R"({"0": {"name": "ミカ", "score": 12}, "1": {"name": "Sora", "score": 3}})");
  {
    auto store = Open();
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->Read(P("leaderboard")).is_null()) << "an empty storage is an empty tree";
    ASSERT_TRUE(store->Put(P("leaderboard"), rows, nullptr));
    ASSERT_TRUE(
        store->Patch(P("more_apps"), Value::parse(R"({"a/title": "Other game"})"), nullptr));
  }
  auto reloaded = Open();
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->Read(P("leaderboard")), rows);
  EXPECT_EQ(reloaded->Read(P("more_apps/a/title")), "Other game");
}

TEST_P(TreeTest, ARefusedWriteChangesNothingAndIsLogged) {
  auto store = Open();
  ASSERT_TRUE(store);
  ASSERT_TRUE(
      store->Put(P("leaderboard/0"), Value::parse(R"({"name": "Mika", "score": 1})"), nullptr));
  std::string before = *storage->Get(rtdb::DEFAULT_TREE_ITEM, nullptr);
  int told = 0;
  store->Watch(P("leaderboard"), [&](const auto&, const auto&) { ++told; });
  told = 0;  // the initial call

  GetParam().setQuota(0);
  std::string error;
  EXPECT_FALSE(
      store->Put(P("leaderboard/1"), Value::parse(R"({"name": "Sora", "score": 2})"), &error));
  EXPECT_NE(error.find("QuotaExceededError"), std::string::npos) << error;
  rtdb::TaggedValue current;
  EXPECT_EQ(store->PutIfMatch(P("leaderboard"), Value(), store->ReadTagged(P("leaderboard")).tag,
                              current, &error),
            rtdb::WriteOutcome::Failed);
  EXPECT_EQ(told, 0);
  EXPECT_TRUE(store->Read(P("leaderboard/1")).is_null());
  EXPECT_EQ(store->Read(P("leaderboard/0/name")), "Mika");
  EXPECT_EQ(*storage->Get(rtdb::DEFAULT_TREE_ITEM, nullptr), before);
  size_t logged = 0;
  for (const auto& line : eng::Log::Lines())
    logged += line.level == eng::LogLevel::Error &&
              line.text.find("refused to write localStorage 'tazuline:rtdb'") != std::string::npos;
  EXPECT_EQ(logged, 2u);

  GetParam().setQuota(std::nullopt);
  EXPECT_TRUE(
      store->Put(P("leaderboard/1"), Value::parse(R"({"name": "Sora", "score": 2})"), nullptr));
  EXPECT_EQ(told, 1);
}

TEST_P(TreeTest, AnItemThatIsNotOurTreeIsLeftAloneAndTheDatabaseIsUnavailable) {
  for (const char* text : {"not json", "[1, 2]", R"({"format": 2, "tree": {}})", R"({"tree": 5})",
                           R"({"format": 1, "tree": {"bad.key": 1}})"}) {
    storage->Set(rtdb::DEFAULT_TREE_ITEM, text, nullptr);
    std::string error;
    EXPECT_FALSE(rtdb::OpenLocalStorageStore(*storage, rtdb::DEFAULT_TREE_ITEM, &error)) << text;
    EXPECT_NE(error.find("is not a database tree of ours"), std::string::npos) << error;
    EXPECT_EQ(storage->Get(rtdb::DEFAULT_TREE_ITEM, nullptr), text);
  }
}

// Two tabs of the page: two stores on one localStorage item. Each brings in what the other wrote
// before it answers, so a transaction's conditional write sees the other tab's rows and neither
// tab's write replaces the other's.
TEST_P(TreeTest, TwoTabsOnOneItemSeeEachOthersWritesAndLoseNone) {
  auto tab = [&](const std::string& name) {
    std::string error;
    auto store = rtdb::EmbeddedStore::OpenShared(
        name,
        [&](std::string*) { return rtdb::MakeLocalStorageTree(*storage, rtdb::DEFAULT_TREE_ITEM); },
        &error);
    EXPECT_TRUE(store) << error;
    return store;
  };
  auto a = tab("tab a"), b = tab("tab b");
  ASSERT_TRUE(a && b);
  Value told;
  a->Watch(P("leaderboard"), [&](const auto&, const Value& root) { told = root; });

  ASSERT_TRUE(b->Put(P("leaderboard/0"), Value::parse(R"({"name": "Sora", "score": 2})"), nullptr));
  // Tab a's transaction read its tree before tab b wrote: its write is refused, with the fresh
  // node.
  rtdb::TaggedValue stale{Value(), rtdb::ETagOf(Value())};
  rtdb::TaggedValue current;
  EXPECT_EQ(a->PutIfMatch(P("leaderboard"), Value::parse(R"({"0": {"name": "Mika", "score": 1}})"),
                          stale.tag, current, nullptr),
            rtdb::WriteOutcome::Conflict);
  EXPECT_EQ(current.value["0"]["name"], "Sora");
  EXPECT_EQ(told["leaderboard"]["0"]["name"], "Sora") << "tab a's listener heard of it";
  ASSERT_TRUE(a->Put(P("leaderboard/1"), Value::parse(R"({"name": "Mika", "score": 1})"), nullptr));
  EXPECT_EQ(b->Read(P("leaderboard/1/name")), "Mika");
  EXPECT_EQ(b->Read(P("leaderboard/0/name")), "Sora");
}

INSTANTIATE_TEST_SUITE_P(Storages, TreeTest, ::testing::ValuesIn(webio::StorageKinds()),
                         webio::KindName);

}  // namespace
