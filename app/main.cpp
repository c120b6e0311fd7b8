// The game executable: desktop window by default, or headless for tests, autoplay and benchmarks.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "Version.h"
#include "app/Autoplay.h"
#include "app/Options.h"
#include "app/PrefsCommand.h"
#include "app/Services.h"
#include "engine/Log.h"
#include "engine/Templates.h"
#include "engine/Thread.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/store/SqlitePrefs.h"
#include "game/services/Services.h"
#include "game/state/Const.h"
#include "game/state/Review.h"
#include "game/templates/Templates.h"
#ifdef VT_HAVE_SDL
#include "engine/backend/sdl/SdlBackend.h"
#endif

namespace {

// One line per object, so label texts are escaped: a line feed as \n, and \" and \\.
std::string Escaped(const std::string& text) {
  // Works character by character, so a backslash already in the text is doubled and cannot be
  // mistaken for an escape: a\b becomes a\\b.
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '"')
      out += "\\\"";
    else if (c == '\\')
      out += "\\\\";
    else
      out += c;
  }
  return out;
}

// Prints the object, then its children one level deeper, at two spaces a level: depth 3 is
// indented by six. A hidden object is marked but its children are still printed.
void DumpTree(eng::Object* o, int depth) {
  std::string line(static_cast<size_t>(depth) * 2, ' ');
  line += o->Name();
  if (!o->ShownSelf()) line += " [hidden]";
  if (auto* label = o->GetComponent<eng::Label>()) line += " text=\"" + Escaped(label->text) + "\"";
  std::printf("%s\n", line.c_str());
  for (size_t i = 0; i < o->ChildCount(); ++i) DumpTree(o->Child(i), depth + 1);
}

// The build may supply the fallback folder; without one it is "assets". ResolveAssetDir gets the
// options and the executable's path as well.
std::string AssetDir(const Options& o) {
#ifdef VT_DEFAULT_ASSET_DIR
  return ResolveAssetDir(o, ExecutablePath(), VT_DEFAULT_ASSET_DIR);
#else
  return ResolveAssetDir(o, ExecutablePath(), "assets");
#endif
}

}  // namespace

// Runs in a fixed order: options, data folder and log, backend, services, World, frame loop,
// reports, shutdown. It returns 2 for bad options or an unknown screen, 1 when startup, autoplay
// or a screenshot fails, and otherwise 0 or the result of the prefs command.
int main(int argc, char** argv) {
  std::string error;
  auto parsed = ParseOptions(argc, argv, error);
  if (!parsed) {
    std::fprintf(stderr, "tazuline: %s\n%s", error.c_str(), UsageText().c_str());
    return 2;
  }
  Options opt = *parsed;
  if (opt.help) {
    std::printf("%s", UsageText().c_str());
    return 0;
  }
  if (opt.version) {
    std::printf("tazuline %s\n", VT_VERSION);
    return 0;
  }
  // Handled before the data folder is created and the log opened, so neither happens here for a
  // prefs command.
  if (!opt.prefsCommand.empty()) return RunPrefsCommand(opt.dataDir, opt.prefsCommand);

  std::error_code ec;
  // A folder that already exists is no error and leaves ec clear.
  std::filesystem::create_directories(opt.dataDir, ec);
  if (ec) {
    std::fprintf(stderr, "tazuline: cannot create the data folder '%s': %s\n", opt.dataDir.c_str(),
                 ec.message().c_str());
    return 1;
  }
  if (!eng::Log::SetFile(opt.dataDir + "/tazuline.log"))
    eng::Log::Error("[app] cannot write the log file in '" + opt.dataDir + "'");

  const std::string assets = AssetDir(opt);
  eng::Log::Info("[app] assets: " + assets);
  std::unique_ptr<eng::IBackend> backend;
  if (opt.headless) {
    backend = std::make_unique<eng::HeadlessBackend>(assets);
  } else {
#ifdef VT_HAVE_SDL
    // Kept under its own type until Ok() has been asked, then moved into the interface pointer.
    auto sdl = std::make_unique<eng::SdlBackend>(assets);
    if (!sdl->Ok()) {
      std::fprintf(stderr, "tazuline: cannot open the game window (see the log); try --headless\n");
      return 1;
    }
    backend = std::move(sdl);
#else
    std::fprintf(stderr, "tazuline: built without the desktop backend; run with --headless\n");
    return 1;
#endif
  }

  // --- The process's services (game/services/Services.h; the desktop's part in app/Services.h) ---
  // The developer keys are off unless the settings or the command line switch them on.
  auto services = AppServices::Install(opt.settingsFile, opt.dataDir, assets, opt.databaseUrl,
                                       opt.developerKeys);
  // The clock the word records read once per process, before any screen reads it.
  if (opt.today) review::SetToday(opt.today);
  // Null when the window backend is in use, so it also serves as the test for headless runs below.
  auto* headlessBackend = dynamic_cast<eng::HeadlessBackend*>(backend.get());
#ifdef VT_HAVE_SDL
  if (auto* sdl = dynamic_cast<eng::SdlBackend*>(backend.get()))
    sdl->SetReachabilityProvider(services->ReachabilityProvider());
#endif
  // --------------------------------------------------------------------------------------------

  auto prefs = eng::OpenSqlitePrefs(opt.dataDir);
  int code = 0;
  {
    // The World is given the backend and the prefs by reference. This inner block ends it before
    // backend.reset() below; both must outlive it.
    eng::World world(*backend, *prefs);
    if (opt.seed) world.Seed(*opt.seed);
    // The screen lookups below depend on this registration.
    RegisterAllTemplates();
    std::string screen = opt.screen;
    if (screen.empty())
      screen =
          eng::Templates::FindScreen(Const::SCENE_HOME) ? Const::SCENE_HOME : Const::SCENE_GAME;
    // Checked before the services start and before anything is loaded.
    if (!eng::Templates::FindScreen(screen)) {
      std::fprintf(stderr, "tazuline: no screen named '%s'\n", screen.c_str());
      return 2;
    }
    // The services start with the process, whichever screen comes first.
    if (headlessBackend) services->BeforeFrame(*headlessBackend);  // reachability
    Services::Start(world);
    world.LoadScreen(screen);

    std::unique_ptr<Autoplay> autoplay;
    // Zero still creates an Autoplay; a negative count means none.
    if (opt.autoplay >= 0) autoplay = std::make_unique<Autoplay>(opt.autoplay);
    // A negative limit runs until the World or the autoplay stops the loop. With 3, frames 0, 1
    // and 2 run; with 0 the screen is loaded but no frame is run here.
    for (int64_t frame = 0; opt.frames < 0 || frame < opt.frames; ++frame) {
      if (headlessBackend) services->BeforeFrame(*headlessBackend);  // reachability
      if (!world.Frame()) break;
      // Steps after the frame, so the autoplay acts on a World that has just been updated.
      if (autoplay && !autoplay->Step(world)) break;
    }
    // The loop can end early, by the frame limit or by Frame() returning false. With 10 rounds
    // asked for and 7 played, the run logs "stopped after 7 of 10 rounds" and exits with 1.
    if (autoplay && autoplay->Played() < opt.autoplay) {
      eng::Log::Error("[autoplay] stopped after " + std::to_string(autoplay->Played()) + " of " +
                      std::to_string(opt.autoplay) + " rounds");
      code = 1;
    }
#ifdef VT_HAVE_SDL
    // Taken after the last frame while the World still exists. A headless run skips it without
    // changing the exit code.
    if (!opt.screenshot.empty()) {
      if (auto* sdl = dynamic_cast<eng::SdlBackend*>(backend.get())) {
        if (!sdl->SaveScreenshot(opt.screenshot)) code = 1;
      }
    }
#endif
    if (opt.dump)
      for (eng::Object* top : world.TopLevel()) DumpTree(top, 0);
    services->Shutdown();  // the orderly shutdown (Services::Cleanup): before the World goes
  }
  backend.reset();  // the audio opener and the link openers end here
  // Waits for threads still running, with a limit of two seconds passed in, while the log file is
  // still set.
  eng::JoinLeftoverThreads(std::chrono::seconds(2));
  eng::Log::SetFile("");
  return code;
}
