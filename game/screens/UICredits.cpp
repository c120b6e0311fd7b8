/*
 * Turns the credits markup into a column of labels inside a scroll view. The text lives in one
 * process-wide string, which has to be set before a panel starts, because Start builds the page
 * once and does not watch for changes. BuildPage has ParsePage split the text and PlainText strip
 * its marks, then stacks the labels by heights guessed with EstimateHeight. The scroll methods act
 * on the same view and do nothing, or return 0, when it is gone.
 */
#include "game/screens/UICredits.h"

#include <algorithm>
#include <cmath>

#include "Version.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "game/localisation/GameText.h"
#include "game/localisation/KeyLanguage.h"
#include "game/localisation/KeyText.h"
#include "game/screens/AnimEvent.h"
#include "game/state/Game.h"
#include "game/templates/Style.h"

namespace {
// A function-local static is built on first use, so the text can be set at start-up whatever the
// order of static initialisation.
std::string& Credits() {
  static std::string text;
  return text;
}
}  // namespace

void UICredits::SetCreditsText(std::string text) { Credits() = std::move(text); }
const std::string& UICredits::CreditsText() { return Credits(); }

// Works line by line: "## Fonts" becomes "Fonts", while "#tag" keeps its hash because no space
// follows. Every "**" pair is removed, a trailing '\r' is dropped, and line breaks at the very end
// are cut.
std::string UICredits::PlainText(const std::string& markup) {
  std::string out;
  size_t start = 0;
  // The test is <= so that an empty last line is still visited; the last pass sets start to size +
  // 1, which ends the loop.
  while (start <= markup.size()) {
    size_t end = markup.find('\n', start);
    if (end == std::string::npos) end = markup.size();
    std::string line = markup.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t hashes = 0;
    while (hashes < line.size() && line[hashes] == '#') ++hashes;
    if (hashes > 0 && hashes < line.size() && line[hashes] == ' ') line = line.substr(hashes + 1);
    for (size_t p; (p = line.find("**")) != std::string::npos;) line.erase(p, 2);
    out += line;
    if (end < markup.size()) out += '\n';
    start = end + 1;
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// Counts wrapped lines and multiplies by the line height. At width 600 and font size 30 a glyph
// counts as 16.8 wide, so 35 fit on a line. Empty text still counts as one line.
float UICredits::EstimateHeight(const std::string& text, float width, float fontSize,
                                float lineSpacing) {
  // Latin glyphs of the label font average a little over half the font size; 0.56 errs wide.
  // Lines wrap after spaces as the renderer's do, so a long word (a link) starts a new line.
  const size_t perLine =
      static_cast<size_t>(std::max(1.0f, std::floor(width / (fontSize * 0.56f))));
  float lines = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // UTF-16 units are counted instead of UTF-8 bytes, or accented letters would count twice.
    const std::u16string line = eng::ToUtf16(text.substr(start, end - start));
    start = end + 1;
    size_t used = 0, count = 1;
    size_t i = 0;
    while (i < line.size()) {
      size_t j = line.find(u' ', i);
      if (j == std::u16string::npos) j = line.size();
      size_t word = j - i;
      // With 10 to a line, "hello world foo" takes 2 lines: "hello " uses 6, "world" would reach
      // 11 and wraps, and "foo" then ends at 9.
      if (used > 0 && used + word > perLine) {
        ++count;
        used = 0;
      }
      // With 10 to a line, a 25-letter word adds two lines and leaves 5 letters on the third.
      while (word > perLine) {  // a word wider than the line is cut
        ++count;
        word -= perLine;
      }
      used += word + 1;
      i = j + 1;
    }
    lines += static_cast<float>(count);
  }
  return lines * fontSize * 1.3f * lineSpacing;
}

// Gathers raw lines into the intro or the latest section, then cleans each block at the end. "Hi",
// a blank line, "## Fonts" and "A **b**" give the intro "Hi" and a section "Fonts" with the body
// "A b".
UICredits::Page UICredits::ParsePage(const std::string& markup) {
  Page page;
  std::string* into = &page.intro;
  size_t start = 0;
  while (start <= markup.size()) {
    size_t end = markup.find('\n', start);
    if (end == std::string::npos) end = markup.size();
    std::string line = markup.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("## ", 0) == 0) {
      page.sections.push_back({PlainText(line.substr(3)), ""});
      // Taken anew after every push_back, since a growing vector moves its sections and would
      // leave the old pointer dangling.
      into = &page.sections.back().body;
      continue;
    }
    if (line.rfind("# ", 0) == 0) continue;  // the file's title: the panel has its own
    // Blank lines before a block's first text are dropped; later ones stay as paragraph breaks.
    if (line.empty() && into->empty()) continue;
    *into += line + "\n";
  }
  auto trim = [](std::string& s) {
    while (!s.empty() && s.back() == '\n') s.pop_back();
    s = PlainText(s);
  };
  trim(page.intro);
  for (Section& s : page.sections) trim(s.body);
  return page;
}

void UICredits::Start() {
  SetLanguage();
  BuildPage();
}

// Needs the first label to sit directly in the scroll content, because its parent receives all the
// other labels. It only adds children, so a second call would stack a second set over the first.
void UICredits::BuildPage() {
  eng::Label* first = _TxtCredits.Get();
  eng::ScrollView* view = _ScrollView.Get();
  if (!first || !view) return;
  eng::Object* content = first->GetObject().Parent();
  const std::string& credits = CreditsText();
  const Page page =
      credits.empty() ? Page{GameText::Get(KeyText::CREDITS_MISSING), {}} : ParsePage(credits);
  const float width = first->GetObject().rect.size.x;
  float y = 0;
  // Stacks one label under the last; its height is a conservative estimate for its text.
  auto place = [&](eng::Label* label, const std::string& text, float gapAfter) {
    label->text = text;
    eng::Object& o = label->GetObject();
    // Anchor and pivot at the top centre make y the distance from the content's top to the label's
    // top.
    o.rect.anchorMin = o.rect.anchorMax = {0.5f, 0};
    o.rect.pivot = {0.5f, 0};
    o.rect.size = {width, EstimateHeight(text, width, label->fontSize, label->lineSpacing)};
    o.localPosition = {0, y, 0};
    y += o.rect.size.y + gapAfter;
  };
  place(first, page.intro, 28);
  for (size_t i = 0; i < page.sections.size(); ++i) {
    const Section& s = page.sections[i];
    eng::Object* head = content->AddChild("Heading" + std::to_string(i));
    auto* h = head->AddComponent<eng::Label>();
    h->font = first->font;
    h->fontSize = 30;
    h->bold = true;
    h->color = style::PRIMARY;
    h->hAlign = eng::HAlign::Left;
    h->vAlign = eng::VAlign::Top;
    // Placed only after the font size is set, because the height estimate reads it.
    place(h, s.heading, 6);
    eng::Object* body = content->AddChild("Section" + std::to_string(i));
    auto* b = body->AddComponent<eng::Label>();
    b->font = first->font;
    b->fontSize = style::MIN_TEXT_SIZE;
    b->color = first->color;
    b->hAlign = eng::HAlign::Left;
    b->vAlign = eng::VAlign::Top;
    place(b, s.body, 30);
  }
  // The last line of the page: the game's version, in the interface language.
  eng::Object* version = content->AddChild("TxtVersion");
  auto* v = version->AddComponent<eng::Label>();
  v->font = first->font;
  v->fontSize = style::MIN_TEXT_SIZE;
  v->color = first->color;
  v->hAlign = eng::HAlign::Center;
  v->vAlign = eng::VAlign::Top;
  place(v, GameText::Format(KeyText::CREDITS_VERSION, {VT_VERSION}), 0);
  // The content is at least as high as the view: a page of 300 in a view of 500 gets 500.
  content->rect.size.y = std::max(view->GetObject().Size().y, y);
  view->verticalNormalizedPosition = 0;
  view->Apply();
}

void UICredits::Update() {
  if (GetWorld().GetKeyDown(eng::Key::Escape)) OnClickCloseMenu();
}

void UICredits::SetLanguage() {
  Game::instance()->_DBLanguage.SetLanguage(KeyLanguage::CREDITS, _TxtTitle.Get());
}

float UICredits::ScrollOffset() const {
  eng::ScrollView* view = _ScrollView.Get();
  return view ? view->Offset().y : 0;
}

float UICredits::ScrollRange() const {
  eng::ScrollView* view = _ScrollView.Get();
  return view ? view->Range().y : 0;
}

void UICredits::ScrollBy(float delta) {
  if (eng::ScrollView* view = _ScrollView.Get()) view->ScrollBy({0, delta});
}

void UICredits::OnClickScrollUp() {
  Game::instance()->GetSoundManager()->PlayAudioClip(SoundType::CLICK);
  // A step of 0.8 of the view keeps some lines in sight: a view 500 high moves by 400.
  if (eng::ScrollView* view = _ScrollView.Get()) ScrollBy(-view->GetObject().Size().y * 0.8f);
}

void UICredits::OnClickScrollDown() {
  Game::instance()->GetSoundManager()->PlayAudioClip(SoundType::CLICK);
  if (eng::ScrollView* view = _ScrollView.Get()) ScrollBy(view->GetObject().Size().y * 0.8f);
}

void UICredits::OnClickCloseMenu() { AnimEvent::ClosePanel(_Anim.Get()); }
