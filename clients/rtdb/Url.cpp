#include "clients/rtdb/Url.h"

#include <arpa/inet.h>

#include <cctype>

namespace rtdb {

bool IsLoopbackHost(std::string_view host) {
  if (host == "localhost" || host == "[::1]") return true;
  in_addr addr{};
  std::string text(host);
  if (inet_pton(AF_INET, text.c_str(), &addr) != 1) return false;
  return (ntohl(addr.s_addr) >> 24) == 127;
}

bool ParseDatabaseAddress(std::string_view url, DatabaseAddress& out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = "rtdb: the database address is not usable: " + why;
    return false;
  };
  out = DatabaseAddress();
  size_t sep = url.find("://");
  if (sep == std::string_view::npos) return fail("it has no scheme");
  std::string scheme(url.substr(0, sep));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string_view rest = url.substr(sep + 3);
  if (rest.find_first_of("?#") != std::string_view::npos) return fail("it has a query");
  size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  std::string_view path = slash == std::string_view::npos ? "" : rest.substr(slash);
  if (authority.empty()) return fail("it has no host");
  if (authority.find('@') != std::string_view::npos) return fail("it carries a user name");
  for (char c : authority) {
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
      return fail("its host has unexpected characters");
    }
  }
  std::string_view host = authority;
  if (host.front() == '[') {
    size_t close = host.find(']');
    if (close == std::string_view::npos) return fail("its IPv6 host is not closed");
    std::string_view after = host.substr(close + 1);
    if (!after.empty() && after.front() != ':') return fail("its port is malformed");
    host = host.substr(0, close + 1);
  } else if (size_t colon = host.find(':'); colon != std::string_view::npos) {
    std::string_view port = host.substr(colon + 1);
    if (port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string_view::npos) {
      return fail("its port is malformed");
    }
    host = host.substr(0, colon);
  }
  if (host.empty()) return fail("it has no host");
  out.loopback = IsLoopbackHost(host);
  if (scheme == "http") {
    if (!out.loopback) return fail("plain http is allowed only for a loopback address");
  } else if (scheme != "https") {
    return fail("its scheme is not https");
  }
  out.scheme = scheme;
  out.origin = scheme + "://" + std::string(authority);
  std::string prefix(path);
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  out.prefix = prefix;
  return true;
}

std::string PercentEncode(std::string_view text) {
  static const char* HEX = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 15];
    }
  }
  return out;
}

bool PercentDecode(std::string_view text, std::string& out) {
  out.clear();
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

std::string JsonUrl(const DatabaseAddress& address, const Path& path) {
  std::string url = address.origin + address.prefix;
  if (path.IsRoot()) return url + "/.json";
  for (const std::string& key : path.keys) url += "/" + PercentEncode(key);
  return url + ".json";
}

std::string RedactUrl(std::string_view url) {
  std::string out(url);
  for (const char* name : {"auth=", "access_token="}) {
    size_t pos = 0;
    while ((pos = out.find(name, pos)) != std::string::npos) {
      bool atParam = pos > 0 && (out[pos - 1] == '?' || out[pos - 1] == '&');
      size_t start = pos + std::string_view(name).size();
      if (!atParam) {
        pos = start;
        continue;
      }
      size_t end = out.find_first_of("&#", start);
      if (end == std::string::npos) end = out.size();
      out.replace(start, end - start, "REDACTED");
      pos = start + 8;
    }
  }
  return out;
}

}  // namespace rtdb
