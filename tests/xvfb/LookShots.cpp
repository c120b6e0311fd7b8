// look_shots: the real game in a real SDL window, driven by a short script of steps, saving
// screenshots along the way. It is how the screens and panels are checked by eye (under Xvfb)
// at any window size and in either language; it is not part of the game.
//
//   look_shots [--size WxH] [--lang N] [--data-dir DIR] [--settings FILE] [--seed S]
//              [--screen NAME] [--pref KEY=VALUE]... [--today YYYY-MM-DD] STEP...
// --today is the game's own option: the day the word records and the review schedule count with.
// Steps, run in order:
//   press:NAME          press the first shown object of that name, through the pointer path
//   pressin:PANEL/NAME  press NAME inside the shown object PANEL (names repeat across panels)
//   show:PANEL/NAME     show NAME inside the shown object PANEL, hidden or not (a variant the
//   hide:PANEL/NAME     rules never pick, such as the end panel's rate-us one); hide it again
//   wait:SECONDS        run frames for that much game time
//   answer:K            press the tiles of the first K letters of the answer (K=0: all of them)
//   spell               press, slot by slot, a shown tile carrying the letter the first empty
//                       slot needs until the row is full (a round a hint has already begun)
//   next                press the end panel's next button, whichever variant is shown
//   wheel:NAME/DY       turn the wheel over the shown object NAME by DY canvas units (positive:
//                       towards the end of the scroll view under it)
//   mywords:due         open My words on the words due for review (the home screen's review
//                       button opens it only when none are due: it starts their rounds instead)
//   apps:N              hand the more-apps panel a list of N sample entries
//   board:N             the online leaderboard as N sample rows (the player's name among them)
//                       and its service as set up
//   popup:TEXT          the one-button message pop-up
//   loading             the loading overlay
//   key:escape          the Escape key
//   shot:FILE           save a PNG of the window
// The data folder is kept as it is (pass a fresh one for a first-time player).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/Services.h"
#include "engine/Log.h"
#include "engine/Templates.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/store/SqlitePrefs.h"
#include "game/quiz/UIGameScene.h"
#include "game/screens/Helper.h"
#include "game/screens/MoreApps.h"
#include "game/screens/UIMyWords.h"
#include "game/services/Services.h"
#include "game/state/Const.h"
#include "game/state/Game.h"
#include "game/state/Review.h"
#include "game/templates/Templates.h"

namespace {

int Fail(const std::string& what) {
  std::fprintf(stderr, "look_shots: %s\n", what.c_str());
  return 2;
}

void RunFor(eng::World& world, float seconds) {
  const float until = world.Time() + seconds;
  while (world.Time() < until)
    if (!world.Frame()) return;
}

bool PressObject(eng::World& world, eng::Object* o) {
  if (!o) return false;
  world.Layout();
  world.PointerDown(o->CanvasRect().Centre());
  world.Frame();
  return true;
}

// Presses, slot by slot, a shown tile carrying the letter the first empty slot needs, until the
// row is full. False when a slot's letter is on no shown tile.
bool Spell(eng::World& world, UIGameScene& scene) {
  const std::u16string* answer = Game::instance()->_DBWord.GetAnswer(scene.Index());
  eng::Object* tiles = scene.TileArea();
  if (!answer || !tiles) return false;
  for (size_t pressed = 0; pressed < answer->size() && !scene.GameEndFlag(); ++pressed) {
    const int32_t slot = scene.FirstEmptySlot();
    if (slot < 0 || static_cast<size_t>(slot) >= answer->size()) return false;
    const std::string letter = eng::ToUtf8(answer->substr(static_cast<size_t>(slot), 1));
    eng::Object* tile = nullptr;
    for (size_t t = 0; !tile && t < tiles->ChildCount(); ++t) {
      eng::Label* label = UIGameScene::LabelOf(tiles->Child(t));
      if (tiles->Child(t)->ShownSelf() && label && label->text == letter) tile = tiles->Child(t);
    }
    if (!PressObject(world, tile)) return false;
  }
  return scene.GameEndFlag();
}

}  // namespace

int main(int argc, char** argv) {
  eng::SdlOptions sdlOptions;
  int language = -1;
  std::string dataDir = "/tmp/look-shots", settings, screen = Const::SCENE_HOME;
  long seed = -1;
  std::vector<std::string> steps;
  std::vector<std::pair<std::string, int>> presets;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--size") {
      std::string v = value();
      if (std::sscanf(v.c_str(), "%dx%d", &sdlOptions.width, &sdlOptions.height) != 2)
        return Fail("--size needs WxH");
    } else if (a == "--lang") {
      language = std::atoi(value().c_str());
    } else if (a == "--data-dir") {
      dataDir = value();
    } else if (a == "--settings") {
      settings = value();
    } else if (a == "--seed") {
      seed = std::atol(value().c_str());
    } else if (a == "--pref") {
      const std::string v = value();
      const size_t eq = v.find('=');
      if (eq == std::string::npos) return Fail("--pref needs KEY=VALUE");
      presets.emplace_back(v.substr(0, eq), std::atoi(v.c_str() + eq + 1));
    } else if (a == "--today") {
      const std::optional<int32_t> day = review::ParseDate(value());
      if (!day) return Fail("--today needs a date YYYY-MM-DD");
      review::SetToday(day);
    } else if (a == "--screen") {
      screen = value();
    } else {
      steps.push_back(a);
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  if (settings.empty()) settings = dataDir + "/settings.json";
  const char* assetEnv = std::getenv("VT_ASSET_DIR");
  const std::string assets = assetEnv && *assetEnv ? assetEnv : VT_LOOK_ASSET_DIR;

  eng::SdlBackend backend(assets, sdlOptions);
  if (!backend.Ok()) return Fail("no window (is there an X display?)");
  auto services = AppServices::Install(settings, dataDir, assets, "");
  backend.SetReachabilityProvider(services->ReachabilityProvider());
  auto prefs = eng::OpenSqlitePrefs(dataDir);
  if (language >= 0) prefs->SetInt(Const::KEY_LANGUAGE, language);
  for (const auto& [key, v] : presets) prefs->SetInt(key, v);

  int code = 0;
  {
    eng::World world(backend, *prefs);
    if (seed >= 0) world.Seed(static_cast<uint32_t>(seed));
    RegisterAllTemplates();
    Services::Start(world);
    world.LoadScreen(screen);
    RunFor(world, 0.5f);
    for (const std::string& step : steps) {
      const size_t colon = step.find(':');
      const std::string verb = step.substr(0, colon);
      const std::string arg = colon == std::string::npos ? "" : step.substr(colon + 1);
      bool ok = true;
      if (verb == "press") {
        ok = PressObject(world, world.Find(arg));
      } else if (verb == "pressin") {
        const size_t slash = arg.find('/');
        eng::Object* panel = world.Find(arg.substr(0, slash));
        ok = panel && PressObject(world, panel->FindDescendant(arg.substr(slash + 1)));
      } else if (verb == "show" || verb == "hide") {
        const size_t slash = arg.find('/');
        eng::Object* panel = world.Find(arg.substr(0, slash));
        eng::Object* o = panel ? panel->FindDescendant(arg.substr(slash + 1)) : nullptr;
        ok = o != nullptr;
        if (o) o->SetShown(verb == "show");
      } else if (verb == "wait") {
        RunFor(world, std::strtof(arg.c_str(), nullptr));
      } else if (verb == "answer") {
        UIGameScene* scene = UIGameScene::Current();
        ok = scene && scene->SlotRow();
        if (ok) {
          size_t k = static_cast<size_t>(std::atoi(arg.c_str()));
          const size_t length = scene->SlotRow()->ChildCount();
          if (k == 0 || k > length) k = length;
          const std::vector<int32_t> tiles = scene->CurrentRound().IndexAnswers();
          for (size_t i = 0; ok && i < k && i < tiles.size(); ++i)
            ok = PressObject(world, scene->TileArea()->Child(static_cast<size_t>(tiles[i])));
        }
      } else if (verb == "spell") {
        UIGameScene* scene = UIGameScene::Current();
        ok = scene && Spell(world, *scene);
      } else if (verb == "next") {
        eng::Object* next = nullptr;
        for (const char* name : {"BtnShareNext", "BtnNext", "BtnNextRateUs"})
          if (eng::Object* o = world.Find(name); o && o->ShownInHierarchy()) next = o;
        ok = PressObject(world, next);
      } else if (verb == "wheel") {
        const size_t slash = arg.find('/');
        eng::Object* over = world.Find(arg.substr(0, slash));
        ok = over && slash != std::string::npos;
        if (ok) {
          world.Layout();
          world.Wheel(over->CanvasRect().Centre(),
                      {0, std::strtof(arg.c_str() + slash + 1, nullptr)});
          world.Frame();
        }
      } else if (verb == "mywords" && arg == "due") {
        ok = UIMyWords::Open(true) != nullptr;
      } else if (verb == "apps") {
        auto list = std::make_shared<std::vector<MoreApps>>();
        const char* names[] = {"Kana Garden", "Word Train", "Number Pop", "Colour Quest",
                               "Tiny Chef"};
        for (int i = 0; i < std::atoi(arg.c_str()); ++i)
          list->emplace_back("img", names[i % 5], "https://store.example/app", "");
        Game::instance()->_MoreApps = list;
      } else if (verb == "board") {
        auto rows = std::make_shared<std::vector<Leaderboard>>();
        const char* names[] = {"Aiko", "Botan", "Chiyo", "Daichi", "Emi", "Fumio", "Gin"};
        const int n = std::atoi(arg.c_str());
        for (int i = 0; i < n; ++i)
          rows->push_back({i == n / 2 ? Game::instance()->_Username.Get()
                                      : std::string(names[i % 7]) + std::to_string(i + 1),
                           5000 - 37 * i});
        Game::instance()->_Leaderboard = rows;
        Game::instance()->SetFirebaseInit(true);
      } else if (verb == "popup") {
        Helper::PopUp(arg);
      } else if (verb == "loading") {
        Helper::CreateUILoading();
      } else if (verb == "key" && arg == "escape") {
        world.KeyDown(eng::Key::Escape);
        world.Frame();
      } else if (verb == "shot") {
        world.Frame();
        ok = backend.SaveScreenshot(arg);
      } else {
        return Fail("unknown step '" + step + "'");
      }
      if (!ok) {
        std::fprintf(stderr, "look_shots: step '%s' failed\n", step.c_str());
        code = 1;
      }
    }
    services->Shutdown();
  }
  return code;
}
