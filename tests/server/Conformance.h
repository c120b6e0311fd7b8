#pragma once
// The REST protocol's conformance table: one row per documented behaviour (a request and the
// status and body it must get), run in order against a database address, each row below its own
// scratch path. The test suite runs it against a tazuline-db it starts; rtdb-conformance runs it
// against any address, so a deployment can be checked.
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace rtdb::conformance {

struct Reply {
  int status = 0;                              // 0: no answer (then `error` says why)
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string error;
};

struct Event {
  std::string name;
  std::string data;
};

// A small libcurl client for the table: plain requests and event streams.
class Client {
 public:
  // `base`: "http://127.0.0.1:PORT" or "https://NAME.example.com"; `token` is sent as auth=.
  Client(std::string base, std::string token);
  Reply Send(const std::string& method, const std::string& target,
             const std::vector<std::string>& headers = {}, const std::string& body = "",
             bool chunked = false) const;
  // Opens an event stream at `target`, calls `afterFirst` once the first event came, and returns
  // the events seen when `want` of them came or `timeoutMs` passed; `reply` gets the status.
  std::vector<Event> Stream(const std::string& target, const std::function<void()>& afterFirst,
                            size_t want, int timeoutMs, Reply* reply = nullptr) const;
  const std::string& Base() const { return _Base; }

 private:
  std::string Url(const std::string& target) const;
  std::string _Base;
  std::string _Token;
};

struct RowResult {
  std::string name;
  bool passed = false;
  std::string problem;  // why it failed
};

struct RunOptions {
  std::string prefix;     // the scratch path every row writes below ("conformance/RUN")
  bool ownLimits = true;  // also rows for this server's own limits (writeSizeLimit sizes)
  int streamTimeoutMs = 5000;
};

// Runs every row in order; each result says what was expected and what came.
std::vector<RowResult> Run(const Client& client, const RunOptions& options);

}  // namespace rtdb::conformance
