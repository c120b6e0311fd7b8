// A letter tile: a press moves its letter into the first empty slot and checks the row.
#include "game/quiz/UIBtnGuessAnswer.h"

#include "game/quiz/QuizSound.h"
#include "game/quiz/UIBlock.h"
#include "game/quiz/UIGameScene.h"

void UIBtnGuessAnswer::OnClickBtnGuessAnswer() {
  PlayQuizSound(SoundType::CLICK);
  UIGameScene* scene = UIGameScene::Current();
  if (!scene) return;
  // The full row decides, not the win flag: after a win the tile area is hidden anyway.
  if (scene->IsGameEnd()) return;
  GetObject().SetShown(false);
  const int32_t k = scene->FirstEmptySlot();
  eng::Object* slot = scene->_Blocks->Child(static_cast<size_t>(k));
  eng::Label* letter = UIGameScene::LabelOf(&GetObject());
  if (eng::Label* label = UIGameScene::LabelOf(slot))
    label->text = letter ? letter->text : std::string();
  if (UIBlock* block = slot->GetComponent<UIBlock>())
    block->_IndexBtnGuessAnswer = GetObject().SiblingIndex();
  scene->CheckGameEnd();
}
