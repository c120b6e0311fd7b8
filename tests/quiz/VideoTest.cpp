// Rewarded video on the quiz screen: the watch button and the placement's outcomes, the reward
// event of the reward-event client, and no call into a quiz screen that was left.
#include "tests/quiz/QuizFixture.h"

namespace quiztest {
namespace {

// Wins word `index` with the placement ready, so the panel offers the video.
void WinWithVideoOffered(QuizTest& t) {
  t.Win();
  // A failed ASSERT in a helper returns from the helper only; the calling test carries on.
  ASSERT_TRUE(t.Shown("GameEndWatchVideo"));
}

TEST_F(QuizTest, AFinishedVideoPaysFiftyThenFiveAndMovesOn) {
  placement_->ready = true;
  Open(0, 100);
  WinWithVideoOffered(*this);
  EXPECT_EQ(LabelNamed("TxtWatchVideoCoins")->text, "X 50");
  // Earlier presses may have clicked too, so the check is on the difference.
  const size_t clicks = Clicks();
  Press("BtnWatchVideo");
  EXPECT_EQ(Clicks(), clicks + 1);
  ASSERT_EQ(placement_->shown, std::vector<std::string>{"rewardedVideo"});
  EXPECT_TRUE(Shown("GameEndWatchVideo")) << "the panel waits for the outcome";
  placement_->End(ads::ShowResult::Finished);
  EXPECT_TRUE(Logged("The ad was successfully shown.", eng::LogLevel::Info));
  // 100 at the start, 5 for the win and 50 for the first video.
  EXPECT_EQ(Coins(), 155);
  EXPECT_EQ(LabelNamed("TxtCoin")->text, "X155");
  // This stored flag marks the first video reward as taken; the next panel then offers 5 instead
  // of 50.
  EXPECT_EQ(prefs_->GetInt(Const::KEY_ALREADY_WATCH_VIDEO), 1);
  EXPECT_EQ(Scene()->Index(), 1);
  EXPECT_FALSE(Any("GameEnd")->ShownSelf());

  WinWithVideoOffered(*this);
  EXPECT_EQ(LabelNamed("TxtWatchVideoCoins")->text, "X 5");
  Press("BtnWatchVideo");
  placement_->End(ads::ShowResult::Finished);
  // The second word adds 5 for its win and 5 for its video: 155 + 10.
  EXPECT_EQ(Coins(), 165);
  EXPECT_EQ(Scene()->Index(), 2);
}

struct OutcomeCase {
  const char* name;
  ads::ShowResult result;
  const char* line;
  eng::LogLevel level;
};
// GoogleTest finds this overload by argument type and prints the case's name in failure messages
// instead of its raw bytes.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class UnpaidOutcomes : public QuizTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(UnpaidOutcomes, AFailedOrSkippedVideoPaysNothingAndThePanelStays) {
  const OutcomeCase& c = GetParam();
  placement_->ready = true;
  Open(0, 100);
  WinWithVideoOffered(*this);
  Press("BtnWatchVideo");
  placement_->End(c.result);
  world_->Frame();
  EXPECT_TRUE(Logged(c.line, c.level));
  // Only the win has paid: 100 + 5. The flag below stays 0, so an unfinished video doesn't use up
  // the first reward.
  EXPECT_EQ(Coins(), 105);
  EXPECT_EQ(prefs_->GetInt(Const::KEY_ALREADY_WATCH_VIDEO), 0);
  EXPECT_TRUE(Shown("GameEndWatchVideo"));
  EXPECT_EQ(Scene()->Index(), 0);
  // Watch can be pressed again, and next still moves on.
  Press("BtnWatchVideo");
  EXPECT_EQ(placement_->shown.size(), 2u);
  Press("BtnNext");
  EXPECT_EQ(Scene()->Index(), 1);
}

// The case names become part of the test names, so they must be unique and contain only letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, UnpaidOutcomes,
    ::testing::Values(OutcomeCase{"Failed", ads::ShowResult::Failed, "The ad failed to be shown.",
                                  eng::LogLevel::Error},
                      OutcomeCase{"Skipped", ads::ShowResult::Skipped,
                                  "The ad was skipped before reaching the end.",
                                  eng::LogLevel::Info}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuizTest, WatchWhileThePlacementStoppedBeingReadyOnlyClicks) {
  placement_->ready = true;
  Open(0, 100);
  WinWithVideoOffered(*this);
  // The panel was built while a video was ready and keeps its button, so readiness has to be
  // tested again at the press.
  placement_->ready = false;
  const size_t clicks = Clicks();
  Press("BtnWatchVideo");
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_TRUE(placement_->shown.empty());
  EXPECT_EQ(Coins(), 105);
}

TEST_F(QuizTest, TheRewardEventPaysAndBuildsTheNextRound) {
  Open(3, 100);
  // The opened screen registers exactly one handler; a second would pay each grant twice.
  ASSERT_EQ(rewards_->HandlerCount(), 1u);
  // Mid-round: the saved index has not moved, so the same word is built afresh.
  Press(AnswerTile(0));
  rewards_->Grant();
  EXPECT_EQ(Coins(), 100) << "the handler runs on the main thread, in the next frame";
  // Grant only queues the reward. This frame runs the handler, which pays the first reward of 50
  // and rebuilds word 3 with empty slots.
  world_->Frame();
  EXPECT_EQ(Coins(), 150);
  EXPECT_EQ(LabelNamed("TxtCoin")->text, "X150");
  EXPECT_EQ(Scene()->Index(), 3);
  EXPECT_EQ(Text(Slot(0)), "");
  // After a win it moves to the saved next word and pays 5.
  Spell();
  rewards_->Grant();
  world_->Frame();
  // 150, plus 5 for the win, plus 5 because the first reward was already taken by the earlier
  // grant.
  EXPECT_EQ(Coins(), 160);
  EXPECT_EQ(Scene()->Index(), 4);
  EXPECT_FALSE(Any("GameEnd")->ShownSelf());
}

TEST_F(QuizTest, ALeftQuizScreenReceivesNoRewardAndNoOutcome) {
  placement_->ready = true;
  Open(0, 100);
  WinWithVideoOffered(*this);
  Press("BtnWatchVideo");
  // The screen is left while the video's outcome is still pending, so End below arrives after its
  // quiz screen is gone.
  world_->LoadScreen(ELSEWHERE);
  world_->Frame();
  ASSERT_EQ(UIGameScene::Current(), nullptr);
  EXPECT_EQ(rewards_->HandlerCount(), 0u);
  rewards_->Grant();
  placement_->End(ads::ShowResult::Finished);
  // Rewards are handled a frame late, so frames must run before the unchanged balance proves
  // anything.
  world_->Frame();
  world_->Frame();
  // The 5 coins above the start are the win's; neither the grant nor the finished video added to
  // them.
  EXPECT_EQ(Coins(), 105);
  EXPECT_EQ(prefs_->GetInt(Const::KEY_ALREADY_WATCH_VIDEO), 0);
  EXPECT_FALSE(eng::Log::Contains("The ad was successfully shown."));
}

TEST_F(QuizTest, AQuizScreenOpenedBeforeTheAdsSetUpHasNoRewardHandler) {
  // The handler is registered when the screen opens, and only if the ads are set up by then, so
  // the grant below reaches nobody and the balance stays at 100.
  Open(0, 100, 1, /*adsSetUp=*/false);
  EXPECT_EQ(rewards_->HandlerCount(), 0u);
  rewards_->Grant();
  world_->Frame();
  EXPECT_EQ(Coins(), 100);
}

}  // namespace
}  // namespace quiztest
