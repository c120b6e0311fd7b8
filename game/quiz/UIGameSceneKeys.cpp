// Keyboard play on the quiz screen: the same moves as the presses, fed by the engine's key-downs
// and committed texts in the order they came. Desktop and browser alike: no text field is
// focused for it, so a touch device never opens its on-screen keyboard over the game.
#include <algorithm>
#include <string>

#include "engine/Text.h"
#include "engine/World.h"
#include "game/quiz/QuizSound.h"
#include "game/quiz/UIGameScene.h"

namespace {

constexpr int32_t TILE_COLUMNS = 6;  // the template's two rows of six

bool IsKana(char16_t c) {
  return (c >= u'ぁ' && c <= u'ゖ') || (c >= u'ァ' && c <= u'ヶ') || c == u'ー';
}

// The letter a typed key stands for, or 0.
char LetterOf(eng::Key key) {
  if (key >= eng::Key::A && key <= eng::Key::Z)
    return static_cast<char>('a' + (static_cast<int>(key) - static_cast<int>(eng::Key::A)));
  if (key == eng::Key::Minus) return '-';
  if (key == eng::Key::Apostrophe) return '\'';
  return 0;
}

}  // namespace

void UIGameScene::TypeKey(const eng::World::Typed& typed) {
  if (typed.key == eng::Key::Escape) return OnClickBack();
  const bool panel = _GameEnd && _GameEnd->ShownSelf();
  if (panel) {
    if (typed.key == eng::Key::Return) {
      if (_GameEndComplete && _GameEndComplete->ShownSelf())
        OnClickBack();
      else
        OnClickNext();
    }
    return;
  }
  if (_Round.Won()) return;  // the solved row is held
  if (typed.key == eng::Key::Count) return TypeKana(eng::ToUtf16(typed.text));
  switch (typed.key) {
    case eng::Key::Backspace:
      return ReturnLastTile();
    case eng::Key::Left:
    case eng::Key::Right:
    case eng::Key::Up:
    case eng::Key::Down:
      return MoveFocus(typed.key);
    case eng::Key::Space:
    case eng::Key::Return:
      if (_FocusShown) PlaceFocused();
      return;
    default:
      if (const char letter = LetterOf(typed.key)) TypeLetter(letter);
      return;
  }
}

bool UIGameScene::Offers(std::u16string_view kana) const {
  // Enough empty slots, and a distinct shown tile for every letter.
  size_t empty = 0;
  for (const quiz::Slot& slot : _Round.Slots())
    if (!slot.letter) ++empty;
  if (kana.empty() || kana.size() > empty) return false;
  std::vector<bool> taken(_Round.TileCount(), false);
  for (char16_t c : kana) {
    const char16_t want = _Round.Hiragana() ? ToHiraganaLetter(c) : ToKatakana(c);
    bool found = false;
    for (size_t t = 0; t < _Round.TileCount() && !found; ++t)
      if (!taken[t] && _Round.TileShown(t) && _Round.TileLetter(t) == want) found = taken[t] = true;
    if (!found) return false;
  }
  return true;
}

bool UIGameScene::PlaceKana(std::u16string_view kana) {
  if (!Offers(kana)) return false;
  PlayQuizSound(SoundType::CLICK);
  for (char16_t c : kana) {
    const char16_t want = _Round.Hiragana() ? ToHiraganaLetter(c) : ToKatakana(c);
    for (size_t t = 0; t < _Round.TileCount(); ++t)
      if (_Round.TileShown(t) && _Round.TileLetter(t) == want) {
        _Round.Place(t);
        break;
      }
  }
  ShowRound();
  CheckGameEnd();
  return true;
}

void UIGameScene::TypeLetter(char letter) {
  const RomajiReader::Step step =
      _Typing.Type(letter, [this](std::u16string_view kana) { return Offers(kana); });
  switch (step.kind) {
    case RomajiReader::Kind::Wait:
      return;
    case RomajiReader::Kind::Kana:
      if (!PlaceKana(step.kana)) ShakeRow();
      return;
    case RomajiReader::Kind::NoMatch:
      ShakeRow();
      return;
  }
}

void UIGameScene::TypeKana(const std::u16string& text) {
  // Latin letters typed with text input on arrive as key-downs too: only kana are read here.
  for (char16_t c : text) {
    if (!IsKana(c)) continue;
    _Typing.Clear();
    if (!PlaceKana(std::u16string(1, c))) {
      ShakeRow();
      return;
    }
    if (_Round.Won()) return;
  }
}

void UIGameScene::ReturnLastTile() {
  if (!_Typing.Pending().empty()) return _Typing.Clear();
  const std::vector<quiz::Slot>& slots = _Round.Slots();
  for (size_t i = slots.size(); i-- > 0;)
    if (slots[i].letter && !slots[i].given) {
      PlayQuizSound(SoundType::CLICK);
      return PressSlot(i);
    }
}

void UIGameScene::MoveFocus(eng::Key key) {
  const int32_t n = static_cast<int32_t>(_Round.TileCount());
  if (n == 0) return;
  auto shown = [this](int32_t t) { return _Round.TileShown(static_cast<size_t>(t)); };
  if (!_FocusShown) {
    // The first arrow key shows the ring where it was, or on the first shown tile.
    _FocusShown = true;
    if (!shown(_Focus)) MoveFocus(eng::Key::Right);
    return ShowFocus();
  }
  const bool back = key == eng::Key::Left || key == eng::Key::Up;
  const int32_t jump = key == eng::Key::Up || key == eng::Key::Down ? TILE_COLUMNS : 1;
  int32_t t = ((_Focus + (back ? -jump : jump)) % n + n) % n;
  // A gap (a placed tile) is stepped over in the same direction.
  for (int32_t k = 0; k < n && !shown(t); ++k) t = ((t + (back ? -1 : 1)) % n + n) % n;
  if (shown(t)) _Focus = t;
  ShowFocus();
}

void UIGameScene::PlaceFocused() {
  if (!_Round.TileShown(static_cast<size_t>(_Focus))) return;
  PlayQuizSound(SoundType::CLICK);
  PressTile(static_cast<size_t>(_Focus));
  // The ring goes on to the next shown tile.
  if (!_Round.Won() && !_Round.TileShown(static_cast<size_t>(_Focus))) {
    _FocusShown = false;
    MoveFocus(eng::Key::Right);
  }
}

void UIGameScene::ShowFocus() {
  eng::Object* tiles = _GuessAnswer.Get();
  if (!tiles) return;
  for (size_t t = 0; t < tiles->ChildCount(); ++t)
    if (eng::Object* ring = tiles->Child(t)->FindChild("Focus")) {
      const bool on = _FocusShown && static_cast<int32_t>(t) == _Focus && _Round.TileShown(t);
      if (ring->ShownSelf() != on) ring->SetShown(on);
    }
}
