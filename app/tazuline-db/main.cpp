// tazuline-db: serves the database tree of a data folder over the REST and event-stream protocol
// the game's REST client speaks, on 127.0.0.1 unless told otherwise, until SIGINT or SIGTERM;
// with --www, the web build's files too, on the same origin.
//
//   tazuline-db --port N --data-dir DIR [--bind ADDR] [--rules FILE] [--auth-token-file FILE]
//               [--www DIR] [--allow-origin ORIGIN]... [--allow-host NAME]... [--jsonp]
//               [--max-body BYTES] [--keepalive-ms MS] [--threads N] [--max-connections N]
//               [--settings FILE]
//   tazuline-db --version
//
// The settings file (JSON) may list the allowed origins too: {"allow_origins": ["https://..."]}.
// Port 0 picks a free port. The first line on stdout is "listening on http://ADDR:PORT".
// Exit status: 0 after SIGINT or SIGTERM, 1 when it cannot serve (a port in use, a broken rules
// file), 2 for bad options or a data folder inside the www folder.
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "Version.h"
#include "engine/Log.h"
#include "server/Server.h"

namespace {

int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "tazuline-db: %s\n", problem.c_str());
  std::fprintf(
      stderr,
      "usage: tazuline-db --port N --data-dir DIR [--bind ADDR] [--rules FILE]\n"
      "                   [--auth-token-file FILE] [--www DIR] [--allow-origin ORIGIN]...\n"
      "                   [--allow-host NAME]... [--jsonp] [--max-body BYTES]\n"
      "                   [--keepalive-ms MS] [--threads N] [--max-connections N]\n"
      "                   [--settings FILE]\n"
      "       tazuline-db --version\n");
  return 2;
}

bool IsLoopback(const std::string& host) {
  return host == "localhost" || host.rfind("127.", 0) == 0;
}

// An origin as browsers send it: scheme://host[:port], nothing after.
bool IsOrigin(const std::string& text) {
  if (text == "*") return true;
  size_t sep = text.find("://");
  if (sep == std::string::npos ||
      (text.compare(0, sep, "http") != 0 && text.compare(0, sep, "https") != 0))
    return false;
  std::string rest = text.substr(sep + 3);
  return !rest.empty() && rest.find_first_of("/?#@ ") == std::string::npos;
}

// A host name or address as a Host header carries it, without a port: "game.lan", "192.168.1.5",
// "[fe80::1]".
bool IsHostName(const std::string& text) {
  return !text.empty() && text.size() <= 253 &&
         text.find_first_not_of(
             "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]") ==
             std::string::npos;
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
    if (arg == "--version") {
      std::printf("tazuline-db %s\n", VT_VERSION);
      return 0;
    }
    if (arg == "--jsonp") {
      options.jsonp = true;
      continue;
    }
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
      options.rulesFile = value;
    } else if (arg == "--auth-token-file") {
      options.authTokenFile = value;
    } else if (arg == "--www") {
      options.wwwDir = value;
    } else if (arg == "--allow-origin") {
      if (!IsOrigin(value)) return Usage("--allow-origin takes scheme://host[:port] or *");
      options.allowedOrigins.push_back(value);
    } else if (arg == "--allow-host") {
      if (!IsHostName(value)) return Usage("--allow-host takes a host name or address, no port");
      options.allowedHosts.push_back(value);
    } else if (arg == "--settings") {
      std::ifstream in(value);
      if (!in) return Usage("cannot read the settings file " + value);
      nlohmann::json settings = nlohmann::json::parse(in, nullptr, false);
      if (!settings.is_object())
        return Usage("the settings file " + value + " is not a JSON object");
      if (settings.contains("allow_origins")) {
        const nlohmann::json& origins = settings["allow_origins"];
        if (!origins.is_array()) return Usage(value + ": allow_origins must be a list of origins");
        for (const nlohmann::json& origin : origins) {
          if (!origin.is_string() || !IsOrigin(origin.get<std::string>()))
            return Usage(value + ": allow_origins lists something not scheme://host[:port] or *");
          options.allowedOrigins.push_back(origin.get<std::string>());
        }
      }
    } else if (arg == "--threads") {
      if (!ParseNumber(value, 1, 64, n)) return Usage("--threads takes 1 to 64");
      options.threads = static_cast<unsigned>(n);
    } else if (arg == "--max-connections") {
      if (!ParseNumber(value, 1, 100000, n)) return Usage("--max-connections takes 1 to 100000");
      options.maxConnections = static_cast<unsigned>(n);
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
  std::string layout;
  if (!rtdb::server::Server::CheckLayout(options, &layout)) {
    std::fprintf(stderr, "tazuline-db: %s\n", layout.c_str());
    return 2;
  }

  // Signals are taken by sigwait below; every thread started from here on has them blocked.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // Every open event stream is a descriptor: allow as many as the system lets this process have.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  rtdb::server::Server server(options);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "tazuline-db: %s\n", error.c_str());
    return 1;
  }
  std::string host = options.bindAddress == "localhost" ? "127.0.0.1" : options.bindAddress;
  if (!IsLoopback(host) && options.authTokenFile.empty()) {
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
