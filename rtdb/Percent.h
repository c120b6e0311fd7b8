#pragma once
// Percent-encoding of keys and query values: the client encodes what it sends, the server decodes
// what it is sent.
#include <string>
#include <string_view>

namespace rtdb {

// Percent-encodes everything but unreserved characters (RFC 3986).
std::string PercentEncode(std::string_view text);
// Decodes %XX; false on a malformed escape.
bool PercentDecode(std::string_view text, std::string& out);

}  // namespace rtdb
