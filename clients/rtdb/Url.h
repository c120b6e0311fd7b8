#pragma once
// Database addresses: parsing (https anywhere, http only for loopback hosts), percent-encoding of
// keys and query values, and redaction of access tokens before an address is logged.
#include <string>
#include <string_view>

#include "rtdb/Path.h"

namespace rtdb {

struct DatabaseAddress {
  std::string scheme;  // "https", or "http" for a loopback host
  std::string origin;  // "https://host:port" as given, without a trailing slash
  std::string prefix;  // a path below the host ("" or "/db"), without a trailing slash
  bool loopback = false;
};

// False, with `error` set, for anything but https://host[:port][/path] or an http:// address
// whose host is 127.x.x.x, localhost or [::1]; user names, queries and fragments are refused.
bool ParseDatabaseAddress(std::string_view url, DatabaseAddress& out, std::string* error);

bool IsLoopbackHost(std::string_view host);

// Percent-encodes everything but unreserved characters (RFC 3986).
std::string PercentEncode(std::string_view text);
// Decodes %XX; false on a malformed escape.
bool PercentDecode(std::string_view text, std::string& out);

// "origin/prefix/a/b.json" with each key encoded ("/.json" for the root).
std::string JsonUrl(const DatabaseAddress& address, const Path& path);

// The address with the values of auth= and access_token= replaced by "REDACTED".
std::string RedactUrl(std::string_view url);

}  // namespace rtdb
