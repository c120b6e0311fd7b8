#pragma once
// The credits panel's controller: a localised title over the credits of the game's assets, which
// the app hands over at start-up (SetCreditsText), laid out as a page (an introduction, then each
// "## " section as a heading over its lines) that scrolls with the up and down buttons, the wheel
// and dragging.
#include <string>
#include <vector>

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
  // The page of the generated file: the text before the first "## " heading (the "# " title
  // dropped), then each section's heading and its lines, all as plain text.
  struct Section {
    std::string heading;
    std::string body;
  };
  struct Page {
    std::string intro;
    std::vector<Section> sections;
  };
  static Page ParsePage(const std::string& markup);
  // A conservative estimate of the height the label needs for `text` at `width` and `fontSize`.
  static float EstimateHeight(const std::string& text, float width, float fontSize,
                              float lineSpacing);

  eng::Handle<eng::Label> _TxtTitle;
  eng::Handle<eng::Animator> _Anim;
  // The page's first label (its introduction, or the note when there are no credits) inside the
  // scroll view's content; the sections' labels follow it there.
  eng::Handle<eng::Label> _TxtCredits;
  eng::Handle<eng::ScrollView> _ScrollView;

  // How far the page is scrolled down, in canvas units (0: its top at the view's top).
  float ScrollOffset() const;
  float ScrollRange() const;

 private:
  void SetLanguage();
  void BuildPage();
  void ScrollBy(float delta);
};
