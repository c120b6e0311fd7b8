/*
 * Fills one tile from its entry and, on a tap, hands the stored link to Helper::OpenLink.
 */
#include "game/screens/UIApp.h"

#include "engine/World.h"
#include "game/screens/Helper.h"

void UIApp::Init(int32_t index, const std::string& image_path, const std::string& txt,
                 const std::string& url) {
  _Index = index;
  _ImageUrl = image_path;
  if (_TxtApp) _TxtApp->text = txt;
  _Url = url;
}

void UIApp::OnClickApp() { Helper::OpenLink(_Url); }
