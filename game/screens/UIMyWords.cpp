/*
 * Groups the word list by picture folder, lays the groups out as headings and rows of cards, and
 * then runs the panel frame by frame. Start builds everything once; after that Update asks for the
 * pictures of cards near the view and decides whether a press was a tap or the start of a scroll.
 * Cards are tracked in parallel vectors that share one index, while a word is known everywhere by
 * its position in the word list.
 */
#include "game/screens/UIMyWords.h"

#include <algorithm>
#include <cmath>

#include "engine/Text.h"
#include "engine/World.h"
#include "game/audio/SoundManager.h"
#include "game/content/Romaji.h"
#include "game/content/WordMeanings.h"
#include "game/localisation/GameText.h"
#include "game/localisation/KeyText.h"
#include "game/localisation/Locale.h"
#include "game/screens/AnimEvent.h"
#include "game/screens/Helper.h"
#include "game/state/Const.h"
#include "game/state/Game.h"
#include "game/state/Progress.h"
#include "game/templates/Style.h"

namespace {

// How long a tap must leave the view still before the card opens, and how far beyond the view a
// card's picture is asked for early, in canvas units.
constexpr float TAP_SETTLE = 0.12f;
constexpr float PRELOAD_MARGIN = 260;

// A label's size so that `utf8` fits `letters` letters of `size` on one line, never below the
// least size a learner reads.
float FitSize(const std::string& utf8, float size, float letters) {
  // Counts UTF-16 units, not bytes, because one kana takes three bytes in UTF-8. With size 40 and
  // room for 6 letters, 8 letters give 40 * 6 / 8 = 30, raised to the minimum if that is larger.
  const float n = static_cast<float>(eng::ToUtf16(utf8).size());
  return std::max(style::MIN_TEXT_SIZE, n > letters ? size * letters / n : size);
}

std::string Meaning(int32_t index) { return Locale::Meaning(index); }

// The text key of a category's name; the folder name itself for one the table lacks.
std::string CategoryName(const std::string& folder) {
  const std::string key = KeyText::CATEGORY_PREFIX + folder;
  return GameText::Has(key) ? GameText::Get(key) : folder;
}

eng::Label* CardText(eng::Object* parent, const std::string& name, float y, float size,
                     eng::Color color, float width) {
  auto* label = style::Text(parent, name, "", size, color, {0, y}, {width, size * 1.4f});
  label->wrap = false;
  return label;
}

}  // namespace

std::string UIMyWords::CategoryOf(int32_t index) {
  const std::string* path = Game::instance()->_DBWord.GetImagePath(index);
  if (!path) return {};
  // "Quizs/<folder>/<picture>"
  const size_t first = path->find('/');
  const size_t second = first == std::string::npos ? first : path->find('/', first + 1);
  if (second == std::string::npos) return {};
  // For "Quizs/Animals/cat.png" the slashes are at 5 and 13, so this takes 7 characters from 6:
  // "Animals". A path with fewer than two slashes has already returned an empty category.
  return path->substr(first + 1, second - first - 1);
}

std::vector<UIMyWords::Group> UIMyWords::Groups(const std::vector<review::WordRecord>& records,
                                                const std::vector<int32_t>* due) {
  std::vector<Group> groups;
  // Finds or appends a group, so groups stand in order of first appearance. The reference is good
  // only until the next call, since push_back may move the vector's elements.
  auto groupOf = [&](const std::string& category) -> Group& {
    for (Group& g : groups)
      if (g.category == category) return g;
    groups.push_back({category, 0, 0, {}});
    return groups.back();
  };
  const int32_t count = Game::instance()->_DBWord.Count();
  // The whole list is walked even when only due words are wanted, because the heading's solved and
  // total counts cover the full category.
  for (int32_t i = 0; i < count; ++i) {
    Group& g = groupOf(CategoryOf(i));
    ++g.total;
    // The records may be fewer than the words; a word past their end counts as unsolved.
    const bool solved = static_cast<size_t>(i) < records.size() && records[i].Solved();
    if (solved) ++g.solved;
    if (solved && !due) g.words.push_back(i);
  }
  // The loop above has already created every category's group, so due words change the order
  // inside a group but not the order of the groups. Indexes outside the word list are skipped.
  if (due)
    for (int32_t i : *due)
      if (i >= 0 && i < count) groupOf(CategoryOf(i)).words.push_back(i);
  // Empty groups go last, once both ways of filling them are done.
  std::erase_if(groups, [](const Group& g) { return g.words.empty(); });
  return groups;
}

std::string UIMyWords::Heading(const Group& g) {
  return GameText::Format(
      KeyText::MY_WORDS_GROUP,
      {CategoryName(g.category), std::to_string(g.solved), std::to_string(g.total)});
}

UIMyWords* UIMyWords::Open(bool dueOnly) {
  eng::Object* o =
      Helper::InstantiatePrefab(Const::PREFAB_PATH_UI_MY_WORDS, Const::PREFAB_NAME_UI_MY_WORDS);
  UIMyWords* panel = o ? o->GetComponent<UIMyWords>() : nullptr;
  if (panel) panel->_DueOnly = dueOnly;  // before its Start, which builds the cards
  return panel;
}

void UIMyWords::Start() {
  if (_TxtTitle)
    GameText::Apply(_DueOnly ? KeyText::MY_WORDS_DUE_TITLE : KeyText::MY_WORDS_TITLE,
                    _TxtTitle.Get());
  if (_BigCard) _BigCard->SetShown(false);
  Build();
}

// Appends to the card vectors without clearing them, so it is meant to run once, from Start. y is
// the running top of the next heading or row, growing downwards through the content.
void UIMyWords::Build() {
  eng::ScrollView* view = _ScrollView.Get();
  if (!view || !view->content) return;
  eng::Object* content = view->content.Get();
  const progress::Learning learning = progress::ReadLearning(GetWorld().Prefs());
  const std::vector<Group> groups = Groups(learning.words, _DueOnly ? &learning.due : nullptr);

  if (_TxtEmpty) {
    _TxtEmpty->GetObject().SetShown(groups.empty());
    if (groups.empty())
      GameText::Apply(_DueOnly ? KeyText::MY_WORDS_NONE_DUE : KeyText::MY_WORDS_EMPTY,
                      _TxtEmpty.Get());
  }
  const float width = COLUMNS * CARD_W + (COLUMNS - 1) * GAP;
  float y = 0;
  for (size_t g = 0; g < groups.size(); ++g) {
    eng::Object* head = content->AddChild("Heading" + std::to_string(g));
    head->rect.anchorMin = head->rect.anchorMax = {0.5f, 0};
    head->rect.pivot = {0.5f, 0};
    head->rect.size = {width, HEADING_H};
    head->localPosition = {0, y, 0};
    auto* label = head->AddComponent<eng::Label>();
    label->fontSize = 32;
    label->bold = true;
    label->color = style::PRIMARY;
    label->hAlign = eng::HAlign::Left;
    label->wrap = false;
    GameText::ApplyText(Heading(groups[g]), label);
    y += HEADING_H;
    const std::vector<int32_t>& words = groups[g].words;
    for (size_t k = 0; k < words.size(); ++k) {
      // Centres the columns on x 0: with two columns of 290 and a gap of 12, the cards sit at -151
      // and 151.
      const float x = (static_cast<float>(k % COLUMNS) - (COLUMNS - 1) / 2.0f) * (CARD_W + GAP);
      const float top = y + static_cast<float>(k / COLUMNS) * (CARD_H + GAP);
      AddCard(content, words[k], {x, top});
    }
    // Rounds up, so 5 words take (5 + 1) / 2 = 3 rows.
    const size_t rows = (words.size() + COLUMNS - 1) / COLUMNS;
    // Each row already includes a gap, and one more is added, so the next heading starts 24 below
    // the last cards. Three rows advance y by 3 * 348 + 12 = 1056.
    y += static_cast<float>(rows) * (CARD_H + GAP) + GAP;
  }
  content->rect.size.y = std::max(view->GetObject().Size().y, y);
  view->verticalNormalizedPosition = 0;
  view->Apply();
  // Comes after the view is put at its top, because the choice of pictures depends on the scroll
  // offset.
  LoadShownPictures();
}

eng::Object* UIMyWords::AddCard(eng::Object* content, int32_t word, eng::Vec2 pos) {
  eng::Object* card = content->AddChild("Card" + std::to_string(word));
  card->rect.anchorMin = card->rect.anchorMax = {0.5f, 0};
  card->rect.pivot = {0.5f, 0};
  card->rect.size = {CARD_W, CARD_H};
  card->localPosition = {pos.x, pos.y, 0};
  style::Fill(card, style::CARD, 22);
  // The button holds a handle instead of a bare pointer and checks it at each press, so a press
  // after the panel is gone does nothing.
  card->AddComponent<eng::Button>()->BindFunction([h = eng::Handle<UIMyWords>(this), word] {
    if (UIMyWords* self = h.Get()) self->PressCard(word);
  });
  // Heights inside the card are written as a distance from its top less half its height: 86 - 168
  // = -82.
  eng::Object* mat = style::Node(card, "Mat", {0, -CARD_H / 2 + 86}, {156, 156});
  style::Fill(mat, style::PICTURE_MAT, 16)->raycastTarget = false;
  auto* picture = style::Node(mat, "ImgWord", {0, 0}, {140, 140})->AddComponent<eng::Image>();
  picture->raycastTarget = false;
  const std::u16string* answer = Game::instance()->_DBWord.GetAnswer(word);
  const std::string kana = answer ? eng::ToUtf8(*answer) : "";
  auto* txtKana = CardText(card, "TxtKana", 196 - CARD_H / 2, 40, style::TEXT, CARD_W - 12);
  txtKana->text = kana;
  txtKana->fontSize = FitSize(kana, 40, 6);
  txtKana->bold = true;
  auto* txtRomaji =
      CardText(card, "TxtRomaji", 238 - CARD_H / 2, 30, style::SECONDARY_TEXT, CARD_W - 12);
  txtRomaji->text = answer ? Romaji(*answer) : "";
  txtRomaji->fontSize = FitSize(txtRomaji->text, 30, 14);
  auto* txtMeaning = CardText(card, "TxtMeaning", 292 - CARD_H / 2, 28, style::TEXT, CARD_W - 12);
  // A long meaning takes a second line.
  txtMeaning->GetObject().rect.size.y = 76;
  txtMeaning->wrap = true;
  GameText::ApplyText(Meaning(word), txtMeaning);
  // Spacing and size are set after ApplyText so that these values are the ones that remain.
  txtMeaning->lineSpacing = 1.0f;
  txtMeaning->fontSize = style::MIN_TEXT_SIZE;
  // These four vectors are read with one shared index, so every card must add exactly one entry to
  // each, in the same order.
  _CardWords.push_back(word);
  _Pictures.emplace_back(picture);
  _CardTops.push_back(pos.y);
  _Asked.push_back(false);
  return card;
}

void UIMyWords::LoadShownPictures() {
  eng::ScrollView* view = _ScrollView.Get();
  if (!view) return;
  const float from = view->Offset().y - PRELOAD_MARGIN;
  const float to = view->Offset().y + view->GetObject().Size().y + PRELOAD_MARGIN;
  for (size_t i = 0; i < _CardWords.size(); ++i) {
    eng::Image* picture = _Pictures[i].Get();
    if (!picture || _Asked[i]) continue;
    // Skips a card wholly above or below the widened range. At offset 1000 in a view 900 tall the
    // range is 740 to 2160, so a card with its top at 500 ends at 836 and is asked for.
    if (_CardTops[i] + CARD_H < from || _CardTops[i] > to) continue;
    _Asked[i] = true;  // once: a missing picture is logged once, not every frame
    if (const std::string* path = Game::instance()->_DBWord.GetImagePath(_CardWords[i]))
      picture->SetSprite(*path);
  }
}

int UIMyWords::LoadedPictures() const {
  // Counts requests, not finished loads; a card whose word has no picture path is counted too.
  return static_cast<int>(std::count(_Asked.begin(), _Asked.end(), true));
}

void UIMyWords::Update() {
  LoadShownPictures();
  // Word 0 is a real word, so -1 stands for no pending card.
  if (_PendingCard >= 0) {
    eng::ScrollView* view = _ScrollView.Get();
    const float offset = view ? view->Offset().y : 0;
    // Distance catches a drag that has since stopped, and velocity catches a view still gliding.
    // Without a view nothing can move, and the tap simply waits out its time.
    const bool moving = view && (std::fabs(offset - _PendingOffset) > eng::World::DRAG_SLOP ||
                                 view->Velocity().y != 0);
    if (moving) {
      // The press was a scroll, so it is dropped for good; the card needs a new press.
      _PendingCard = -1;
    } else if (GetWorld().Time() - _PendingAt >= TAP_SETTLE) {
      ShowBig(_PendingCard);
      _PendingCard = -1;
    }
  }
  if (GetWorld().GetKeyDown(eng::Key::Escape)) {
    // With the large card open, Escape closes only that card, and a second Escape closes the
    // panel.
    if (_BigCard && _BigCard->ShownSelf())
      OnClickCloseCard();
    else
      OnClickCloseMenu();
  }
}

// Only notes the press; Update opens the card later. A second press before then replaces the first
// and restarts the wait.
void UIMyWords::PressCard(int32_t word) {
  _PendingCard = word;
  _PendingAt = GetWorld().Time();
  eng::ScrollView* view = _ScrollView.Get();
  _PendingOffset = view ? view->Offset().y : 0;
}

void UIMyWords::ShowBig(int32_t word) {
  if (!_BigCard) return;
  // The click sounds here and not at the press, so a press that turns into a scroll stays silent.
  Game::instance()->GetSoundManager()->PlayAudioClip(SoundType::CLICK);
  const std::u16string* answer = Game::instance()->_DBWord.GetAnswer(word);
  if (_ImgBig) {
    const std::string* path = Game::instance()->_DBWord.GetImagePath(word);
    if (path) _ImgBig->SetSprite(*path);
  }
  if (_TxtBigKana) {
    _TxtBigKana->text = answer ? eng::ToUtf8(*answer) : "";
    _TxtBigKana->fontSize = FitSize(_TxtBigKana->text, 80, 6);
  }
  if (_TxtBigRomaji) {
    _TxtBigRomaji->text = answer ? Romaji(*answer) : "";
    _TxtBigRomaji->fontSize = FitSize(_TxtBigRomaji->text, 44, 18);
  }
  if (_TxtBigMeaning) {
    GameText::ApplyText(Meaning(word), _TxtBigMeaning.Get());
    _TxtBigMeaning->lineSpacing = 1.0f;
    // Measured from the label after ApplyText has filled it, so the size follows the text in the
    // label.
    _TxtBigMeaning->fontSize = FitSize(_TxtBigMeaning->text, 40, 22);
  }
  _BigCard->SetShown(true);
}

void UIMyWords::OnClickCloseCard() {
  if (_BigCard) _BigCard->SetShown(false);
}

void UIMyWords::OnClickCloseMenu() { AnimEvent::ClosePanel(_Anim.Get()); }
