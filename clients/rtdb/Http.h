#pragma once
// One HTTP connection's worth of libcurl: blocking requests and event streams with timeouts, a
// body size limit and certificate checks on, which another thread can cancel at once.
#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rtdb {

struct HttpLimits {
  int connectTimeoutMs = 10000;
  int requestTimeoutMs = 30000;  // a whole request, answer included
  int streamStallMs = 90000;     // an event stream with no bytes for this long has dropped
  size_t maxBodyBytes = 16u << 20;
  bool allowHttp = false;  // plain http (loopback addresses only; the caller checks)
};

struct HttpResponse {
  // Empty when an answer was read; otherwise why not (timeout, refused, too large, cancelled).
  std::string transportError;
  bool cancelled = false;
  long status = 0;
  std::string contentType;
  std::string etag;
  std::string body;
};

class HttpSession {
 public:
  explicit HttpSession(HttpLimits limits);
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  // Blocking. `url` may carry a token: it is never logged here.
  HttpResponse Request(const std::string& method, const std::string& url, const std::string& body,
                       const std::vector<std::string>& headers);
  // A streaming GET that follows redirects. `onData` gets the body bytes of a 200 answer as they
  // come; returning false ends the stream. Other answers are collected into `body` (bounded).
  HttpResponse Stream(const std::string& url, const std::vector<std::string>& headers,
                      const std::function<bool(std::string_view)>& onData);

  // Thread-safe: the transfer under way, and every later one, ends at once as cancelled.
  void Cancel();
  bool IsCancelled() const { return _Cancelled.load(); }

  const HttpLimits& Limits() const { return _Limits; }

  struct Transfer;  // one transfer's state, shared with libcurl's callbacks

 private:
  // The session's handle reset for a new transfer, or nullptr (the reason in the transfer's
  // response) when the HTTP client could not be set up.
  void* Begin(Transfer& transfer);
  HttpResponse Run(Transfer& transfer);

  HttpLimits _Limits;
  void* _Easy = nullptr;   // CURL*
  void* _Multi = nullptr;  // CURLM*
  std::atomic<bool> _Cancelled{false};
};

}  // namespace rtdb
