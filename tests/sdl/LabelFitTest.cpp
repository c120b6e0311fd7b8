// Every label of every screen and panel fits its box in every language, measured as the desktop
// draws it: the generated font chain through the backend's own text renderer (HarfBuzz shaping,
// ICU line breaks), in a window of a small phone's size (360 x 640, the canvas at half scale).
// A label fits when its widest line is no wider than its box and its lines, less the leading
// below the last one, are no taller; texts a learner reads are at least style::MIN_TEXT_SIZE.
#include <SDL.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/DisplayList.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "engine/backend/sdl/TextRenderer.h"
#include "game/localisation/GameText.h"
#include "game/localisation/KeyText.h"
#include "game/localisation/Locale.h"
#include "game/quiz/UIGameScene.h"
#include "game/screens/Helper.h"
#include "game/screens/MoreApps.h"
#include "game/screens/UIGameServicesOverlay.h"
#include "game/screens/UIMyWords.h"
#include "game/services/GPGSIds.h"
#include "game/services/Services.h"
#include "game/state/Const.h"
#include "game/state/Game.h"
#include "game/templates/Style.h"
#include "game/templates/Templates.h"
#include "tests/sdl/SdlFixture.h"

using namespace vt_sdl_test;

namespace {

constexpr int PHONE_W = 360, PHONE_H = 640;

class LabelFit;
// One screen or panel of the table: how a player reaches it from a fresh start.
struct Screen {
  const char* name;
  std::function<void(LabelFit&)> reach;
};

// Test names show the screen's name rather than its bytes.
void PrintTo(const Screen& s, std::ostream* os) { *os << s.name; }

class LabelFit : public ::testing::TestWithParam<std::tuple<Screen, int32_t>> {
 public:
  void SetUp() override {
    UseDummySdl();
    assets_ = GeneratedAssets();
    if (assets_.empty()) GTEST_SKIP() << "no generated assets: build them (VT_ASSET_DIR)";
    RegisterAllTemplates();
    backend_ = std::make_unique<eng::SdlBackend>(assets_, eng::SdlOptions{PHONE_W, PHONE_H, true});
    ASSERT_TRUE(backend_->Ok());
    world_ = std::make_unique<eng::World>(*backend_, prefs_);
    text_ = std::make_unique<eng::sdl::TextRenderer>(backend_->Renderer(), assets_);
    prefs_.SetInt(Const::KEY_LANGUAGE, std::get<1>(GetParam()));
    // Numbers at their widest: a large balance, the last word, a long streak.
    prefs_.SetInt(Const::KEY_COIN_AMOUNT, 99999);
  }
  void TearDown() override {
    text_.reset();
    world_.reset();
    backend_.reset();
    Services::Cleanup();
    Game::instance()->_MoreApps.reset();
    Game::instance()->_Leaderboard.reset();
  }

  // Frames take real time here: at least the panels' opening clips, then until nothing moves
  // (a focused text field's caret never stops: at most two seconds).
  void Settle() {
    const float start = world_->Time();
    while (world_->Time() < start + 0.4f || (world_->Animating() && world_->Time() < start + 2.0f))
      world_->Frame();
  }
  void Home() {
    world_->LoadScreen(Const::SCENE_HOME);
    Settle();
  }
  void Panel(const std::string& path, const std::string& name) {
    ASSERT_NE(Helper::InstantiatePrefab(path, name), nullptr) << path;
    Settle();
  }
  void Press(const std::string& panel, const std::string& name) {
    world_->Layout();
    eng::Object* root = world_->Find(panel);
    ASSERT_NE(root, nullptr) << "no panel " << panel;
    eng::Object* o = root->FindDescendant(name);
    ASSERT_NE(o, nullptr) << "no " << name << " in " << panel;
    world_->PointerDown(o->CanvasRect().Centre());
    Settle();
  }
  // The quiz screen on `index`, won with the solve hint; the end panel showing `variant`.
  void Won(int32_t index, const std::string& variant = "") {
    prefs_.SetInt(Const::KEY_QUIZ_INDEX, index);
    world_->LoadScreen(Const::SCENE_GAME);
    world_->Frame();
    UIGameScene* scene = UIGameScene::Current();
    ASSERT_NE(scene, nullptr);
    scene->PressHint(quiz::HintId::SolveQuiz);
    for (int i = 0; i < 600 && (scene->Holding() || !world_->Find("GameEnd")); ++i) world_->Frame();
    ASSERT_NE(world_->Find("GameEnd"), nullptr) << "no end panel";
    if (!variant.empty()) {
      eng::Object* card = world_->Find("GameEnd")->FindDescendant("Card");
      for (const char* v :
           {"GameEndWatchVideo", "GameEndShare", "GameEndRateUs", "GameEndComplete"})
        card->FindChild(v)->SetShown(variant == v);
    }
    Settle();
  }
  // The word whose meaning has the most letters in the saved language.
  static int32_t LongestMeaning() {
    int32_t best = 0;
    size_t most = 0;
    for (int32_t i = 0; i < Game::instance()->_DBWord.Count(); ++i) {
      const size_t n = eng::ToUtf16(Locale::Meaning(i)).size();
      if (n > most) most = n, best = i;
    }
    return best;
  }
  MapPrefs& Prefs() { return prefs_; }
  eng::World& World() { return *world_; }

  // Every drawn label that does not fit its box, one line each.
  std::vector<std::string> Misfits() {
    const eng::sdl::CanvasFit fit = backend_->Fit();
    std::vector<std::string> out;
    for (const eng::DrawCmd& cmd : world_->BuildDisplayList()) {
      if (cmd.kind != eng::DrawCmd::Kind::Text || cmd.text.empty()) continue;
      eng::sdl::TextRenderer::Request r;
      r.text = cmd.text;
      r.font = cmd.resource;
      r.pixelSize = static_cast<int>(std::lround(cmd.fontSize * fit.scale));
      r.wrapWidth =
          cmd.wrap ? std::max(1, static_cast<int>(std::floor(cmd.rect.w * fit.scale))) : 0;
      r.lineSpacing = cmd.lineSpacing;
      r.linePitch = cmd.linePitch * fit.scale;
      r.align = cmd.hAlign;
      r.bold = cmd.bold;
      const auto whole = text_->Get(r);
      const int w = whole.w, h = whole.h;
      // One line of the same text: its height less the font size is the leading that may
      // reach past the box (it is empty space above and below the letters).
      r.wrapWidth = 0;
      r.linePitch = 0;
      const std::string first = cmd.text.substr(0, cmd.text.find('\n'));
      r.text = first;
      const int leading = std::max(0, text_->Get(r).h - r.pixelSize);
      const float boxW = cmd.rect.w * fit.scale, boxH = cmd.rect.h * fit.scale;
      std::ostringstream why;
      if (w > boxW + 1) why << " width " << w << " > " << boxW;
      if (cmd.linePitch <= 0 && h - leading > boxH + 1)
        why << " height " << h - leading << " > " << boxH;
      if (cmd.fontSize < style::MIN_TEXT_SIZE) why << " size " << cmd.fontSize;
      if (!why.str().empty()) out.push_back("\"" + cmd.text + "\"" + why.str() + " (px)");
    }
    return out;
  }

 private:
  std::string assets_;
  MapPrefs prefs_;
  std::unique_ptr<eng::SdlBackend> backend_;
  std::unique_ptr<eng::World> world_;
  std::unique_ptr<eng::sdl::TextRenderer> text_;
};

gs::Screen ServicesScreen(gs::Screen::Kind kind, bool signedIn) {
  gs::Screen s;
  s.kind = kind;
  if (!signedIn) s.noteKind = gs::Screen::Note::NotSignedIn, s.note = "Not signed in";
  if (kind == gs::Screen::Kind::Leaderboards) {
    gs::ScreenRow row;
    row.id = GPGSIds::leaderboard_velmora_tazuline;
    row.status = signedIn ? gs::ScreenRow::Status::Best : gs::ScreenRow::Status::NoScore;
    row.best = 166;
    s.rows.push_back(row);
    return s;
  }
  const std::string* ids[] = {&GPGSIds::achievement_solved_it, &GPGSIds::achievement_level_1,
                              &GPGSIds::achievement_level_5,   &GPGSIds::achievement_level_10,
                              &GPGSIds::achievement_level_50,  &GPGSIds::achievement_removed,
                              &GPGSIds::achievement_exposed};
  int i = 0;
  for (const std::string* id : ids) {
    gs::ScreenRow row;
    row.id = *id;
    row.status = i % 3 == 0   ? gs::ScreenRow::Status::Unlocked
                 : i % 3 == 1 ? gs::ScreenRow::Status::InProgress
                              : gs::ScreenRow::Status::Locked;
    row.progress = 42;
    row.achieved = row.status == gs::ScreenRow::Status::Unlocked;
    s.rows.push_back(row);
    ++i;
  }
  return s;
}

void SolvedWords(MapPrefs& prefs, int32_t count) {
  // A store from before the word records: the words below the best count as solved once.
  prefs.SetInt(Const::KEY_QUIZ_BEST, count);
  prefs.SetInt(Const::KEY_QUIZ_INDEX, count - 1);
}

const Screen SCREENS[] = {
    {"Home", [](LabelFit& t) { t.Home(); }},
    {"Quiz",
     [](LabelFit& t) {
       t.Prefs().SetInt(Const::KEY_QUIZ_INDEX, 166);
       t.World().LoadScreen(Const::SCENE_GAME);
       t.Settle();
     }},
    {"EndShare", [](LabelFit& t) { t.Won(LabelFit::LongestMeaning(), "GameEndShare"); }},
    {"EndWatchVideo", [](LabelFit& t) { t.Won(0, "GameEndWatchVideo"); }},
    {"EndRateUs", [](LabelFit& t) { t.Won(0, "GameEndRateUs"); }},
    {"EndComplete", [](LabelFit& t) { t.Won(166); }},
    {"Settings",
     [](LabelFit& t) {
       t.Home();
       t.Panel(Const::PREFAB_PATH_UI_SETTINGS, Const::PREFAB_NAME_UI_SETTINGS);
     }},
    {"LanguageList",
     [](LabelFit& t) {
       t.Home();
       t.Panel(Const::PREFAB_PATH_UI_SETTINGS, Const::PREFAB_NAME_UI_SETTINGS);
       t.Press(Const::PREFAB_NAME_UI_SETTINGS, "BtnLanguage");
     }},
    {"Credits",
     [](LabelFit& t) {
       t.Home();
       t.Panel(Const::PREFAB_PATH_UI_CREDITS, Const::PREFAB_NAME_UI_CREDITS);
     }},
    {"NameEntry",
     [](LabelFit& t) {
       t.Home();
       t.Panel(Const::PREFAB_PATH_UI_SETTINGS, Const::PREFAB_NAME_UI_SETTINGS);
       t.Press(Const::PREFAB_NAME_UI_SETTINGS, "BtnPlayerName");
     }},
    {"MoreApps",
     [](LabelFit& t) {
       auto apps = std::make_shared<std::vector<MoreApps>>();
       for (const char* name : {"Kana Garden", "Word Train", "Number Pop", "Colour Quest"})
         apps->emplace_back("img", name, "https://store.example/app", "");
       Game::instance()->_MoreApps = apps;
       t.Home();
       t.Panel(Const::PREFAB_PATH_UI_MORE_APPS, Const::PREFAB_NAME_UI_MORE_APPS);
     }},
    {"Leaderboard",
     [](LabelFit& t) {
       auto rows = std::make_shared<std::vector<Leaderboard>>();
       for (int i = 1; i <= 8; ++i) rows->push_back({"Player" + std::to_string(i), 5000 - 37 * i});
       Game::instance()->_Leaderboard = rows;
       t.Home();
       t.Panel(Const::PREFAB_PATH_UI_LEADERBOARD, Const::PREFAB_NAME_UI_LEADERBOARD);
     }},
    {"Achievements",
     [](LabelFit& t) {
       t.Home();
       UIGameServicesOverlay::Show(ServicesScreen(gs::Screen::Kind::Achievements, false));
       t.Settle();
     }},
    {"Rankings",
     [](LabelFit& t) {
       t.Home();
       UIGameServicesOverlay::Show(ServicesScreen(gs::Screen::Kind::Leaderboards, true));
       t.Settle();
     }},
    {"PopUp",
     [](LabelFit& t) {
       t.Home();
       Helper::PopUp(
           GameText::Format(KeyText::SAVE_PROBLEM, {GameText::Get(KeyText::SAVE_LOCKED)}));
       t.Settle();
     }},
    {"MyWordsEmpty",
     [](LabelFit& t) {
       t.Home();
       UIMyWords::Open(false);
       t.Settle();
     }},
    // Every word solved: the list holds every card, so every meaning is measured on its card.
    {"MyWords",
     [](LabelFit& t) {
       SolvedWords(t.Prefs(), 167);
       t.Home();
       UIMyWords::Open(false);
       t.Settle();
     }},
    {"MyWordsCard",
     [](LabelFit& t) {
       SolvedWords(t.Prefs(), 167);
       t.Home();
       UIMyWords::Open(false);
       t.Settle();
       t.Press(Const::PREFAB_NAME_UI_MY_WORDS, "Card" + std::to_string(LabelFit::LongestMeaning()));
     }},
};

TEST_P(LabelFit, EveryLabelFitsItsBox) {
  std::get<0>(GetParam()).reach(*this);
  if (HasFatalFailure()) return;
  std::string list;
  for (const std::string& line : Misfits()) list += "\n  " + line;
  EXPECT_TRUE(list.empty()) << "labels that do not fit:" << list;
}

std::string CaseName(const ::testing::TestParamInfo<LabelFit::ParamType>& info) {
  const int32_t value = std::get<1>(info.param);
  std::string code = "language" + std::to_string(value);
  for (const LanguageTable& l : Locale::Languages())
    if (l.value == value) code = std::string(l.code);
  return std::string(std::get<0>(info.param).name) + "_" + code;
}

std::vector<int32_t> LanguageValues() {
  std::vector<int32_t> values;
  for (const LanguageTable& l : Locale::Languages()) values.push_back(l.value);
  return values;
}

INSTANTIATE_TEST_SUITE_P(ScreensByLanguage, LabelFit,
                         ::testing::Combine(::testing::ValuesIn(SCREENS),
                                            ::testing::ValuesIn(LanguageValues())),
                         CaseName);

}  // namespace
