#pragma once
// The local server's HTTP/1.1 request reader: incremental, with limits on the header and body
// sizes; a malformed request gives a status and a reason instead of a request.
#include <cstddef>
#include <map>
#include <string>

namespace rtdb::server {

struct HttpRequest {
  std::string method;
  std::string target;                          // "/a/b.json?orderBy=..."
  std::string version;                         // "HTTP/1.1"
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  // The header's value, or "" when absent.
  std::string Header(const std::string& lowerName) const;
  bool WantsClose() const;
};

class RequestParser {
 public:
  enum class State { NeedMore, Done, Error };

  RequestParser(size_t maxHeaderBytes, size_t maxBodyBytes);
  // Takes one request from the front of `buffer` (removing its bytes) when it is complete.
  State Parse(std::string& buffer, HttpRequest& out);
  int ErrorStatus() const { return _Status; }
  const std::string& ErrorText() const { return _Error; }

 private:
  State Fail(int status, std::string text);

  size_t _MaxHeaderBytes;
  size_t _MaxBodyBytes;
  int _Status = 0;
  std::string _Error;
};

}  // namespace rtdb::server
