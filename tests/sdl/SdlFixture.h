#pragma once
// An SdlBackend on SDL's dummy video and audio drivers with the software renderer, over a small
// asset folder made per test: a font chain of Debian's Noto faces, a picture and a sound.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "engine/Prefs.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "tests/support/MapPrefs.h"

namespace vt_sdl_test {

namespace fs = std::filesystem;

inline const char* CJK_FACE = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
inline const char* THAI_FACE = "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf";

// SDL without a display: the dummy video and audio drivers and the software renderer.
inline void UseDummySdl() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// The generated asset folder (VT_ASSET_DIR) when it holds the game font's chain, else "".
inline std::string GeneratedAssets() {
  const char* dir = std::getenv("VT_ASSET_DIR");
  if (!dir || !fs::exists(fs::path(dir) / "Fonts/Nikumaru/chain.txt")) return "";
  return dir;
}

// A fresh folder for this run's screenshots, "<temp>/<prefix>-<pid>".
inline fs::path ShotsDir(const std::string& prefix) {
  fs::path dir = fs::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// A 16-bit PCM mono WAV of `seconds` of a quiet tone.
inline void WriteWav(const fs::path& file, float seconds, int rate = 22050) {
  const uint32_t frames = static_cast<uint32_t>(seconds * static_cast<float>(rate));
  const uint32_t dataBytes = frames * 2;
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + dataBytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate) * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(dataBytes);
  for (uint32_t i = 0; i < frames; ++i)
    u16(static_cast<uint16_t>(static_cast<int16_t>(2000 * std::sin(static_cast<float>(i) * 0.1f))));
}

class SdlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseDummySdl();
    assets = fs::temp_directory_path() /
             ("vt-sdl-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(assets);
    fs::create_directories(assets / "Fonts/Test");
    fs::create_directories(assets / "Pics");
    fs::create_directories(assets / "Sounds");
    if (!fs::exists(CJK_FACE) || !fs::exists(THAI_FACE))
      GTEST_SKIP() << "Noto faces missing: run scripts/setup";
    fs::create_symlink(CJK_FACE, assets / "Fonts/Test/cjk.ttc");
    fs::create_symlink(THAI_FACE, assets / "Fonts/Test/thai.ttf");
    std::ofstream(assets / "Fonts/Test/chain.txt") << "cjk.ttc\nthai.ttf\n";
    // A white picture twice as wide as tall.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 40, 20, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xFFFFFFFF);
    IMG_SavePNG(s, (assets / "Pics/wide.png").c_str());
    SDL_FreeSurface(s);
    s = SDL_CreateRGBSurfaceWithFormat(0, 20, 40, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xFFFFFFFF);
    IMG_SavePNG(s, (assets / "Pics/tall.png").c_str());
    SDL_FreeSurface(s);
    // Left half red, right half blue.
    s = SDL_CreateRGBSurfaceWithFormat(0, 256, 256, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Rect left{0, 0, 128, 256}, right{128, 0, 128, 256};
    SDL_FillRect(s, &left, 0xFFFF0000);
    SDL_FillRect(s, &right, 0xFF0000FF);
    IMG_SavePNG(s, (assets / "Pics/halves.png").c_str());
    SDL_FreeSurface(s);
    WriteWav(assets / "Sounds/short.wav", 0.25f);
    WriteWav(assets / "Sounds/long.wav", 5.0f);
  }
  void TearDown() override {
    if (std::getenv("VT_SDL_TEST_KEEP")) return;  // keep the screenshots to look at
    std::error_code ec;
    fs::remove_all(assets, ec);
  }

  std::unique_ptr<eng::SdlBackend> Open(int w = 800, int h = 1280) {
    auto b = std::make_unique<eng::SdlBackend>(assets.string(), eng::SdlOptions{w, h, true});
    EXPECT_TRUE(b->Ok());
    return b;
  }

  fs::path assets;
};

// The backend's frame, read back through SaveScreenshot.
class Shot {
 public:
  Shot(eng::SdlBackend& backend, const fs::path& file) {
    EXPECT_TRUE(backend.SaveScreenshot(file.string()));
    SDL_Surface* loaded = IMG_Load(file.c_str());
    if (loaded) {
      s_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(loaded);
    }
    EXPECT_NE(s_, nullptr) << "screenshot unreadable: " << file;
  }
  ~Shot() { SDL_FreeSurface(s_); }
  int W() const { return s_ ? s_->w : 0; }
  int H() const { return s_ ? s_->h : 0; }
  SDL_Color At(int x, int y) const {
    if (!s_ || x < 0 || y < 0 || x >= s_->w || y >= s_->h) return {0, 0, 0, 0};
    uint32_t p = static_cast<const uint32_t*>(s_->pixels)[y * (s_->pitch / 4) + x];
    return {static_cast<Uint8>(p >> 16), static_cast<Uint8>(p >> 8), static_cast<Uint8>(p),
            static_cast<Uint8>(p >> 24)};
  }

 private:
  SDL_Surface* s_ = nullptr;
};

inline bool Near(SDL_Color c, int r, int g, int b, int tol = 12) {
  return std::abs(c.r - r) <= tol && std::abs(c.g - g) <= tol && std::abs(c.b - b) <= tol;
}

inline std::string Str(SDL_Color c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

}  // namespace vt_sdl_test
