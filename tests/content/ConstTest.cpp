// Store addresses built from the deployment settings.
#include <gtest/gtest.h>

#include "game/state/Const.h"

namespace {

class StoreUrlTest : public ::testing::Test {
 protected:
  void TearDown() override { Const::SetStoreSettings(Const::StoreSettings{}); }
};

TEST_F(StoreUrlTest, DefaultsNameTheGameAndTheDeveloper) {
  EXPECT_EQ(Const::URL_RATE_US_AOS(),
            "https://play.google.com/store/apps/details?id=com.velmoratazuline.quiz");
  EXPECT_EQ(Const::URL_MORE_GAMES_AOS(),
            "https://play.google.com/store/apps/dev?id=Velmora+Tazuline+Studio");
}

TEST_F(StoreUrlTest, SettingsCannotAddQueryParametersOrChangeThePath) {
  Const::StoreSettings settings;
  settings.host = "http://store.example/";
  settings.packageName = "a.b&x=1#frag";
  settings.developerId = "Some Dev/../admin?";
  Const::SetStoreSettings(settings);
  EXPECT_EQ(Const::URL_RATE_US_AOS(),
            "http://store.example/store/apps/details?id=a.b%26x%3D1%23frag");
  EXPECT_EQ(Const::URL_MORE_GAMES_AOS(),
            "http://store.example/store/apps/dev?id=Some+Dev%2F..%2Fadmin%3F");
  EXPECT_EQ(Const::GetStoreSettings().packageName, "a.b&x=1#frag");
}

TEST(ConstTest, StoredKeyTextsAreKeptAsPublished) {
  EXPECT_EQ(Const::KEY_ALREADY_WATCH_VIDEO, "KEY_ALREDY_WATCH_VIDEO");
  EXPECT_EQ(Const::PREFAB_NAME_BLOCK, Const::PREFAB_PATH_BLOCK);
}

}  // namespace
