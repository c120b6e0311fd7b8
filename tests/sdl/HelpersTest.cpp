// The link guard and opener, the window size rule, the letterbox mapping and the key table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/Log.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/backend/sdl/UrlLauncher.h"

namespace fs = std::filesystem;
using eng::sdl::OpenUrlArgv;

TEST(UrlGuard, BuildsTheOpenerArgumentsOnlyForHttpLinks) {
  struct Case {
    std::string url;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"https://example.com/a?b=c", true},
      {"http://example.com", true},
      {"HTTPS://EXAMPLE.COM/", true},
      {"https://x.test/?q=1;rm$(id)&r=`id`", true},  // one argument, no shell: harmless
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"-https://example.com", false},
      {"--help", false},
      {"https://", false},
      {"https:///path", false},
      {"https://a b", false},
      {"https://a\nb", false},
      {"", false},
  };
  for (const auto& c : cases) {
    auto argv = OpenUrlArgv(c.url);
    ASSERT_EQ(argv.has_value(), c.opens) << c.url;
    if (argv) {
      EXPECT_EQ(*argv, (std::vector<std::string>{"xdg-open", c.url}));
    }
  }
}

// A stand-in xdg-open on PATH records the arguments it was given.
TEST(UrlGuard, StartsTheOpenerWithoutAShellAndReportsOnesThatFoundNoHandler) {
  fs::path dir = fs::temp_directory_path() / ("vt-sdl-url-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path record = dir / "args";
  {
    std::ofstream s(dir / "xdg-open");
    // Like the real one, it exits with 3 when no program handles the link.
    s << "#!/bin/sh\ncase \"$1\" in *nohandler*) exit 3;; esac\n"
      << "printf '%s\\n' \"$#\" \"$@\" > '" << record.string() << "'\n";
  }
  fs::permissions(dir / "xdg-open", fs::perms::owner_all);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);

  eng::sdl::UrlLauncher launcher;
  const std::string url = "https://x.test/?q=1;touch${IFS}pwned&r=$(id)";
  EXPECT_FALSE(launcher.Open("file:///etc/passwd"));
  EXPECT_EQ(launcher.Running(), 0u);
  ASSERT_TRUE(launcher.Open(url));
  ASSERT_TRUE(launcher.Open("https://nohandler.test/"));
  std::vector<std::string> failed;
  for (int i = 0; i < 500 && launcher.Running() > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (auto& f : launcher.Reap()) failed.push_back(f);
  }
  EXPECT_EQ(launcher.Running(), 0u) << "the finished openers are reaped";
  // Only the opener that found no handler is reported, with its link.
  EXPECT_EQ(failed, std::vector<std::string>{"https://nohandler.test/"});
  std::ifstream in(record);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  setenv("PATH", oldPath.c_str(), 1);
  fs::remove_all(dir);
}

TEST(SdlHelpers, DefaultWindowFitsTheDisplayAtNineBySixteen) {
  struct Case {
    int uw, uh, w, h;
  };
  const std::vector<Case> cases = {
      {1920, 1080, 516, 918},  // 85% of the height
      {1024, 768, 366, 652},
      {800, 600, 360, 640},   // never below the minimum
      {400, 2000, 380, 675},  // narrowed to the display's width
  };
  for (const auto& c : cases)
    EXPECT_EQ(eng::sdl::DefaultWindowSize(c.uw, c.uh), std::make_pair(c.w, c.h))
        << c.uw << "x" << c.uh;
}

TEST(SdlHelpers, CanvasFitLetterboxesAndMapsPixelsBack) {
  auto exact = eng::sdl::CanvasFit::For(720, 1280);
  EXPECT_FLOAT_EQ(exact.scale, 1);
  EXPECT_FLOAT_EQ(exact.x, 0);
  auto wide = eng::sdl::CanvasFit::For(800, 1280);  // bars left and right
  EXPECT_FLOAT_EQ(wide.scale, 1);
  EXPECT_FLOAT_EQ(wide.x, 40);
  EXPECT_FLOAT_EQ(wide.ToCanvas(40, 0).x, 0);
  auto tall = eng::sdl::CanvasFit::For(360, 1280);  // bars above and below, half scale
  EXPECT_FLOAT_EQ(tall.scale, 0.5f);
  EXPECT_FLOAT_EQ(tall.y, 320);
  eng::Vec2 p = tall.ToCanvas(180, 640);
  EXPECT_FLOAT_EQ(p.x, 360);
  EXPECT_FLOAT_EQ(p.y, 640);
}

TEST(SdlHelpers, KeysTheGamePolls) {
  using eng::Key;
  EXPECT_EQ(eng::sdl::KeyFromSdl(SDLK_a), Key::A);
  EXPECT_EQ(eng::sdl::KeyFromSdl(SDLK_z), Key::Z);
  EXPECT_EQ(eng::sdl::KeyFromSdl(SDLK_ESCAPE), Key::Escape);
  EXPECT_EQ(eng::sdl::KeyFromSdl(SDLK_RETURN), Key::Return);
  EXPECT_EQ(eng::sdl::KeyFromSdl(SDLK_KP_ENTER), Key::Return);
  EXPECT_EQ(eng::sdl::KeyFromSdl(SDLK_SPACE), Key::Space);
  EXPECT_EQ(eng::sdl::KeyFromSdl(SDLK_1), Key::Count);
  EXPECT_EQ(eng::sdl::KeyFromSdl(SDLK_LSHIFT), Key::Count);
}
