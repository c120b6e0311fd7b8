#include "app/Autoplay.h"

#include "engine/Log.h"
#include "engine/Text.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "game/quiz/UIGameScene.h"
#include "game/services/FirebaseManager.h"
#include "game/state/Const.h"
#include "game/state/Game.h"

namespace {
// Frames to wait for a screen to appear before autoplay gives up.
constexpr int MAX_IDLE_STEPS = 120;
}  // namespace

bool Autoplay::Press(eng::World& world, eng::Object* o) {
  if (!o || !o->ShownInHierarchy()) return false;
  world.PointerDown(o->CanvasRect().Centre());
  return true;
}

bool Autoplay::Stop(const std::string& why) {
  eng::Log::Error("[autoplay] " + why);
  return false;
}

bool Autoplay::Step(eng::World& world) {
  if (waitFrames_ > 0) {
    --waitFrames_;
    return true;
  }
  if (played_ >= rounds_) return false;
  world.Layout();  // presses are aimed at the rectangles the next frame will hit-test
  if (world.ScreenName() == Const::SCENE_HOME) {
    // A player takes a moment before pressing Play; autoplay presses it on the first frames. So
    // that its wins reach the online leaderboard, it waits (at most ONLINE_START_WAIT) while the
    // service that home started is still connecting.
    if (FirebaseManager::instance() && !Game::instance()->GetFirebaseInit()) {
      if (!onlineWaitStarted_) {
        onlineWaitStarted_ = true;
        onlineWaitFrom_ = std::chrono::steady_clock::now();
      }
      if (std::chrono::steady_clock::now() - onlineWaitFrom_ < ONLINE_START_WAIT) return true;
      if (!onlineWaitLogged_) {
        onlineWaitLogged_ = true;
        eng::Log::Info("[autoplay] the online leaderboard is not connected; playing without it");
      }
    }
    if (!Press(world, world.Find("BtnPlay"))) return Stop("the home screen shows no 'BtnPlay'");
    idleSteps_ = 0;
    waitFrames_ = 1;
    return true;
  }
  UIGameScene* scene = UIGameScene::Current();
  if (!scene) {
    if (++idleSteps_ > MAX_IDLE_STEPS)
      return Stop("no quiz screen on screen '" + world.ScreenName() + "'");
    return true;
  }
  idleSteps_ = 0;
  if (!scene->GameEndFlag()) {
    reported_ = false;
    backPressed_ = false;
    return Spell(world, *scene);
  }
  return AfterWin(world, *scene);
}

bool Autoplay::Spell(eng::World& world, UIGameScene& scene) {
  const std::u16string* answer = Game::instance()->_DBWord.GetAnswer(scene.Index());
  eng::Object* tiles = scene._GuessAnswer.Get();
  if (!answer || !tiles)
    return Stop("word " + std::to_string(scene.Index()) + " has no answer or no tiles");
  const int32_t slot = scene.FirstEmptySlot();
  if (slot < 0 || static_cast<size_t>(slot) >= answer->size())
    return Stop("the row of word " + std::to_string(scene.Index()) + " is full but not won");
  const std::string letter = eng::ToUtf8(answer->substr(static_cast<size_t>(slot), 1));
  for (size_t t = 0; t < tiles->ChildCount(); ++t) {
    eng::Object* tile = tiles->Child(t);
    eng::Label* label = UIGameScene::LabelOf(tile);
    if (tile->ShownSelf() && label && label->text == letter) {
      Press(world, tile);
      return true;
    }
  }
  return Stop("no shown tile carries letter " + std::to_string(slot) + " of word " +
              std::to_string(scene.Index()));
}

bool Autoplay::AfterWin(eng::World& world, UIGameScene& scene) {
  const bool sameWin = reported_ && reportedScene_.SameTarget(eng::Handle<eng::Component>(&scene));
  if (!sameWin) {
    const int index = scene.Index();
    const std::u16string* answer = Game::instance()->_DBWord.GetAnswer(index);
    std::fprintf(out_, "round %d %s %d\n", index, answer ? eng::ToUtf8(*answer).c_str() : "",
                 world.Prefs().GetInt(Const::KEY_COIN_AMOUNT));
    std::fflush(out_);
    ++played_;
    reported_ = true;
    reportedScene_ = eng::Handle<eng::Component>(&scene);
    nextPressed_ = false;
    holdSteps_ = 0;
  }
  if (!nextPressed_) {
    // The solved row is held on screen before the panel (and its next button) appears.
    if (scene.Holding()) {
      if (++holdSteps_ > MAX_IDLE_STEPS) return Stop("the end panel never appeared");
      return true;
    }
    nextPressed_ = true;
    eng::Object* next = nullptr;
    for (const char* name : {"BtnShareNext", "BtnNext", "BtnNextRateUs"})
      if (eng::Object* o = world.Find(name)) next = o;
    if (next)
      Press(world, next);
    else
      scene.OnClickNext();  // the last word: only logs
    return true;
  }
  // Still won after next: the list is finished. Back leads to the home screen, whose Play starts
  // the list again.
  if (!backPressed_) {
    backPressed_ = true;
    if (!Press(world, world.Find("BtnBack")))
      return Stop("the finished list's panel shows no 'BtnBack'");
    waitFrames_ = 1;
    return true;
  }
  return Stop("the word list is finished after " + std::to_string(played_) +
              " rounds and no home screen starts it again");
}
