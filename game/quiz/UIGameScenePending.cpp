// TEMPORARY: placeholders until the play code lands; the quiz work replaces this file.
#include "engine/Log.h"
#include "game/quiz/UIBlock.h"
#include "game/quiz/UIBtnGuessAnswer.h"
#include "game/quiz/UIGameScene.h"

bool UIGameScene::IsGameEnd() { return false; }
bool UIGameScene::IsRightAnswer() { return false; }
void UIGameScene::CheckGameEnd() {}
void UIGameScene::ChangeAlphabetsColorForSeconds() {}
void UIGameScene::ChangeAlphabetsColor(eng::Color) {}
void UIGameScene::SetCoinUI(int32_t) {}
void UIGameScene::OnClickRemoveLetter() {}
void UIGameScene::OnClickHintALetter() {}
void UIGameScene::OnClickSolvedQuiz() {}
void UIGameScene::RemoveLetter() {}
void UIGameScene::HintALetter() {}
void UIGameScene::SolvedQuiz() {}
void UIGameScene::SetLanguage() {}
void UIGameScene::OnClickBack() {}
void UIGameScene::OnClickNext() {}
void UIGameScene::OnClickShare() {}
void UIGameScene::OnClickFreeShare() {}
void UIGameScene::OnClickRateUs() {}
void UIGameScene::OnClickWatchVideo() {}
void UIGameScene::CheckWatchVideo() {}
void UIGameScene::ShowRewardedAd() {}
void UIGameScene::HandleShowResult(ads::ShowResult) {}
void UIGameScene::HandleRewardBasedVideoRewarded(const void*, const ads::Reward&) {}
void UIGameScene::GiveCoinsWatchVideo() {}
void UIBlock::OnClickBlock() {}
void UIBlock::ResetBlock() {}
void UIBtnGuessAnswer::OnClickBtnGuessAnswer() {}
