#include "game/state/Const.h"

namespace {

Const::StoreSettings& Settings() {
  static Const::StoreSettings settings;
  return settings;
}

// Percent-encodes a query value so a setting cannot add parameters or change the path. Unreserved
// characters and "+" (the store's spelling of a space) pass unchanged; a space becomes "+".
std::string EncodeQueryValue(const std::string& value) {
  static const char* const HEX = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (unsigned char c : value) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~' || c == '+';
    if (unreserved) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 0x0F];
    }
  }
  return out;
}

std::string HostWithoutTrailingSlash() {
  std::string host = Settings().host;
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host;
}

}  // namespace

void Const::SetStoreSettings(const StoreSettings& settings) { Settings() = settings; }

const Const::StoreSettings& Const::GetStoreSettings() { return Settings(); }

std::string Const::URL_RATE_US_AOS() {
  return HostWithoutTrailingSlash() +
         "/store/apps/details?id=" + EncodeQueryValue(Settings().packageName);
}

std::string Const::URL_MORE_GAMES_AOS() {
  return HostWithoutTrailingSlash() +
         "/store/apps/dev?id=" + EncodeQueryValue(Settings().developerId);
}
