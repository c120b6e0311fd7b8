#pragma once
// The credits panel's controller: a localised title over the credits of the game's assets, which
// the app hands over at start-up (SetCreditsText) and which scroll with the up and down buttons.
#include <string>

#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Ui.h"

class UICredits : public eng::Component {
 public:
  void Start() override;
  void Update() override;

  void OnClickCloseMenu();
  void OnClickScrollUp();
  void OnClickScrollDown();

  // The credits text (UTF-8; the generated CREDITS.txt); empty shows a short fallback line.
  static void SetCreditsText(std::string text);
  static const std::string& CreditsText();
  // Turns the generated file's light markup ("# ", "## ", "**") into plain lines for a label.
  static std::string PlainText(const std::string& markup);
  // A conservative estimate of the height the label needs for `text` at `width` and `fontSize`.
  static float EstimateHeight(const std::string& text, float width, float fontSize,
                              float lineSpacing);

  eng::Handle<eng::Label> _TxtTitle;
  eng::Handle<eng::Animator> _Anim;
  // The credits label inside the scroll view's viewport.
  eng::Handle<eng::Label> _TxtCredits;

  // How far the content is scrolled down, in canvas units (0: its top at the viewport's top).
  float ScrollOffset() const { return _Offset; }
  float ScrollRange() const;

 private:
  void SetLanguage();
  void ApplyScroll();
  float _Offset = 0;
};
