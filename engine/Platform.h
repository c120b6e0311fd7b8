#pragma once
// What the machine offers besides pixels and sound: opening links, quitting, reachability.
#include <string>

namespace eng {

enum class Reachability { NotReachable, ViaCarrier, ViaLocalNetwork };

class IPlatform {
 public:
  virtual ~IPlatform() = default;
  // Hands an http or https link to the system (the World has already checked the scheme).
  virtual void OpenURL(const std::string& url) = 0;
  virtual void Quit() = 0;
  virtual Reachability GetReachability() = 0;
};

// True for a well-formed http:// or https:// link without control characters or spaces.
bool IsOpenableUrl(const std::string& url);

}  // namespace eng
