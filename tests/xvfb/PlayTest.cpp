// The real desktop build, end to end: the game runs in an SDL window under xvfb-run, the test
// presses Play and then the tiles of the first word with synthesised mouse clicks (xdotool), and
// reads the window back (ImageMagick's import) until the end-of-round panel shows.
//
// Where to click and what to expect comes from the same game on the headless backend with the
// same seed: the seed fixes the tile placement, the headless World says which tile carries which
// letter and where every object lies on the 720 x 1280 canvas, and its display list says what
// colour a point must have. Window pixels are found from the window geometry and the letterbox
// (uniform scale, centred), with the window resized to a shape that needs side bars.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/DisplayList.h"
#include "game/quiz/UIGameScene.h"
#include "game/templates/Style.h"
#include "tests/screens/HomeFixture.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t SEED = 20240611;
constexpr int WINDOW_W = 700, WINDOW_H = 1000;  // wider than 9:16: bars left and right
constexpr float SAFE = 4;                       // canvas units kept from every drawn edge
constexpr int TOLERANCE = 12;                   // per channel, 0..255

std::string OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return dir + "/" + tool;
  return "";
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct Rgb {
  int r = 0, g = 0, b = 0;
};
std::string Show(Rgb c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}
bool Near(Rgb a, Rgb b) {
  return std::abs(a.r - b.r) <= TOLERANCE && std::abs(a.g - b.g) <= TOLERANCE &&
         std::abs(a.b - b.b) <= TOLERANCE;
}

// Signed distance from `p` to a rounded rectangle (negative inside).
float Distance(eng::Vec2 p, const eng::Rect& r, float radius) {
  radius = std::min({radius, r.w / 2, r.h / 2});
  const float qx = std::fabs(p.x - (r.x + r.w / 2)) - (r.w / 2 - radius);
  const float qy = std::fabs(p.y - (r.y + r.h / 2)) - (r.h / 2 - radius);
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

// The colour the display list gives point `p`, when no picture or text box comes near it and no
// rectangle edge passes close to it (where drawing is antialiased); otherwise nothing.
std::optional<Rgb> ExpectedAt(const eng::DisplayList& list, eng::Vec2 p) {
  float r = 0, g = 0, b = 0;
  for (const eng::DrawCmd& cmd : list) {
    if (cmd.kind == eng::DrawCmd::Kind::PushClip || cmd.kind == eng::DrawCmd::Kind::PopClip)
      continue;
    if (cmd.kind == eng::DrawCmd::Kind::Backdrop) {  // under everything, the whole window
      r = cmd.color.r, g = cmd.color.g, b = cmd.color.b;
      continue;
    }
    const bool rect = cmd.kind == eng::DrawCmd::Kind::Rect;
    const float d = Distance(p, cmd.rect, rect ? cmd.radius : 0);
    if (!rect) {
      if (d < SAFE) return std::nullopt;
      continue;
    }
    if (std::fabs(d) < SAFE) return std::nullopt;
    if (d > 0) continue;
    const float a = std::clamp(cmd.color.a, 0.0f, 1.0f);
    r = cmd.color.r * a + r * (1 - a);
    g = cmd.color.g * a + g * (1 - a);
    b = cmd.color.b * a + b * (1 - a);
  }
  auto byte = [](float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
  };
  return Rgb{byte(r), byte(g), byte(b)};
}

// The first point of a grid over `area` (canvas units) for which `accept` holds.
template <class Accept>
std::optional<eng::Vec2> FindPoint(const eng::Rect& area, Accept accept) {
  for (float y = area.y + 6; y < area.y + area.h - 6; y += 6)
    for (float x = area.x + 6; x < area.x + area.w - 6; x += 6)
      if (accept(eng::Vec2{x, y})) return eng::Vec2{x, y};
  return std::nullopt;
}

// A screenshot of the whole virtual screen (binary PPM from import).
struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
  Rgb At(int x, int y) const {
    if (x < 0 || y < 0 || x >= w || y >= h) return {-1000, -1000, -1000};
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

std::optional<Picture> ParsePpm(const std::string& data) {
  std::istringstream in(data);
  std::string magic;
  int maxval = 0;
  Picture pic;
  in >> magic >> pic.w >> pic.h >> maxval;
  if (magic != "P6" || pic.w <= 0 || pic.h <= 0 || maxval != 255) return std::nullopt;
  in.get();
  const size_t n = static_cast<size_t>(pic.w) * static_cast<size_t>(pic.h) * 3;
  const size_t at = static_cast<size_t>(in.tellg());
  if (data.size() < at + n) return std::nullopt;
  pic.rgb.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                 data.begin() + static_cast<std::ptrdiff_t>(at + n));
  return pic;
}

// The game under xvfb-run, in its own process group (timeout's), ended when the test ends.
class XvfbGame {
 public:
  XvfbGame() = default;
  XvfbGame(const XvfbGame&) = delete;
  XvfbGame& operator=(const XvfbGame&) = delete;
  bool Start(const std::string& dir) {
    dir_ = dir;
    std::filesystem::create_directories(dir);
    const std::string info = dir + "/display";
    // The shell writes where the server is and its own pid, then becomes the game.
    const std::string script =
        "printf '%s\\n%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" \"$$\" > \"$VT_PLAY_INFO.tmp\" && "
        "mv \"$VT_PLAY_INFO.tmp\" \"$VT_PLAY_INFO\" && exec \"$0\" \"$@\"";
    const std::string seed = std::to_string(SEED);
    const std::string data = dir + "/data";
    // Offline, like the headless reference: no online service changes what the screens show.
    std::filesystem::create_directories(data);
    std::ofstream(data + "/settings.json") << "{\"reachability\": \"none\"}\n";
    std::vector<std::string> args = {
        "timeout",    "-k",     "5",      "120",
        "xvfb-run",   "-a",     "-s",     "-screen 0 1080x1920x24 -nolisten tcp",
        "sh",         "-c",     script,   VT_TAZULINE,
        "--data-dir", data,     "--seed", seed,
        "--frames",   "1000000"};
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      setenv("VT_PLAY_INFO", info.c_str(), 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      const int log = open((dir + "/game.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (log >= 0) {
        dup2(log, 1);
        dup2(log, 2);
      }
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    // Poll for the server's address, then for the game window.
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < until) {
      std::ifstream in(info);
      if (in && std::getline(in, display_) && std::getline(in, xauth_) && in >> gamePid_) break;
      if (Exited()) return false;
      Sleep(100);
    }
    if (display_.empty() || display_.find('\'') != std::string::npos ||
        xauth_.find('\'') != std::string::npos || gamePid_ <= 0)
      return false;
    while (Clock::now() < until) {
      window_ = Run("xdotool search --name '^Velmora Tazuline$' 2>/dev/null | head -n 1");
      while (!window_.empty() && (window_.back() == '\n' || window_.back() == ' '))
        window_.pop_back();
      // SDL may replace its first window while it sets the renderer up: the window counts as up
      // once it also answers for its geometry.
      int x, y, w, h;
      if (!window_.empty() && Geometry(x, y, w, h)) return true;
      if (Exited()) return false;
      Sleep(200);
    }
    return false;
  }

  ~XvfbGame() { Stop(); }

  // The game quits on SIGTERM (SDL turns it into a quit event); xvfb-run then ends its server.
  // Whatever is left of the process group after that is killed.
  void Stop() {
    if (pid_ <= 0) return;
    if (gamePid_ > 0) kill(gamePid_, SIGTERM);
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!Exited() && Clock::now() < until) Sleep(100);
    if (!Exited()) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    kill(-pid_, SIGKILL);  // stragglers of the group, if any
    pid_ = 0;
  }

  // Runs a command against the virtual display; its standard output.
  std::string Run(const std::string& command) const {
    const std::string full = "DISPLAY='" + display_ + "' XAUTHORITY='" + xauth_ + "' " + command;
    std::string out;
    if (FILE* p = popen(full.c_str(), "r")) {
      char buf[65536];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      pclose(p);
    }
    return out;
  }

  // Window position and size on the screen; false until the window has that size.
  bool Geometry(int& x, int& y, int& w, int& h) const {
    std::istringstream in(Run("xdotool getwindowgeometry --shell " + window_ + " 2>/dev/null"));
    std::string line;
    x = y = w = h = -1;
    while (std::getline(in, line)) {
      auto value = [&](const char* key) {
        return std::atoi(line.substr(std::string(key).size()).c_str());
      };
      if (line.rfind("X=", 0) == 0) x = value("X=");
      if (line.rfind("Y=", 0) == 0) y = value("Y=");
      if (line.rfind("WIDTH=", 0) == 0) w = value("WIDTH=");
      if (line.rfind("HEIGHT=", 0) == 0) h = value("HEIGHT=");
    }
    return x >= 0 && y >= 0 && w > 0 && h > 0;
  }

  std::optional<Picture> Screenshot() const {
    return ParsePpm(Run("import -window root -depth 8 ppm:-"));
  }

  const std::string& Window() const { return window_; }
  std::string Log() const {
    std::ifstream in(dir_ + "/game.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  bool Exited() {
    if (pid_ <= 0) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exited_ = true;
    }
    return exited_;
  }

  std::string dir_, display_, xauth_, window_;
  pid_t pid_ = 0;
  long gamePid_ = 0;
  bool exited_ = false;
};

// Canvas point to screen pixel for a window at (x, y) of w x h: the canvas is scaled uniformly
// to fit and centred.
struct Letterbox {
  int x = 0, y = 0, w = 0, h = 0;
  void Pixel(eng::Vec2 p, int& px, int& py) const {
    const float scale = std::min(w / eng::CANVAS_WIDTH, h / eng::CANVAS_HEIGHT);
    const float ox = (w - eng::CANVAS_WIDTH * scale) / 2, oy = (h - eng::CANVAS_HEIGHT * scale) / 2;
    px = x + static_cast<int>(std::floor(ox + p.x * scale));
    py = y + static_cast<int>(std::floor(oy + p.y * scale));
  }
};

struct Probe {
  std::string what;
  eng::Vec2 at;
  Rgb want;
};

class XvfbPlayTest : public HomeFixture {
 protected:
  // The fixture's game, rebuilt on the real asset folder so that the same pictures exist as in
  // the window (a missing picture draws nothing, a present one covers what lies below).
  void SetUp() override {
    HomeFixture::SetUp();
    Teardown();
    const char* assets = std::getenv("VT_ASSET_DIR");
    backend_ = std::make_unique<eng::HeadlessBackend>(assets ? assets : "");
    backend_->reachability = eng::Reachability::NotReachable;
    ServicesConfig config;
    config.database.DataDir = dir_ + "/online";
    Services::Setup(std::move(config));
    prefs_ = eng::OpenSqlitePrefs(dir_);
    world_ = std::make_unique<eng::World>(*backend_, *prefs_);
  }

  // True when every probe matches the window; otherwise `report` says what was seen.
  static bool Matches(const XvfbGame& game, const Letterbox& box, const std::vector<Probe>& probes,
                      std::string& report) {
    auto shot = game.Screenshot();
    if (!shot) {
      report = "no screenshot from import";
      return false;
    }
    report.clear();
    bool all = true;
    for (const Probe& p : probes) {
      int px, py;
      box.Pixel(p.at, px, py);
      const Rgb got = shot->At(px, py);
      const bool ok = Near(got, p.want);
      all = all && ok;
      report += p.what + " at pixel (" + std::to_string(px) + "," + std::to_string(py) +
                "): want " + Show(p.want) + ", got " + Show(got) + (ok ? "" : "  <-- differs") +
                "\n";
    }
    if (!all) {
      std::ofstream out("xvfb-play-last.ppm", std::ios::binary);
      out << "P6\n" << shot->w << " " << shot->h << "\n255\n";
      out.write(reinterpret_cast<const char*>(shot->rgb.data()),
                static_cast<std::streamsize>(shot->rgb.size()));
    }
    return all;
  }

  static bool WaitFor(const XvfbGame& game, const Letterbox& box, const std::vector<Probe>& probes,
                      int seconds, std::string& report) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    do {
      if (Matches(game, box, probes, report)) return true;
      Sleep(250);
    } while (Clock::now() < until);
    return false;
  }

  void Click(const XvfbGame& game, const Letterbox& box, eng::Vec2 at) {
    int px, py;
    box.Pixel(at, px, py);
    game.Run("xdotool mousemove " + std::to_string(px) + " " + std::to_string(py) + " click 1");
  }
};

// Play, then the two tiles of ぞう in order: the end-of-round panel opens over a dimmed screen.
TEST_F(XvfbPlayTest, PlayAndTheFirstWordsTilesOpenTheEndPanel) {
  for (const char* tool : {"xvfb-run", "xdotool", "import", "timeout"})
    if (OnPath(tool).empty())
      GTEST_SKIP() << tool << " is not installed: this test needs xvfb-run, xdotool, ImageMagick's "
                   << "import and timeout (scripts/setup installs them)";

  // --- The same game, headless, with the same seed: where to click and what must show. -------
  world_->Seed(SEED);
  StartHome();
  world_->Layout();
  eng::Object* play = world_->Find("BtnPlay");
  ASSERT_NE(play, nullptr);
  const eng::Rect playRect = play->CanvasRect();
  const eng::DisplayList home = world_->BuildDisplayList();
  Press("BtnPlay");
  Frames(3);
  UIGameScene* scene = UIGameScene::Current();
  ASSERT_NE(scene, nullptr) << "Play did not open the quiz screen";
  world_->Layout();
  const size_t length = scene->SlotRow()->ChildCount();
  ASSERT_EQ(length, 2u);
  std::vector<eng::Vec2> tiles;
  std::string word;
  for (size_t i = 0; i < length; ++i) {
    eng::Object* tile =
        scene->TileArea()->Child(static_cast<size_t>(scene->CurrentRound().IndexAnswers()[i]));
    tiles.push_back(tile->CanvasRect().Centre());
    word += UIGameScene::LabelOf(tile)->text;
  }
  ASSERT_EQ(word, "ぞう") << "the first word changed; this test spells ぞう";
  const eng::DisplayList quiz = world_->BuildDisplayList();
  const eng::Rect pictureCard = world_->Find("QuizCard")->CanvasRect();
  for (size_t i = 0; i < length; ++i) {
    world_->PointerDown(tiles[i]);
    world_->Frame();
  }
  RunSeconds(1.0f);
  eng::Object* end = world_->Find("GameEnd");
  ASSERT_NE(end, nullptr) << "the headless game shows no end-of-round panel after ぞう";
  world_->Layout();
  const eng::Rect card = end->FindDescendant("Card")->CanvasRect();
  const eng::DisplayList ended = world_->BuildDisplayList();

  // Probe points: on Play's face (home), on the picture card's white margin (quiz), on the end
  // card, and on the dimmed screen away from the panel and its shadow.
  auto expect = [](const eng::DisplayList& list, eng::Vec2 p) { return ExpectedAt(list, p); };
  const eng::Color green = style::GREEN;
  const Rgb greenRgb{static_cast<int>(std::lround(green.r * 255)),
                     static_cast<int>(std::lround(green.g * 255)),
                     static_cast<int>(std::lround(green.b * 255))};
  auto playPoint = FindPoint(playRect, [&](eng::Vec2 p) {
    auto c = expect(home, p);
    return c && Near(*c, greenRgb);
  });
  ASSERT_TRUE(playPoint) << "no plain point on the Play button's face";
  auto quizPoint = FindPoint(pictureCard, [&](eng::Vec2 p) {
    auto q = expect(quiz, p), h = expect(home, p);
    return q && h && !Near(*q, *h);
  });
  ASSERT_TRUE(quizPoint) << "no plain point on the picture card that differs from the home screen";
  const Rgb cardWhite{255, 255, 255};  // style::CARD
  auto cardPoint = FindPoint(card, [&](eng::Vec2 p) {
    auto c = expect(ended, p);
    return c && Near(*c, cardWhite);
  });
  ASSERT_TRUE(cardPoint) << "no plain white point on the end panel's card";
  const eng::Rect around{card.x - 24, card.y - 24, card.w + 48, card.h + 48};
  auto dimPoint = FindPoint({0, 0, eng::CANVAS_WIDTH, eng::CANVAS_HEIGHT}, [&](eng::Vec2 p) {
    auto e = expect(ended, p), q = expect(quiz, p);
    return !around.Contains(p) && e && q && !Near(*e, *q);
  });
  ASSERT_TRUE(dimPoint) << "no plain point that the backdrop dims";
  const Rgb cardColour = *expect(ended, *cardPoint);

  // --- The real build in a real window. ---------------------------------------------------------
  const auto started = Clock::now();
  auto phase = [&](const char* what) {
    const double s = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("[xvfb-play] %s after %.1f s\n", what, s);
    std::fflush(stdout);
  };
  char pattern[] = "/tmp/vt_xvfb_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  struct Cleanup {
    std::string dir;
    ~Cleanup() { std::filesystem::remove_all(dir); }
  } cleanup{dir};
  // One retry: two servers started at once elsewhere on the machine can race for a display.
  std::optional<XvfbGame> game(std::in_place);
  if (!game->Start(dir + "/1")) {
    game.reset();
    game.emplace();
    ASSERT_TRUE(game->Start(dir + "/2"))
        << "the game window did not appear under xvfb-run; its output:\n"
        << game->Log();
  }
  phase("window up");
  // The home screen first at the window's own size, then at a size that needs side bars. The
  // resize waits for the first frame: a window resized before it has drawn can keep drawing for
  // its old height.
  Letterbox box;
  std::string report;
  ASSERT_TRUE(game->Geometry(box.x, box.y, box.w, box.h)) << "no geometry for the game window";
  ASSERT_TRUE(WaitFor(*game, box, {{"Play button", *playPoint, greenRgb}}, 20, report))
      << "the home screen did not show in the window:\n"
      << report << game->Log();
  game->Run("xdotool windowsize " + game->Window() + " " + std::to_string(WINDOW_W) + " " +
            std::to_string(WINDOW_H));
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (!(game->Geometry(box.x, box.y, box.w, box.h) && box.w == WINDOW_W && box.h == WINDOW_H) &&
         Clock::now() < until)
    Sleep(100);
  ASSERT_EQ(box.w, WINDOW_W) << "the window was not resized";
  ASSERT_EQ(box.h, WINDOW_H);
  ASSERT_TRUE(WaitFor(*game, box, {{"Play button", *playPoint, greenRgb}}, 20, report))
      << "the home screen did not show in the resized window:\n"
      << report << game->Log();
  phase("home screen shown");
  Click(*game, box, playRect.Centre());
  ASSERT_TRUE(WaitFor(*game, box,
                      {{"picture card", *quizPoint, *expect(quiz, *quizPoint)},
                       {"screen before the win", *dimPoint, *expect(quiz, *dimPoint)}},
                      20, report))
      << "Play did not open the quiz screen:\n"
      << report << game->Log();
  phase("quiz screen shown");
  for (eng::Vec2 t : tiles) {
    Click(*game, box, t);
    Sleep(150);
  }
  EXPECT_TRUE(WaitFor(*game, box,
                      {{"end card", *cardPoint, cardColour},
                       {"dimmed screen", *dimPoint, *expect(ended, *dimPoint)}},
                      20, report))
      << "the end-of-round panel did not show after ぞう (last screenshot: xvfb-play-last.ppm in "
      << "the test's folder):\n"
      << report << game->Log();
  phase("end panel checked");
  game->Stop();
  phase("game stopped");
}

}  // namespace
