// tazuline-db: serves the database tree of a data folder over the REST and event-stream protocol
// the game's REST client speaks, on 127.0.0.1 unless told otherwise, until SIGINT or SIGTERM.
//
//   tazuline-db --port N --data-dir DIR [--bind ADDR] [--rules FILE] [--auth-token-file FILE]
//               [--max-body BYTES] [--keepalive-ms MS]
//
// Port 0 picks a free port. The first line on stdout is "listening on http://ADDR:PORT".
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "clients/rtdb/Url.h"
#include "engine/Log.h"
#include "server/Server.h"

namespace {

int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "tazuline-db: %s\n", problem.c_str());
  std::fprintf(
      stderr,
      "usage: tazuline-db --port N --data-dir DIR [--bind ADDR] [--rules FILE]\n"
      "                   [--auth-token-file FILE] [--max-body BYTES] [--keepalive-ms MS]\n");
  return 2;
}

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

bool ParseNumber(const std::string& text, long long min, long long max, long long& out) {
  if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  out = std::stoll(text);
  return out >= min && out <= max;
}

}  // namespace

int main(int argc, char** argv) {
  rtdb::server::ServerOptions options;
  bool havePort = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return Usage(""), 0;
    if (i + 1 >= argc) return Usage("missing value after " + arg);
    std::string value = argv[++i];
    long long n = 0;
    if (arg == "--port") {
      if (!ParseNumber(value, 0, 65535, n)) return Usage("--port takes 0 to 65535");
      options.port = static_cast<int>(n);
      havePort = true;
    } else if (arg == "--data-dir") {
      options.dataDir = value;
    } else if (arg == "--bind") {
      options.bindAddress = value;
    } else if (arg == "--rules") {
      if (!ReadFile(value, options.rulesText)) return Usage("cannot read the rules file " + value);
    } else if (arg == "--auth-token-file") {
      std::string token;
      if (!ReadFile(value, token)) return Usage("cannot read the token file " + value);
      while (!token.empty() &&
             (token.back() == '\n' || token.back() == '\r' || token.back() == ' '))
        token.pop_back();
      if (token.empty()) return Usage("the token file " + value + " is empty");
      options.authToken = token;
    } else if (arg == "--max-body") {
      if (!ParseNumber(value, 1024, 1LL << 30, n)) return Usage("--max-body takes 1024 to 2^30");
      options.maxBodyBytes = static_cast<size_t>(n);
    } else if (arg == "--keepalive-ms") {
      if (!ParseNumber(value, 10, 3600000, n)) return Usage("--keepalive-ms takes 10 to 3600000");
      options.keepAliveMs = static_cast<int>(n);
    } else {
      return Usage("unknown option " + arg);
    }
  }
  if (!havePort || options.dataDir.empty()) return Usage("--port and --data-dir are required");

  // Signals are taken by sigwait below; every thread started from here on has them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  rtdb::server::Server server(options);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "tazuline-db: %s\n", error.c_str());
    return 1;
  }
  std::string host = options.bindAddress == "localhost" ? "127.0.0.1" : options.bindAddress;
  if (!rtdb::IsLoopbackHost(host) && options.authToken.empty()) {
    eng::Log::Error("tazuline-db: serving " + host +
                    " beyond this machine without an access token: anyone who reaches it can "
                    "read and write; give --auth-token-file to require one");
  }
  std::printf("listening on %s\n", server.Address().c_str());
  std::fflush(stdout);
  int signalNumber = 0;
  sigwait(&stopSignals, &signalNumber);
  server.Stop();
  eng::Log::Info("tazuline-db: stopped");
  return 0;
}
