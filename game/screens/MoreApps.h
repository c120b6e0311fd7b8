#pragma once
// One entry of the more-apps panel: another game's picture reference, name and store links.
#include <string>

class MoreApps {
 public:
  MoreApps(std::string image, std::string name, std::string url_aos, std::string url_ios)
      : _Image(std::move(image)), _Name(std::move(name)), _URL_AOS(std::move(url_aos)), _URL_iOS(std::move(url_ios)) {}
  std::string _Image;
  std::string _Name;
  std::string _URL_AOS;
  std::string _URL_iOS;
};
