#include "tests/rtdb/TestUtil.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char** environ;

#ifndef TAZULINE_DB_PATH
#define TAZULINE_DB_PATH ""
#endif

namespace rtdb::test {

TempDir::TempDir() {
  char pattern[] = "/tmp/rtdb-test-XXXXXX";
  char* made = mkdtemp(pattern);
  if (!made) throw std::runtime_error("mkdtemp failed");
  _Path = made;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(_Path, ec);
}

ValueListener Recorder::Listener() {
  return [this](const Query&, const ValueChangedEventArgs& event) {
    std::lock_guard lock(_Mutex);
    _Events.push_back(event);
    _Changed.notify_all();
  };
}

bool Recorder::WaitUntil(const std::function<bool(const std::vector<ValueChangedEventArgs>&)>& pred,
                         std::chrono::milliseconds timeout) {
  std::unique_lock lock(_Mutex);
  return _Changed.wait_for(lock, timeout, [&] { return pred(_Events); });
}

bool Recorder::WaitForValue(const Value& value, std::chrono::milliseconds timeout) {
  return WaitUntil(
      [&](const std::vector<ValueChangedEventArgs>& events) {
        return !events.empty() && events.back().Snapshot() &&
               events.back().Snapshot()->GetValue() == value;
      },
      timeout);
}

bool Recorder::WaitForError(std::chrono::milliseconds timeout) {
  return WaitUntil(
      [](const std::vector<ValueChangedEventArgs>& events) {
        return !events.empty() && events.back().Error();
      },
      timeout);
}

std::vector<ValueChangedEventArgs> Recorder::Events() {
  std::lock_guard lock(_Mutex);
  return _Events;
}

size_t Recorder::Count() {
  std::lock_guard lock(_Mutex);
  return _Events.size();
}

int ConnectLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int ListenLoopback(int& port) {
  port = 0;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(addr.sin_port);
  return fd;
}

std::string RawHttp(int port, const std::string& request, std::chrono::milliseconds timeout) {
  int fd = ConnectLoopback(port);
  if (fd < 0) return "";
  size_t sent = 0;
  while (sent < request.size()) {
    ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may answer and close before reading it all
    sent += static_cast<size_t>(n);
  }
  std::string answer;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  char buf[8192];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    answer.append(buf, static_cast<size_t>(n));
    // Done once a whole answer with a length is in (the connection may stay open).
    size_t head = answer.find("\r\n\r\n");
    size_t length = answer.find("Content-Length: ");
    if (head != std::string::npos && length != std::string::npos && length < head &&
        answer.size() >= head + 4 + std::stoul(answer.substr(length + 16))) {
      break;
    }
  }
  ::close(fd);
  return answer;
}

int StatusOf(const std::string& raw) {
  if (raw.size() < 12 || raw.compare(0, 5, "HTTP/") != 0) return 0;
  return std::atoi(raw.c_str() + 9);
}

std::string BodyOf(const std::string& raw) {
  size_t at = raw.find("\r\n\r\n");
  return at == std::string::npos ? "" : raw.substr(at + 4);
}

int ThreadsOf(pid_t pid) {
  int n = 0;
  DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
  if (!dir) return -1;
  while (dirent* e = readdir(dir)) n += e->d_name[0] != '.';
  closedir(dir);
  return n;
}

ServerProcess::~ServerProcess() { Terminate(); }

bool ServerProcess::Start(const std::vector<std::string>& args) {
  int out[2];
  if (::pipe(out) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> all{TAZULINE_DB_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  int rc = posix_spawn(&_Pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    _Pid = -1;
    return false;
  }
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (line.find('\n') == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{out[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char c[256];
    ssize_t n = ::read(out[0], c, sizeof c);
    if (n <= 0) break;
    line.append(c, static_cast<size_t>(n));
  }
  ::close(out[0]);
  const std::string prefix = "listening on ";
  if (line.rfind(prefix, 0) != 0) {
    Kill();
    return false;
  }
  _Url = line.substr(prefix.size(), line.find('\n') - prefix.size());
  _Port = std::atoi(_Url.substr(_Url.rfind(':') + 1).c_str());
  return true;
}

bool ServerProcess::Wait(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    pid_t r = ::waitpid(_Pid, &status, WNOHANG);
    if (r == _Pid) {
      _ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      _Pid = -1;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

void ServerProcess::Terminate() {
  if (_Pid <= 0) return;
  ::kill(_Pid, SIGTERM);
  if (!Wait(std::chrono::seconds(10))) Kill();
}

void ServerProcess::Kill() {
  if (_Pid <= 0) return;
  ::kill(_Pid, SIGKILL);
  Wait(std::chrono::seconds(10));
}

}  // namespace rtdb::test
