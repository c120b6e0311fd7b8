#include "server/HttpRequest.h"

#include <cctype>

namespace rtdb::server {
namespace {

bool IsToken(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (!std::isalnum(c) &&
        std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) == std::string_view::npos)
      return false;
  }
  return true;
}

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

std::string HttpRequest::Header(const std::string& lowerName) const {
  auto it = headers.find(lowerName);
  return it == headers.end() ? "" : it->second;
}

bool HttpRequest::WantsClose() const {
  std::string connection = Header("connection");
  for (char& c : connection) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (version == "HTTP/1.0") return connection.find("keep-alive") == std::string::npos;
  return connection.find("close") != std::string::npos;
}

RequestParser::RequestParser(size_t maxHeaderBytes, size_t maxBodyBytes)
    : _MaxHeaderBytes(maxHeaderBytes), _MaxBodyBytes(maxBodyBytes) {}

RequestParser::State RequestParser::Fail(int status, std::string text) {
  _Status = status;
  _Error = std::move(text);
  return State::Error;
}

RequestParser::State RequestParser::Parse(std::string& buffer, HttpRequest& out) {
  // Blank lines before a request are allowed.
  size_t start = 0;
  while (start < buffer.size() && (buffer[start] == '\r' || buffer[start] == '\n')) ++start;
  if (start > 0) buffer.erase(0, start);
  size_t end = buffer.find("\r\n\r\n");
  size_t sepLen = 4;
  if (end == std::string::npos) {
    end = buffer.find("\n\n");
    sepLen = 2;
  }
  if (end == std::string::npos) {
    if (buffer.size() > _MaxHeaderBytes) return Fail(431, "the request's header is too large");
    return State::NeedMore;
  }
  if (end > _MaxHeaderBytes) return Fail(431, "the request's header is too large");

  HttpRequest req;
  std::string_view head(buffer.data(), end);
  size_t lineEnd = head.find('\n');
  std::string requestLine = Trim(head.substr(0, lineEnd));
  size_t sp1 = requestLine.find(' ');
  size_t sp2 = sp1 == std::string::npos ? std::string::npos : requestLine.find(' ', sp1 + 1);
  if (sp1 == std::string::npos || sp2 == std::string::npos ||
      requestLine.find(' ', sp2 + 1) != std::string::npos) {
    return Fail(400, "the request line is malformed");
  }
  req.method = requestLine.substr(0, sp1);
  req.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
  req.version = requestLine.substr(sp2 + 1);
  if (!IsToken(req.method) || req.target.empty() || req.target[0] != '/') {
    return Fail(400, "the request line is malformed");
  }
  if (req.version != "HTTP/1.1" && req.version != "HTTP/1.0") {
    return Fail(400, "only HTTP/1.0 and HTTP/1.1 are served");
  }
  for (unsigned char c : req.target) {
    if (c <= 0x20 || c >= 0x7F) return Fail(400, "the request target has unexpected characters");
  }
  size_t pos = lineEnd == std::string_view::npos ? head.size() : lineEnd + 1;
  while (pos < head.size()) {
    size_t next = head.find('\n', pos);
    if (next == std::string_view::npos) next = head.size();
    std::string_view line = head.substr(pos, next - pos);
    pos = next + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return Fail(400, "a header line has no colon");
    std::string name(line.substr(0, colon));
    if (!IsToken(name)) return Fail(400, "a header name is malformed");
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = Trim(line.substr(colon + 1));
    auto [it, inserted] = req.headers.emplace(name, value);
    if (!inserted) {
      if (name == "content-length" && it->second != value) {
        return Fail(400, "the request has conflicting lengths");
      }
      it->second += ", " + value;
    }
  }
  if (!req.Header("transfer-encoding").empty()) {
    return Fail(501, "chunked request bodies are not supported; send a Content-Length");
  }
  size_t length = 0;
  std::string lengthText = req.Header("content-length");
  if (!lengthText.empty()) {
    if (lengthText.size() > 12 || lengthText.find_first_not_of("0123456789") != std::string::npos) {
      return Fail(400, "the Content-Length is malformed");
    }
    length = std::stoull(lengthText);
    if (length > _MaxBodyBytes) {
      return Fail(413,
                  "the request body is larger than " + std::to_string(_MaxBodyBytes) + " bytes");
    }
  }
  size_t bodyStart = end + sepLen;
  if (buffer.size() < bodyStart + length) return State::NeedMore;
  req.body = buffer.substr(bodyStart, length);
  buffer.erase(0, bodyStart + length);
  out = std::move(req);
  return State::Done;
}

}  // namespace rtdb::server
