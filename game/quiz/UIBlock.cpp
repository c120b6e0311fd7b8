// An answer slot's press, handed to the quiz screen with the slot's position.
#include "game/quiz/UIBlock.h"

#include "game/quiz/QuizSound.h"
#include "game/quiz/UIGameScene.h"

void UIBlock::OnClickBlock() {
  PlayQuizSound(SoundType::CLICK);
  if (UIGameScene* scene = UIGameScene::Current())
    scene->PressSlot(static_cast<size_t>(GetObject().SiblingIndex()));
}
