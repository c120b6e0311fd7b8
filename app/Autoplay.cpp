#include "app/Autoplay.h"

#include <thread>

#include "engine/Log.h"
#include "engine/Text.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "game/quiz/UIGameScene.h"
#include "game/screens/UIPopUp.h"
#include "game/services/Services.h"
#include "game/state/Const.h"
#include "game/state/Game.h"

namespace {

// Frames to wait for a screen to appear before autoplay gives up.
constexpr int MAX_IDLE_STEPS = 120;
// Steps after a next press before it is taken as lost and pressed again.
constexpr int NEXT_RETRY_STEPS = 30;

bool IsSelfOrBelow(const eng::Object* o, const eng::Object* ancestor) {
  for (; o; o = o->Parent())
    if (o == ancestor) return true;
  return false;
}

// True when a press at the object's centre would reach its own button.
bool Reaches(eng::World& world, eng::Object* o) {
  const eng::Button* hit = world.HitTest(o->CanvasRect().Centre());
  return hit && IsSelfOrBelow(&hit->GetObject(), o);
}

eng::Object* TopLevelOf(eng::Object* o) {
  while (o && o->Parent()) o = o->Parent();
  return o;
}

// A pop-up that only says something: one shown, working button and nothing to choose.
UIPopUp* MessagePopUp(eng::Object* top) {
  UIPopUp* popup = top ? top->GetComponent<UIPopUp>() : nullptr;
  if (!popup || !popup->_OK) return nullptr;
  const eng::Button* ok = popup->_OK.Get();
  if (!ok->interactable || !ok->GetObject().ShownInHierarchy()) return nullptr;
  if (popup->_Cancel && popup->_Cancel->GetObject().ShownInHierarchy()) return nullptr;
  return popup;
}

}  // namespace

Autoplay::Pressed Autoplay::Press(eng::World& world, eng::Object* o) {
  const eng::Vec2 at = o->CanvasRect().Centre();
  if (Reaches(world, o)) {
    world.PointerDown(at);
    return Pressed::Target;
  }
  eng::Object* cover = world.TargetAt(at);
  eng::Object* top = TopLevelOf(cover);
  if (UIPopUp* popup = MessagePopUp(top); popup && top != TopLevelOf(o)) {
    eng::Object& ok = popup->_OK->GetObject();
    const eng::Vec2 okAt = ok.CanvasRect().Centre();
    if (world.HitTest(okAt) == popup->_OK.Get()) {
      eng::Log::Info("[autoplay] dismissed the pop-up " +
                     eng::Log::Quote(popup->_Text ? popup->_Text->text : "") + " over '" +
                     o->Name() + "'");
      world.PointerDown(okAt);
      return Pressed::PopUpDismissed;
    }
  }
  Stop("cannot press '" + o->Name() + "': " +
       (top && top != TopLevelOf(o) ? "'" + top->Name() + "' covers it"
        : cover && cover != o       ? "'" + cover->Name() + "' covers it"
                                    : "it does not take presses"));
  return Pressed::Blocked;
}

bool Autoplay::Stalled(eng::World& world, const UIGameScene* scene) {
  Progress now;
  now.screen = world.ScreenName();
  now.scene = scene;
  now.played = played_;
  if (scene) {
    now.slot = scene->FirstEmptySlot();
    now.won = scene->GameEndFlag();
  }
  now.next = nextPressed_;
  now.back = backPressed_;
  if (now == progress_) return true;
  progress_ = std::move(now);
  return false;
}

bool Autoplay::Stop(const std::string& why) {
  eng::Log::Error("[autoplay] " + why);
  return false;
}

bool Autoplay::Step(eng::World& world) {
  if (played_ >= rounds_) return false;
  UIGameScene* scene = UIGameScene::Current();
  stalledFrames_ = Stalled(world, scene) ? stalledFrames_ + 1 : 0;
  if (stalledFrames_ > NO_PROGRESS_FRAMES)
    return Stop("no progress in " + std::to_string(NO_PROGRESS_FRAMES) + " frames on screen '" +
                world.ScreenName() + "'");
  if (waitFrames_ > 0) {
    --waitFrames_;
    return true;
  }
  world.Layout();  // presses are aimed at the rectangles the next frame will hit-test
  if (world.ScreenName() == Const::SCENE_HOME) {
    // A player takes a moment before pressing Play; autoplay presses it on the first frames. So
    // that its wins reach the online leaderboard, it waits (at most ONLINE_START_WAIT) while the
    // service that home started is still connecting.
    eng::Object* play = world.Find("BtnPlay");
    if (!onlineWaitOver_ && Services::Board().GetState() == ScoreBoard::State::Connecting) {
      if (!onlineWaitStarted_) {
        onlineWaitStarted_ = true;
        onlineWaitFrom_ = std::chrono::steady_clock::now();
      }
      // Something over Play (the service's message that it could not start) ends the wait.
      if (std::chrono::steady_clock::now() - onlineWaitFrom_ < ONLINE_START_WAIT &&
          (!play || Reaches(world, play))) {
        stalledFrames_ = 0;  // a wait of its own bound
        // The connection is made on the client's threads: frames need not run flat out.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
      }
      onlineWaitOver_ = true;
      eng::Log::Info("[autoplay] the online leaderboard is not connected; playing without it");
    }
    if (!play) return Stop("the home screen shows no 'BtnPlay'");
    switch (Press(world, play)) {
      case Pressed::Target:
        idleSteps_ = 0;
        waitFrames_ = 1;
        return true;
      case Pressed::PopUpDismissed:
        return true;
      case Pressed::Blocked:
        return false;
    }
  }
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
  eng::Object* tiles = scene.TileArea();
  if (!answer || !tiles)
    return Stop("word " + std::to_string(scene.Index()) + " has no answer or no tiles");
  const int32_t slot = scene.FirstEmptySlot();
  if (slot < 0 || static_cast<size_t>(slot) >= answer->size())
    return Stop("the row of word " + std::to_string(scene.Index()) + " is full but not won");
  const std::string letter = eng::ToUtf8(answer->substr(static_cast<size_t>(slot), 1));
  for (size_t t = 0; t < tiles->ChildCount(); ++t) {
    eng::Object* tile = tiles->Child(t);
    eng::Label* label = UIGameScene::LabelOf(tile);
    if (tile->ShownSelf() && label && label->text == letter)
      return Press(world, tile) != Pressed::Blocked;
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
    eng::Object* next = nullptr;
    for (const char* name : {"BtnShareNext", "BtnNext", "BtnNextRateUs"})
      if (eng::Object* o = world.Find(name)) next = o;
    if (!next) {
      nextPressed_ = true;
      scene.OnClickNext();  // the last word: only logs
      return true;
    }
    const Pressed pressed = Press(world, next);
    nextPressed_ = pressed == Pressed::Target;
    holdSteps_ = 0;
    return pressed != Pressed::Blocked;
  }
  // Still won after next on a word before the last: the press did not land (a pop-up came up
  // over the panel in that frame, say); press next again. The stall bound ends a loop of it.
  const int32_t count = static_cast<int32_t>(Game::instance()->_DBWord.Count());
  if (scene.Index() + 1 < count) {
    if (++holdSteps_ < NEXT_RETRY_STEPS) return true;  // a press that landed has acted by then
    holdSteps_ = 0;
    nextPressed_ = false;
    return true;
  }
  // Still won after next on the last word: the list is finished. Back leads to the home screen,
  // whose Play starts the list again.
  if (!backPressed_) {
    eng::Object* back = world.Find("BtnBack");
    if (!back) return Stop("the finished list's panel shows no 'BtnBack'");
    const Pressed pressed = Press(world, back);
    if (pressed != Pressed::Target) return pressed != Pressed::Blocked;
    backPressed_ = true;
    waitFrames_ = 1;
    return true;
  }
  return Stop("the word list is finished after " + std::to_string(played_) +
              " rounds and no home screen starts it again");
}
