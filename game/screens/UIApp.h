#pragma once
// One tile of the more-apps panel: another game's name; a tap opens its store link (no click).
#include <cstdint>
#include <string>

#include "engine/Object.h"
#include "engine/Ui.h"

class UIApp : public eng::Component {
 public:
  void Init(int32_t index, const std::string& image_path, const std::string& txt,
            const std::string& url);
  // Opens the link through the platform; only http and https links are opened.
  void OnClickApp();

  int32_t Index() const { return _Index; }
  const std::string& Url() const { return _Url; }
  const std::string& ImageUrl() const { return _ImageUrl; }

  eng::Handle<eng::Image> _ImgApp;
  eng::Handle<eng::Label> _TxtApp;

 private:
  int32_t _Index = 0;
  std::string _Url;
  std::string _ImageUrl;
};
