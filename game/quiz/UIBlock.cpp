// An answer slot: a press gives its letter back to the tile it came from.
#include "game/quiz/UIBlock.h"

#include <cassert>

#include "game/quiz/QuizSound.h"
#include "game/quiz/UIGameScene.h"

void UIBlock::OnClickBlock() {
  PlayQuizSound(SoundType::CLICK);
  if (eng::Label* label = UIGameScene::LabelOf(&GetObject())) label->text.clear();
  MarkGiven(false);
  if (_IndexBtnGuessAnswer == -1) return;
  // The slot press is honoured also after the win: the tile comes back inside the hidden tile area.
  UIGameScene* scene = UIGameScene::Current();
  eng::Object* tiles = scene ? scene->_GuessAnswer.Get() : nullptr;
  assert(tiles && static_cast<size_t>(_IndexBtnGuessAnswer) < tiles->ChildCount() &&
         "A slot links a tile that is not a child of the quiz screen's tile area");
  if (tiles && _IndexBtnGuessAnswer >= 0 &&
      static_cast<size_t>(_IndexBtnGuessAnswer) < tiles->ChildCount())
    tiles->Child(static_cast<size_t>(_IndexBtnGuessAnswer))->SetShown(true);
  _IndexBtnGuessAnswer = -1;
}

void UIBlock::ResetBlock() {
  _IndexBtnGuessAnswer = -1;
  if (eng::Label* label = UIGameScene::LabelOf(&GetObject())) label->text.clear();
  MarkGiven(false);
}

void UIBlock::MarkGiven(bool given) {
  if (eng::Object* mark = GetObject().FindChild("Given")) mark->SetShown(given);
}

bool UIBlock::IsMarkedGiven() const {
  eng::Object* mark = GetObject().FindChild("Given");
  return mark && mark->ShownSelf();
}
