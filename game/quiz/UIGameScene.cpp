// The screen's life and its rounds: finding the template's objects, dealing each round from the
// saved index (or rebuilding the round saved when a hint was paid), showing the round on the
// tiles and slots, and moving on to the next one.
#include "game/quiz/UIGameScene.h"

#include <cassert>
#include <optional>

#include "engine/Log.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "game/quiz/QuizMotion.h"
#include "game/screens/Helper.h"
#include "game/state/Const.h"
#include "game/state/Game.h"
#include "game/state/Progress.h"

namespace {
eng::Handle<UIGameScene> g_current;
// The due words the next quiz screen reviews (OpenReview); empty: it plays the list.
std::vector<int32_t> g_reviewWords;

// The template's object `name` below `root`, hidden ones included; nullptr (logged) when absent.
eng::Object* Part(eng::Object& root, const std::string& name) {
  eng::Object* o = root.FindDescendant(name);
  if (!o)
    eng::Log::Error("[quiz] the quiz screen has no object '" + name + "' under '" + root.Name() +
                    "'");
  return o;
}

template <class T>
eng::Handle<T> PartComponent(eng::Object& root, const std::string& name) {
  eng::Object* o = Part(root, name);
  return eng::Handle<T>(o ? o->GetComponentInChildren<T>() : nullptr);
}

void SetText(eng::Label* label, const std::string& text) {
  if (label && label->text != text) label->text = text;
}
}  // namespace

UIGameScene* UIGameScene::Current() { return g_current.Get(); }

void UIGameScene::Awake() {
  g_current = eng::Handle<UIGameScene>(this);
  _ReviewWords = std::move(g_reviewWords);
  g_reviewWords.clear();
}

bool UIGameScene::OpenReview(eng::World& world) {
  std::vector<int32_t> due = progress::ReadLearning(world.Prefs()).due;
  if (due.empty()) return false;
  eng::Log::Info("[review] " + std::to_string(due.size()) + " words due");
  g_reviewWords = std::move(due);
  world.LoadScreen(Const::SCENE_GAME);
  return true;
}

void UIGameScene::OnDestroy() {
  GetWorld().AcceptTyping(nullptr);
  if (Game::instance()->_RewardBasedVideoAd)
    Game::instance()->_RewardBasedVideoAd->RemoveRewardHandler(this);
  if (g_current.SameTarget(eng::Handle<UIGameScene>(this))) g_current.Reset();
}

void UIGameScene::Start() {
  if (auto client = Game::instance()->_RewardBasedVideoAd) {
    eng::Handle<UIGameScene> self(this);
    // The client may raise its event on another thread; the handler runs on the main thread,
    // and only while this screen still exists.
    eng::World* world = &GetWorld();
    client->AddRewardHandler(this, [self, world](const void* sender, const ads::Reward& reward) {
      world->Post([self, sender, reward] {
        if (UIGameScene* s = self.Get()) s->HandleRewardBasedVideoRewarded(sender, reward);
      });
    });
  }
  FindParts();
  if (_Blocks) _RowRestX = _Blocks->localPosition.x;
  SetLanguage();
  InitGame();
  SetCoinUI(GetWorld().Prefs().GetInt(Const::KEY_COIN_AMOUNT));
  // Keyboard play: a desktop's input method stays on over the tiles, so the kana it commits
  // place tiles; a touch device opens nothing (the platform decides).
  if (eng::Object* tiles = _GuessAnswer.Get()) {
    const eng::Rect area = tiles->CanvasRect();  // where the candidate window goes
    GetWorld().AcceptTyping(&area);
  }
}

void UIGameScene::FindParts() {
  eng::Object& root = GetObject();
  _ImgQuiz = PartComponent<eng::Image>(root, "ImgQuiz");
  _Blocks = eng::Handle<eng::Object>(Part(root, "Blocks"));
  _GuessAnswer = eng::Handle<eng::Object>(Part(root, "GuessAnswer"));
  _GameEnd = eng::Handle<eng::Object>(Part(root, "GameEnd"));
  _GameEndWatchVideo = eng::Handle<eng::Object>(Part(root, "GameEndWatchVideo"));
  _GameEndComplete = eng::Handle<eng::Object>(Part(root, "GameEndComplete"));
  _GameEndRateUs = eng::Handle<eng::Object>(Part(root, "GameEndRateUs"));
  _GameEndShare = eng::Handle<eng::Object>(Part(root, "GameEndShare"));
  _BtnWatchVideo = eng::Handle<eng::Object>(Part(root, "BtnWatchVideo"));
  _TxtWatchVideoCoins = PartComponent<eng::Label>(root, "TxtWatchVideoCoins");
  _TxtShareCoins = PartComponent<eng::Label>(root, "TxtShareCoins");
  _GOShareTitle = eng::Handle<eng::Object>(Part(root, "GOShareTitle"));
  _GOShareCoins = eng::Handle<eng::Object>(Part(root, "GOShareCoins"));
  _TxtCoin = PartComponent<eng::Label>(root, "TxtCoin");
  _TxtWordNumber = PartComponent<eng::Label>(root, "TxtWordNumber");
  _ImgWordCard = PartComponent<eng::Image>(root, "ImgWordCard");
  _TxtWordKana = PartComponent<eng::Label>(root, "TxtWordKana");
  _TxtWordRomaji = PartComponent<eng::Label>(root, "TxtWordRomaji");
  _TxtWordMeaning = PartComponent<eng::Label>(root, "TxtWordMeaning");
  _CoinPill = eng::Handle<eng::Object>(Part(root, "CoinBox"));
  _Motion = eng::Handle<eng::Component>(root.GetComponent<QuizMotion>());
  _HintButtons.clear();
  for (const quiz::Hint& hint : quiz::Hints()) _HintButtons.emplace_back(Part(root, hint.button));
}

void UIGameScene::Update() {
  ShowPanelAfterHold();
  RefreshBalance();
  // A copy: Back loads another screen, and a key may end this one.
  const std::vector<eng::World::Typed> typed = GetWorld().TypedThisFrame();
  for (const eng::World::Typed& t : typed) TypeKey(t);
}

eng::Label* UIGameScene::LabelOf(eng::Object* o) {
  return o ? o->GetComponentInChildren<eng::Label>() : nullptr;
}

void UIGameScene::InitGame() {
  if (_GameEnd) _GameEnd->SetShown(false);
  if (_GuessAnswer) _GuessAnswer->SetShown(true);
  _PanelAt = -1;
  _Typing.Clear();

  eng::World& world = GetWorld();
  quiz::RoundWord word;
  word.index = Reviewing() ? _ReviewWords[_ReviewAt] : progress::SavedQuizIndex(world.Prefs());
  eng::Log::Info("Index: " + std::to_string(word.index));
  const DBWord& words = Game::instance()->_DBWord;
  if (const std::u16string* answer = words.GetAnswer(word.index)) word.answer = *answer;
  word.hiragana = words.IsHiragana(word.index);
  const size_t tiles = _GuessAnswer ? _GuessAnswer->ChildCount() : 0;
  // The template must offer a tile for every letter of the longest answer; with fewer the round
  // cannot be dealt.
  assert(tiles >= word.answer.size() &&
         "The quiz template has fewer letter tiles than the answer has letters");
  // The saved round belongs to the list's word: a review round of the same word starts fresh.
  progress::ReadView view(world.Prefs());
  std::optional<quiz::Round> saved =
      Reviewing() ? std::nullopt : quiz::Round::Restore(view, word, tiles);
  _Round = saved ? std::move(*saved)
                 : quiz::Round::Deal(std::move(word), tiles, [&world](int32_t lo, int32_t hi) {
                     return world.RandomRange(lo, hi);
                   });

  SetWordNumber();
  SetQuizImage();
  InstantiateBlocks();
  ShowRound();
}

void UIGameScene::ShowRound() {
  if (eng::Object* tiles = _GuessAnswer.Get()) {
    for (size_t t = 0; t < tiles->ChildCount() && t < _Round.TileCount(); ++t) {
      eng::Object* tile = tiles->Child(t);
      const char16_t letter = _Round.TileLetter(t);
      SetText(LabelOf(tile), letter ? eng::ToUtf8(std::u16string(1, letter)) : std::string());
      if (tile->ShownSelf() != _Round.TileShown(t)) tile->SetShown(_Round.TileShown(t));
    }
  }
  if (eng::Object* blocks = _Blocks.Get()) {
    for (size_t i = 0; i < blocks->ChildCount() && i < _Round.Slots().size(); ++i) {
      eng::Object* slot = blocks->Child(i);
      const quiz::Slot& state = _Round.Slots()[i];
      SetText(LabelOf(slot),
              state.letter ? eng::ToUtf8(std::u16string(1, state.letter)) : std::string());
      // The slot's "given" mark: the reveal hint placed its letter.
      if (eng::Object* mark = slot->FindChild("Given"))
        if (mark->ShownSelf() != state.given) mark->SetShown(state.given);
    }
  }
  ShowFocus();
}

void UIGameScene::SetQuizImage() {
  if (!_ImgQuiz) return;
  const std::string* path = Game::instance()->_DBWord.GetImagePath(Index());
  if (path)
    _ImgQuiz->SetSprite(*path);
  else
    _ImgQuiz->ClearSprite();
}

void UIGameScene::InstantiateBlocks() {
  if (!_Blocks) return;
  for (size_t i = 0; i < _Round.Length(); ++i) {
    eng::Object* block =
        Helper::InstantiatePrefab(Const::PREFAB_PATH_BLOCK, Const::PREFAB_NAME_BLOCK);
    if (!block) continue;
    block->SetParent(_Blocks.Get(), true);
    block->localScale = {1, 1, 1};
  }
}

void UIGameScene::NextGame() {
  if (Reviewing()) {
    if (++_ReviewAt >= _ReviewWords.size()) {
      eng::Log::Info("[review] every due word reviewed");
      GetWorld().LoadScreen(Const::SCENE_HOME);
      return;
    }
    DestroyBlocksChild();
    InitGame();
    return;
  }
  if (Index() + 1 >= Game::instance()->_DBWord.Count()) {
    eng::Log::Info("Finished all vocab");
    return;
  }
  DestroyBlocksChild();
  InitGame();
}

void UIGameScene::DestroyBlocksChild() {
  if (!_Blocks) return;
  // Destroy detaches at once, so the new round's slots are the only children.
  while (_Blocks->ChildCount() > 0) _Blocks->Child(_Blocks->ChildCount() - 1)->Destroy();
}
