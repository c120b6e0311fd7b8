// Thai in the game's own label font chain ("Fonts/Nikumaru" from the generated assets), drawn by
// the desktop backend: a tone mark over an upper vowel is drawn, and drawn above the vowel rather
// than on top of it.
#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/sdl/SdlFixture.h"

using namespace vt_sdl_test;

namespace {

struct Ink {
  int top = 1 << 30, count = 0;
};

class ThaiTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseDummySdl();
    assets_ = GeneratedAssets();
    if (assets_.empty()) GTEST_SKIP() << "no generated font chain: build the assets (VT_ASSET_DIR)";
    // Assets generated before the chain took its present Thai face are stale, not wrong here.
    std::ifstream chain(fs::path(assets_) / "Fonts/Nikumaru/chain.txt");
    std::string faces((std::istreambuf_iterator<char>(chain)), std::istreambuf_iterator<char>());
    if (faces.find("NotoSansThai") == std::string::npos)
      GTEST_SKIP() << assets_
                   << " holds a font chain older than tools/make_font.py: rebuild the assets";
    shots_ = ShotsDir("vt-thai");
    backend_ = std::make_unique<eng::SdlBackend>(assets_, eng::SdlOptions{720, 1280, true});
    ASSERT_TRUE(backend_->Ok());
  }
  void TearDown() override {
    backend_.reset();
    std::error_code ec;
    if (!shots_.empty()) fs::remove_all(shots_, ec);
  }

  // Ink (dark pixels on white) of `text` drawn alone at 120 units in the game's label font.
  Ink Draw(const std::string& text) {
    eng::DrawCmd bg;
    bg.kind = eng::DrawCmd::Kind::Rect;
    bg.rect = {0, 0, 720, 1280};
    bg.color = {1, 1, 1, 1};
    eng::DrawCmd t;
    t.kind = eng::DrawCmd::Kind::Text;
    t.rect = {0, 400, 720, 400};
    t.text = text;
    t.fontSize = 120;
    t.color = {0, 0, 0, 1};
    t.resource = "Fonts/Nikumaru";
    backend_->Present({bg, t}, true);
    Shot shot(*backend_, shots_ / "thai.png");
    Ink ink;
    for (int y = 0; y < shot.H(); ++y)
      for (int x = 0; x < shot.W(); ++x)
        if (shot.At(x, y).g < 128) {
          ink.top = std::min(ink.top, y);
          ++ink.count;
        }
    return ink;
  }

  std::string assets_;
  fs::path shots_;
  std::unique_ptr<eng::SdlBackend> backend_;
};

TEST_F(ThaiTextTest, AToneMarkOverAnUpperVowelIsDrawnAboveIt) {
  // "เพื่อน" (friend) with and without its tone mark: the mark must add ink.
  const Ink withMark = Draw("เพื่อน"), without = Draw("เพือน");
  ASSERT_GT(without.count, 0) << "the Thai face draws nothing";
  EXPECT_GT(withMark.count, without.count + 40) << "the tone mark over the upper vowel is lost";
  EXPECT_LT(withMark.top, without.top - 8) << "the tone mark sits on the upper vowel";

  // "ตั้ง": the tone mark stacks above the upper vowel; drawn over it, the top would stay put.
  const Ink stacked = Draw("ตั้ง"), vowelOnly = Draw("ตัง"), markOnly = Draw("ต้ง");
  EXPECT_GT(stacked.count, vowelOnly.count + 40);
  EXPECT_LT(stacked.top, vowelOnly.top - 8) << "the two marks of ตั้ง overlap";
  EXPECT_LT(stacked.top, markOnly.top - 8) << "the tone mark is not raised over the vowel";
}

}  // namespace
