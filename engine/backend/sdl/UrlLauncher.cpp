#include "engine/backend/sdl/UrlLauncher.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/Log.h"
#include "engine/Platform.h"

extern char** environ;

namespace eng::sdl {

std::optional<std::vector<std::string>> OpenUrlArgv(const std::string& url) {
  if (!IsOpenableUrl(url) || url.empty() || url[0] == '-') return std::nullopt;
  return std::vector<std::string>{"xdg-open", url};
}

UrlLauncher::~UrlLauncher() {
  Reap();
  for (int waited = 0; !children_.empty() && waited < REAP_BOUND_MS; waited += 10) {
    usleep(10 * 1000);
    Reap();
  }
  if (!children_.empty())
    Log::Error("[platform] " + std::to_string(children_.size()) +
               " link opener(s) still running at quit; left to the system");
}

bool UrlLauncher::Open(const std::string& url) {
  auto argv = OpenUrlArgv(url);
  if (!argv) {
    Log::Error("[platform] not opening a link that is not http or https");
    return false;
  }
  std::vector<char*> args;
  for (auto& a : *argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) {
    Log::Error(std::string("[platform] cannot start xdg-open: ") + std::strerror(rc));
    return false;
  }
  children_.push_back({pid, url});
  return true;
}

std::vector<std::string> UrlLauncher::Reap() {
  std::vector<std::string> failed;
  std::erase_if(children_, [&failed](const Child& child) {
    int status = 0;
    pid_t r = waitpid(child.pid, &status, WNOHANG);
    if (r == 0) return false;
    if (r == child.pid && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
      Log::Error("[platform] xdg-open exited with status " + std::to_string(WEXITSTATUS(status)));
      failed.push_back(child.url);
    }
    return true;  // finished, or not our child any more (ECHILD)
  });
  return failed;
}

}  // namespace eng::sdl
