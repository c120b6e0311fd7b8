// A letter tile's press, handed to the quiz screen with the tile's position.
#include "game/quiz/UIBtnGuessAnswer.h"

#include "game/quiz/QuizSound.h"
#include "game/quiz/UIGameScene.h"

void UIBtnGuessAnswer::OnClickBtnGuessAnswer() {
  PlayQuizSound(SoundType::CLICK);
  if (UIGameScene* scene = UIGameScene::Current())
    scene->PressTile(static_cast<size_t>(GetObject().SiblingIndex()));
}
