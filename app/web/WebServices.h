#pragma once
// The browser build's part of the process's services (game/services/Services.h), as the desktop's
// is app/Services.h: it reads the settings.json beside the page (the desktop's keys and defaults,
// one parser, ServicesConfigFromSettings), and adds what is the page's own: the game-services
// client on localStorage, the player name kept in the page's storage, the database on the main
// loop (the page's own origin for "/"), and its part of the clean-up (the loop drained, no grace).
//
// The page has no threads: client callbacks wait on the main loop, which BeforeFrame runs before
// every frame. Every store writes at once, so nothing is pending when the page goes away.
#include <memory>
#include <string>

#include "app/Settings.h"
#include "engine/Platform.h"

namespace eng {
class WebBackend;
}
namespace rtdb {
class MainLoop;
}

class WebServices {
 public:
  // `settingsText` is the settings.json fetched from beside the page; empty: there is none.
  // Logs every settings problem; never logs the token.
  static std::unique_ptr<WebServices> Install(const std::string& settingsText,
                                              eng::WebBackend& backend);
  ~WebServices();
  WebServices(const WebServices&) = delete;
  WebServices& operator=(const WebServices&) = delete;

  const Settings& GetSettings() const { return settings_; }
  // Runs the client callbacks that arrived since the last frame.
  void BeforeFrame();
  // The page is going away or to the background.
  void Flush();
  // The orderly shutdown, Services::Cleanup: client callbacks stop reaching the World, the loop
  // runs once more, what is still out is logged as cancelled, and the clients go.
  void Shutdown();

  // The database address the page uses: "" (the embedded one in localStorage), or the page's own
  // origin for "/", else the settings' address.
  static std::string DatabaseAddress(const std::string& setting, const std::string& pageOrigin);

 private:
  WebServices() = default;
  Settings settings_;
  // The clients' work and callbacks (database, game services), run before every frame.
  std::shared_ptr<rtdb::MainLoop> loop_;
  bool shutDown_ = false;
};
