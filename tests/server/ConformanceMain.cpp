// rtdb-conformance: runs the REST protocol's conformance table against a database address and
// prints one line per row; exit status 0 when every row passed, 1 otherwise, 2 on bad usage.
//
//   rtdb-conformance --database-url URL [--token-file FILE] [--prefix PATH] [--hosted]
//
// The token (if the database needs one) comes from --token-file or VT_DATABASE_TOKEN, never from
// the command line. Every row writes below PREFIX (default "conformance/<time>"), which is
// deleted before and after. --hosted leaves out the rows about this server's own limits.
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/server/Conformance.h"

namespace {

int Usage(const std::string& problem) {
  if (!problem.empty()) std::fprintf(stderr, "rtdb-conformance: %s\n", problem.c_str());
  std::fprintf(stderr,
               "usage: rtdb-conformance --database-url URL [--token-file FILE] [--prefix PATH] "
               "[--hosted]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string url, tokenFile, prefix;
  bool hosted = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--hosted") {
      hosted = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") return Usage(""), 0;
    if (i + 1 >= argc) return Usage("missing value after " + arg);
    std::string value = argv[++i];
    if (arg == "--database-url") {
      url = value;
    } else if (arg == "--token-file") {
      tokenFile = value;
    } else if (arg == "--prefix") {
      prefix = value;
    } else {
      return Usage("unknown option " + arg);
    }
  }
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
    return Usage("--database-url must be an http:// or https:// address");
  if (url.find('?') != std::string::npos)
    return Usage("--database-url takes no query; give the token through --token-file");
  std::string token;
  if (const char* env = std::getenv("VT_DATABASE_TOKEN")) token = env;
  if (!tokenFile.empty()) {
    std::ifstream in(tokenFile);
    if (!in) return Usage("cannot read the token file " + tokenFile);
    std::ostringstream text;
    text << in.rdbuf();
    token = text.str();
    while (!token.empty() && (token.back() == '\n' || token.back() == '\r' || token.back() == ' '))
      token.pop_back();
  }
  if (prefix.empty()) {
    prefix =
        "conformance/" + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count());
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  rtdb::conformance::Client client(url, token);
  rtdb::conformance::RunOptions options;
  options.prefix = prefix;
  options.ownLimits = !hosted;
  int failed = 0, total = 0;
  for (const auto& row : rtdb::conformance::Run(client, options)) {
    ++total;
    if (row.passed) {
      std::printf("ok    %s\n", row.name.c_str());
    } else {
      ++failed;
      std::printf("FAIL  %s: %s\n", row.name.c_str(), row.problem.c_str());
    }
  }
  std::printf("%d of %d rows passed against %s\n", total - failed, total, url.c_str());
  curl_global_cleanup();
  return failed == 0 ? 0 : 1;
}
