// The page's asset list decides what exists for the game (pictures, fonts, sound lengths): bad
// lines from the page are logged and skipped, never a crash or a zero-length sound.
#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/backend/web/WebBackend.h"

namespace {

size_t Errors() {
  size_t n = 0;
  for (const auto& l : eng::Log::Lines()) n += l.level == eng::LogLevel::Error;
  return n;
}

TEST(WebAssetList, ReadsPicturesFontsAndSoundLengths) {
  eng::Log::Clear();
  auto m = eng::WebAssetManifest::Parse(
      "P\tQuizs/Animals/elephant\nP\tUI/coin\nF\tFonts/Nikumaru\nS\tSounds/click4\t0.0454\n"
      "S\tSounds/dufus cartoon\t48.0\n");
  EXPECT_EQ(m.pictures, (std::set<std::string>{"Quizs/Animals/elephant", "UI/coin"}));
  EXPECT_EQ(m.fonts, (std::set<std::string>{"Fonts/Nikumaru"}));
  ASSERT_EQ(m.clipLengths.size(), 2u);
  EXPECT_FLOAT_EQ(m.clipLengths["Sounds/click4"], 0.0454f);
  EXPECT_FLOAT_EQ(m.clipLengths["Sounds/dufus cartoon"], 48.0f);  // a space is part of the path
  EXPECT_EQ(Errors(), 0u);
}

TEST(WebAssetList, BadLinesAreLoggedAndSkipped) {
  struct Case {
    const char* line;
  } cases[] = {
      {"S\tSounds/a"},     // no length
      {"S\tSounds/a\t0"},  // a sound of no length would never end a voice
      {"S\tSounds/a\t-1"},
      {"S\tSounds/a\tnan"},
      {"S\tSounds/a\t1.5s"},  // trailing junk
      {"X\tSomething"},       // unknown kind
      {"P\t"},                // empty path
      {"Pno-tab"},
  };
  for (const Case& c : cases) {
    eng::Log::Clear();
    auto m = eng::WebAssetManifest::Parse(std::string("P\tUI/coin\n") + c.line + "\n");
    EXPECT_EQ(m.pictures.size(), 1u) << c.line;  // the good line still counts
    EXPECT_TRUE(m.clipLengths.empty()) << c.line;
    EXPECT_EQ(Errors(), 1u) << c.line;
  }
}

TEST(WebAssetList, AnEmptyListIsOneError) {
  eng::Log::Clear();
  auto m = eng::WebAssetManifest::Parse("");
  EXPECT_TRUE(m.pictures.empty() && m.fonts.empty() && m.clipLengths.empty());
  EXPECT_EQ(Errors(), 1u);
}

}  // namespace
