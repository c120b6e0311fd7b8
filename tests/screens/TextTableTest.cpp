// The game's own text table: complete in both languages, and in Thai mode no screen or panel of
// the game is left showing English words.
#include <functional>
#include <regex>
#include <set>

#include "game/localisation/DBLanguage.h"
#include "game/localisation/GameText.h"
#include "game/localisation/KeyText.h"
#include "game/screens/Helper.h"
#include "game/screens/UIDemoAd.h"
#include "game/screens/UIGameServicesOverlay.h"
#include "game/screens/UINameEntry.h"
#include "game/services/GPGSIds.h"
#include "tests/screens/HomeFixture.h"

namespace {

class TextTableTest : public HomeFixture {
 protected:
  // Every shown label under `root` whose text holds a Latin word (two letters or more) that is
  // not a name, as "object: text".
  std::vector<std::string> EnglishLabels(eng::Object* root) {
    static const std::set<std::string> names = {"Velmora", "Tazuline", "CREDITS", "md", "Aiko"};
    static const std::regex word("[A-Za-z]{2,}");
    std::vector<std::string> found;
    std::function<void(eng::Object*)> walk = [&](eng::Object* o) {
      if (!o->ShownSelf()) return;
      if (auto* label = o->GetComponent<eng::Label>())
        for (std::sregex_iterator it(label->text.begin(), label->text.end(), word), end; it != end;
             ++it)
          if (!names.count(it->str())) {
            found.push_back(o->Name() + ": " + label->text);
            break;
          }
      for (size_t i = 0; i < o->ChildCount(); ++i) walk(o->Child(i));
    };
    walk(root);
    return found;
  }
  std::vector<std::string> EnglishOnScreen() {
    std::vector<std::string> all;
    for (eng::Object* o : world_->TopLevel())
      for (auto& s : EnglishLabels(o)) all.push_back(o->Name() + "/" + s);
    return all;
  }
};

TEST(GameTextRows, EveryKeyHasBothLanguagesAndTheSamePlaceholders) {
  static const std::regex mark("\\{[0-9]+\\}");
  auto marks = [](const std::string& s) {
    std::multiset<std::string> m;
    for (std::sregex_iterator it(s.begin(), s.end(), mark), end; it != end; ++it)
      m.insert(it->str());
    return m;
  };
  std::set<std::string> keys;
  for (const Language& row : DBLanguage()._DB) keys.insert(row._Key);
  ASSERT_FALSE(GameText::Rows().empty());
  for (const Language& row : GameText::Rows()) {
    EXPECT_TRUE(keys.insert(row._Key).second) << row._Key << " is used twice across both tables";
    EXPECT_FALSE(row._EN.empty()) << row._Key;
    EXPECT_FALSE(row._TH.empty()) << row._Key;
    EXPECT_EQ(marks(row._EN), marks(row._TH)) << row._Key << ": the placeholders differ";
    EXPECT_TRUE(GameText::Has(row._Key));
  }
}

TEST_F(TextTableTest, LanguageSwitchesTheTextAndFormatFillsPlaceholders) {
  StartHome();
  EXPECT_EQ(GameText::Get(KeyText::GS_BEST), "Best {0}");
  EXPECT_EQ(GameText::Format(KeyText::GS_BEST, {"42"}), "Best 42");
  Prefs().SetInt(Const::KEY_LANGUAGE, 7);  // a value naming no language reads as Thai
  EXPECT_EQ(GameText::Format(KeyText::GS_BEST, {"42"}), "สูงสุด 42");
  eng::Log::Clear();
  EXPECT_EQ(GameText::Get("txt_no_such_key"), "txt_no_such_key");
  EXPECT_TRUE(eng::Log::Contains("[text] no key txt_no_such_key"));
}

TEST_F(TextTableTest, ThaiModeLeavesNoEnglishOnAnyScreenOrPanel) {
  Prefs().SetInt(Const::KEY_LANGUAGE, 1);
  StartHome();
  Frames(2);
  EXPECT_EQ(EnglishOnScreen(), std::vector<std::string>{}) << "home screen";

  Game::instance()->_Leaderboard =
      std::make_shared<std::vector<Leaderboard>>(std::vector<Leaderboard>{{"Aiko", 30}});
  Game::instance()->_MoreApps = std::make_shared<std::vector<MoreApps>>();
  const std::vector<std::pair<std::string, std::string>> panels = {
      {Const::PREFAB_PATH_UI_SETTINGS, Const::PREFAB_NAME_UI_SETTINGS},
      {Const::PREFAB_PATH_UI_LEADERBOARD, Const::PREFAB_NAME_UI_LEADERBOARD},
      {Const::PREFAB_PATH_UI_MORE_APPS, Const::PREFAB_NAME_UI_MORE_APPS},
      {UIDemoAd::PREFAB_PATH, UIDemoAd::PREFAB_NAME},
      {Const::PREFAB_PATH_LOADING, Const::PREFAB_NAME_LOADING},
      {UINameEntry::PREFAB_PATH, UINameEntry::PREFAB_NAME},
  };
  for (const auto& [path, name] : panels) {
    eng::Object* panel = Helper::InstantiatePrefab(path, name);
    ASSERT_NE(panel, nullptr) << path;
    Frames(2);
    EXPECT_EQ(EnglishLabels(panel), std::vector<std::string>{}) << path;
    panel->Destroy();
    Frames(1);
  }

  // The credits panel: its buttons and title (the credits themselves name works, licences and
  // people, which stay as written).
  UICredits::SetCreditsText("");
  eng::Object* credits =
      Helper::InstantiatePrefab(Const::PREFAB_PATH_UI_CREDITS, Const::PREFAB_NAME_UI_CREDITS);
  Frames(2);
  EXPECT_EQ(EnglishLabels(credits), std::vector<std::string>{}) << "credits panel";
  credits->Destroy();

  // Both game-services screens, signed out and with every kind of row.
  using Row = gs::ScreenRow;
  gs::Screen achievements{gs::Screen::Kind::Achievements, "Achievements", "x", {}};
  achievements.noteKind = gs::Screen::Note::NotSignedIn;
  achievements.rows = {
      {"Level 1", "Unlocked", true, GPGSIds::achievement_level_1, Row::Status::Unlocked},
      {"Removed", "40%", false, GPGSIds::achievement_removed, Row::Status::InProgress, 40},
      {"Exposed", "Locked", false, GPGSIds::achievement_exposed, Row::Status::Locked}};
  gs::Screen boards{gs::Screen::Kind::Leaderboards, "Leaderboards", "", {}};
  boards.noteKind = gs::Screen::Note::Unavailable;
  boards.rows = {
      {"Board", "No score yet", false, GPGSIds::leaderboard_velmora_tazuline, Row::Status::NoScore},
      {"Board", "Best 3", true, GPGSIds::leaderboard_velmora_tazuline, Row::Status::Best, 0, 3}};
  for (const gs::Screen* screen : {&achievements, &boards}) {
    eng::Object* overlay = UIGameServicesOverlay::Show(*screen);
    ASSERT_NE(overlay, nullptr);
    Frames(2);
    EXPECT_EQ(EnglishLabels(overlay), std::vector<std::string>{}) << screen->title;
  }
  EXPECT_EQ(LabelIn(UIGameServicesOverlay::PREFAB_NAME, "TxtTitle")->text, "ตารางอันดับ");

  world_->LoadScreen(Const::SCENE_GAME);
  Frames(3);
  EXPECT_EQ(EnglishOnScreen(), std::vector<std::string>{}) << "quiz screen";
}

}  // namespace
