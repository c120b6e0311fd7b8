// What the quiz screen shows beside its rules: the word's number, the solved row held with a
// short celebration before the end-of-round panel, the word card, price tags that dim when the
// balance cannot pay, the coin pill's pulse, the wrong row's shake and the share action. None
// of it changes a saved value or the round's state.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "engine/Sequence.h"
#include "engine/Text.h"
#include "engine/World.h"
#include "game/content/Romaji.h"
#include "game/content/WordMeanings.h"
#include "game/localisation/GameText.h"
#include "game/localisation/KeyText.h"
#include "game/localisation/Locale.h"
#include "game/quiz/QuizMotion.h"
#include "game/quiz/UIGameScene.h"
#include "game/screens/UIToast.h"
#include "game/state/Const.h"
#include "game/state/Game.h"
#include "game/templates/Style.h"

namespace {

constexpr float PI = std::numbers::pi_v<float>;
// The solved look: a green well with a light letter.
const eng::Color SOLVED_RIM = eng::Color::Rgb255(0x23, 0xA8, 0x5C);
const eng::Color SOLVED_WELL = eng::Color::Rgb255(0x2E, 0xCC, 0x71);
const eng::Color SOLVED_TEXT = eng::Color::Rgb255(0xFF, 0xFF, 0xFF);
constexpr float POP_STAGGER = 0.06f, POP_SECONDS = 0.24f, POP_GROW = 0.22f;
constexpr float FLY_DELAY = 0.1f, FLY_SECONDS = 0.5f;
constexpr float PULSE_SECONDS = 0.3f, PULSE_GROW = 0.16f;
constexpr float SHAKE_SECONDS = 0.4f, SHAKE_AMPLITUDE = 16, SHAKE_TURNS = 3;
constexpr float PRICE_TAG_DIM = 0.35f;
// The kana of the word card: as large as fits its line. The romaji and the meaning keep their
// size up to CARD_LINE_LETTERS letters and shrink beyond (the longest today have 19), never below
// the least size a learner reads.
constexpr float CARD_KANA_SIZE = 72, CARD_KANA_LINE = 320;
constexpr float CARD_LINE_SIZE = 36, CARD_LINE_LETTERS = 16;

float LineSize(const std::string& utf8) {
  const float letters = static_cast<float>(eng::ToUtf16(utf8).size());
  return letters > CARD_LINE_LETTERS
             ? std::max(style::MIN_TEXT_SIZE, CARD_LINE_SIZE * CARD_LINE_LETTERS / letters)
             : CARD_LINE_SIZE;
}

// The word's meaning in the saved language.
std::string Meaning(int32_t index) { return Locale::Meaning(index); }

}  // namespace

std::string UIGameScene::WordCardText(int32_t index) {
  const std::u16string* answer = Game::instance()->_DBWord.GetAnswer(index);
  if (!answer) return {};
  return eng::ToUtf8(*answer) + " (" + Romaji(*answer) + "): " + Meaning(index);
}

void UIGameScene::SetWordNumber() {
  if (!_TxtWordNumber) return;
  if (Reviewing())
    GameText::ApplyText(
        GameText::Format(KeyText::REVIEW_ROUND,
                         {std::to_string(_ReviewAt + 1), std::to_string(_ReviewWords.size())}),
        _TxtWordNumber.Get());
  else
    _TxtWordNumber->text =
        std::to_string(Index() + 1) + " / " + std::to_string(Game::instance()->_DBWord.Count());
}

void UIGameScene::SetWordCard() {
  const std::u16string& answer = _Round.Answer();
  if (_ImgWordCard) {
    const std::string* path = Game::instance()->_DBWord.GetImagePath(Index());
    if (path)
      _ImgWordCard->SetSprite(*path);
    else
      _ImgWordCard->ClearSprite();
  }
  if (_TxtWordKana) {
    _TxtWordKana->text = eng::ToUtf8(answer);
    const float letters = static_cast<float>(std::max<size_t>(answer.size(), 1));
    _TxtWordKana->fontSize = std::min(CARD_KANA_SIZE, CARD_KANA_LINE / letters);
  }
  if (_TxtWordRomaji) {
    _TxtWordRomaji->text = Romaji(answer);
    _TxtWordRomaji->fontSize = LineSize(_TxtWordRomaji->text);
  }
  if (_TxtWordMeaning) {
    Game::instance()->_DBLanguage.SetFont(_TxtWordMeaning.Get());
    _TxtWordMeaning->lineSpacing = 1.0f;  // one line
    _TxtWordMeaning->text = Meaning(Index());
    _TxtWordMeaning->fontSize = LineSize(_TxtWordMeaning->text);
  }
}

void UIGameScene::HoldSolvedRow() {
  eng::World& world = GetWorld();
  eng::Component* motion = _Motion.Get();
  if (eng::Object* blocks = _Blocks.Get()) {
    for (size_t i = 0; i < blocks->ChildCount(); ++i) {
      eng::Object* slot = blocks->Child(i);
      if (auto* rim = slot->GetComponent<eng::Image>()) rim->color = SOLVED_RIM;
      if (eng::Object* well = slot->FindChild("Well"))
        if (auto* fill = well->GetComponent<eng::Image>()) fill->color = SOLVED_WELL;
      if (eng::Label* label = LabelOf(slot)) label->color = SOLVED_TEXT;
      // Slots pop one after the other, left to right.
      eng::Handle<eng::Object> h(slot);
      if (motion)
        world.StartSequence(motion, eng::Sequence()
                                        .Wait(POP_STAGGER * static_cast<float>(i))
                                        .Over(POP_SECONDS, [h](float k) {
                                          if (eng::Object* o = h.Get()) {
                                            const float s =
                                                k < 1 ? 1 + POP_GROW * std::sin(PI * k) : 1;
                                            o->localScale = {s, s, 1};
                                          }
                                        }));
    }
  }

  // "+5" rises from the row and flies into the coin pill, which pulses as it lands.
  if (_Blocks && _CoinPill && motion) {
    eng::Object* fly = GetObject().AddChild("CoinFly");
    fly->rect.size = {160, 70};
    auto* label = fly->AddComponent<eng::Label>();
    label->text = "+" + std::to_string(Reviewing() ? Const::VALUE_COIN_REVIEW_ADD
                                                   : Const::VALUE_COIN_WIN_ADD);
    label->fontSize = 52;
    label->bold = true;
    label->wrap = false;
    label->color = style::GOLD;
    const eng::Vec3 from = _Blocks->WorldPosition(), to = _CoinPill->WorldPosition();
    fly->SetWorldPosition(from);
    fly->alpha = 0;
    eng::Handle<eng::Object> h(fly);
    world.StartSequence(
        motion, eng::Sequence()
                    .Wait(FLY_DELAY)
                    .Over(FLY_SECONDS,
                          [h, from, to](float k) {
                            eng::Object* o = h.Get();
                            if (!o) return;
                            const float e = k * k * (3 - 2 * k);
                            // A slight arc upwards on the way.
                            eng::Vec3 p{from.x + (to.x - from.x) * e,
                                        from.y + (to.y - from.y) * e - 60 * std::sin(PI * k), 0};
                            o->SetWorldPosition(p);
                            o->alpha = std::min(1.0f, 4 * (1 - k) + 0.2f);
                          })
                    .Then([self = eng::Handle<UIGameScene>(this), h] {
                      if (eng::Object* o = h.Get()) o->Destroy();
                      if (UIGameScene* scene = self.Get()) scene->PulseCoinPill();
                    }));
  }

  // The panel appears after the hold (see ShowPanelAfterHold). Frames keep coming meanwhile.
  _PanelAt = world.Time() + SOLVED_HOLD_SECONDS;
  if (motion) world.StartSequence(motion, eng::Sequence().Wait(SOLVED_HOLD_SECONDS));
}

void UIGameScene::ShowPanelAfterHold() {
  if (_PanelAt < 0 || GetWorld().Time() + 1e-4f < _PanelAt) return;
  _PanelAt = -1;
  // Shown at the start of the next frame, before its update pass, so the panel's look starts
  // the opening clip in the very frame the panel is first drawn (as when a button shows it).
  GetWorld().Post([self = eng::Handle<UIGameScene>(this)] {
    UIGameScene* s = self.Get();
    if (s && s->_Round.Won() && s->_PanelAt < 0 && s->_GameEnd) s->_GameEnd->SetShown(true);
  });
}

void UIGameScene::ShowPriceTags(int32_t coin) {
  const std::vector<quiz::Hint>& hints = quiz::Hints();
  for (size_t k = 0; k < hints.size() && k < _HintButtons.size(); ++k)
    if (eng::Object* b = _HintButtons[k].Get())
      if (eng::Object* tag = b->FindChild("PriceTag"))
        tag->alpha = coin >= hints[k].price ? 1.0f : PRICE_TAG_DIM;
}

void UIGameScene::ShowCoinsMissing(const quiz::Hint& hint, int32_t missing) {
  PulseCoinPill();
  UIToast::Show(missing == 1 ? GameText::Get(hint.missingOne)
                             : GameText::Format(hint.missingMany, {std::to_string(missing)}));
}

void UIGameScene::PulseCoinPill() {
  eng::Handle<eng::Object> pill = _CoinPill;
  if (!pill || !_Motion) return;
  GetWorld().StartSequence(_Motion.Get(), eng::Sequence().Over(PULSE_SECONDS, [pill](float k) {
    if (eng::Object* o = pill.Get()) {
      const float s = k < 1 ? 1 + PULSE_GROW * std::sin(PI * k) : 1;
      o->localScale = {s, s, 1};
    }
  }));
}

void UIGameScene::ShakeRow() {
  eng::Handle<eng::Object> row = _Blocks;
  if (!row || !_Motion) return;
  const float rest = _RowRestX;
  GetWorld().StartSequence(_Motion.Get(), eng::Sequence().Over(SHAKE_SECONDS, [row, rest](float k) {
    if (eng::Object* o = row.Get())
      o->localPosition.x = rest + SHAKE_AMPLITUDE * (1 - k) * std::sin(2 * PI * SHAKE_TURNS * k);
  }));
}

void UIGameScene::ShareWord() {
  const std::string text = GameText::Format(KeyText::SHARE_TEXT, {WordCardText(Index())});
  switch (GetWorld().ShareText(text)) {
    case eng::ShareResult::Copied:
      UIToast::Show(GameText::Get(KeyText::SHARE_COPIED));
      break;
    case eng::ShareResult::Shared:
      break;  // the system's share sheet says it all
    case eng::ShareResult::Failed:
      UIToast::Show(GameText::Get(KeyText::SHARE_FAILED));
      break;
  }
}
