#pragma once
// Opens links with the desktop's handler (xdg-open) without a shell and without blocking a frame:
// the child is started with an argument vector and reaped on later frames. No thread: at quit the
// destructor reaps what is still running for at most REAP_BOUND (an opener hands the link to a
// browser and exits), and logs the ones it leaves to the system.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace eng::sdl {

// The argument vector that opens `url`: {"xdg-open", url}. Nothing for a link that is not a
// well-formed http/https link (which also guarantees the single argument never starts with "-").
std::optional<std::vector<std::string>> OpenUrlArgv(const std::string& url);

class UrlLauncher {
 public:
  ~UrlLauncher();
  static constexpr int REAP_BOUND_MS = 1000;
  // Starts the opener; false (logged) when the link is refused or the opener cannot start.
  bool Open(const std::string& url);
  // Collects finished openers; call once a frame. Never waits. Returns the links whose opener
  // exited with a failure (no handler for the link, or the handler failed).
  std::vector<std::string> Reap();
  size_t Running() const { return children_.size(); }

 private:
  struct Child {
    pid_t pid;
    std::string url;
  };
  std::vector<Child> children_;
};

}  // namespace eng::sdl
