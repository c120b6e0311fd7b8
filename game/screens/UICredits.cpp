#include "game/screens/UICredits.h"

#include <algorithm>
#include <cmath>

#include "engine/Text.h"
#include "engine/World.h"
#include "game/localisation/GameText.h"
#include "game/localisation/KeyLanguage.h"
#include "game/localisation/KeyText.h"
#include "game/screens/AnimEvent.h"
#include "game/state/Game.h"

namespace {
std::string& Credits() {
  static std::string text;
  return text;
}
}  // namespace

void UICredits::SetCreditsText(std::string text) { Credits() = std::move(text); }
const std::string& UICredits::CreditsText() { return Credits(); }

std::string UICredits::PlainText(const std::string& markup) {
  std::string out;
  size_t start = 0;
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

float UICredits::EstimateHeight(const std::string& text, float width, float fontSize,
                                float lineSpacing) {
  // Latin glyphs of the label font average a little over half the font size; 0.55 errs wide.
  const float perLine = std::max(1.0f, std::floor(width / (fontSize * 0.55f)));
  float lines = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const float chars = static_cast<float>(eng::ToUtf16(text.substr(start, end - start)).size());
    lines += std::max(1.0f, std::ceil(chars / perLine));
    start = end + 1;
  }
  return lines * fontSize * 1.25f * lineSpacing;
}

void UICredits::Start() {
  SetLanguage();
  if (eng::Label* label = _TxtCredits.Get()) {
    const std::string& credits = CreditsText();
    label->text = credits.empty() ? GameText::Get(KeyText::CREDITS_MISSING) : PlainText(credits);
    eng::Object& o = label->GetObject();
    const float viewH = o.Parent() ? o.Parent()->Size().y : 0;
    o.rect.size.y = std::max(
        viewH, EstimateHeight(label->text, o.rect.size.x, label->fontSize, label->lineSpacing));
  }
  _Offset = 0;
  ApplyScroll();
}

void UICredits::Update() {
  if (GetWorld().GetKeyDown(eng::Key::Escape)) OnClickCloseMenu();
}

void UICredits::SetLanguage() {
  Game::instance()->_DBLanguage.SetLanguage(KeyLanguage::CREDITS, _TxtTitle.Get());
}

float UICredits::ScrollRange() const {
  eng::Label* label = _TxtCredits.Get();
  if (!label || !label->GetObject().Parent()) return 0;
  eng::Object& o = label->GetObject();
  return std::max(0.0f, o.rect.size.y - o.Parent()->Size().y);
}

void UICredits::ApplyScroll() {
  eng::Label* label = _TxtCredits.Get();
  if (!label) return;
  _Offset = std::clamp(_Offset, 0.0f, ScrollRange());
  // The label hangs from the viewport's top edge (anchor and pivot at the top).
  label->GetObject().localPosition.y = -_Offset;
}

void UICredits::OnClickScrollUp() {
  Game::instance()->GetSoundManager()->PlayAudioClip(SoundType::CLICK);
  eng::Label* label = _TxtCredits.Get();
  if (label && label->GetObject().Parent()) _Offset -= label->GetObject().Parent()->Size().y * 0.8f;
  ApplyScroll();
}

void UICredits::OnClickScrollDown() {
  Game::instance()->GetSoundManager()->PlayAudioClip(SoundType::CLICK);
  eng::Label* label = _TxtCredits.Get();
  if (label && label->GetObject().Parent()) _Offset += label->GetObject().Parent()->Size().y * 0.8f;
  ApplyScroll();
}

void UICredits::OnClickCloseMenu() { AnimEvent::ClosePanel(_Anim.Get()); }
