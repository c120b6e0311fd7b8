#pragma once
// "My words": every word the player has solved, grouped by the word list's categories with a
// count each ("Animals 12 / 71"), as cards (picture, kana, romaji, meaning in the interface
// language) in a vertical scroll view; tapping a card opens it large, tapping that closes it.
// Opened from the home screen, for every solved word or only for those due for review.
//
// The cards are built at Start from one read of the store; a card's picture is asked for only
// once the card comes within a screenful of the view (the browser fetches each picture on its
// own), so opening the panel on a long list loads a few pictures, not all of them.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Ui.h"
#include "game/state/Review.h"

class UIMyWords : public eng::Component {
 public:
  void Start() override;
  void Update() override;
  void OnClickCloseMenu();
  void OnClickCloseCard();

  // Opens the panel over the current screen; `dueOnly`: the words due for review today.
  static UIMyWords* Open(bool dueOnly);

  // One category as the panel shows it: its solved words (in list order, or in the due list's
  // order) and how many it has solved of how many.
  struct Group {
    std::string category;  // the picture folder's name: "Animals"
    int32_t solved = 0;
    int32_t total = 0;
    std::vector<int32_t> words;
  };
  // The groups of the word list's categories in list order; a category with no word to show is
  // left out. `due` (when not null) keeps only those words, in its order.
  static std::vector<Group> Groups(const std::vector<review::WordRecord>& records,
                                   const std::vector<int32_t>* due);
  // The category of the word at `index`: its picture's folder.
  static std::string CategoryOf(int32_t index);
  // The heading "Animals 12 / 71" in the interface language.
  static std::string Heading(const Group& group);

  // Two cards to a row, so the card's kana, romaji and meaning read at style::MIN_TEXT_SIZE or
  // more.
  static constexpr int COLUMNS = 2;
  static constexpr float CARD_W = 290, CARD_H = 336, GAP = 12, HEADING_H = 64;

  eng::Handle<eng::Label> _TxtTitle;
  eng::Handle<eng::Animator> _Anim;
  eng::Handle<eng::ScrollView> _ScrollView;
  eng::Handle<eng::Label> _TxtEmpty;
  // The large card and what it shows.
  eng::Handle<eng::Object> _BigCard;
  eng::Handle<eng::Image> _ImgBig;
  eng::Handle<eng::Label> _TxtBigKana, _TxtBigRomaji, _TxtBigMeaning;

  // The positions of the cards built, and how many of them have asked for
  // their picture.
  const std::vector<int32_t>& CardWords() const { return _CardWords; }
  int LoadedPictures() const;
  bool DueOnly() const { return _DueOnly; }

 private:
  void Build();
  eng::Object* AddCard(eng::Object* content, int32_t word, eng::Vec2 pos);
  void LoadShownPictures();
  void PressCard(int32_t word);
  void ShowBig(int32_t word);

  bool _DueOnly = false;
  std::vector<int32_t> _CardWords;
  std::vector<eng::Handle<eng::Image>> _Pictures;  // one per card, in _CardWords order
  std::vector<float> _CardTops;                    // each card's top in the content
  std::vector<bool> _Asked;                        // the card's picture has been asked for
  // A tap on a card opens it once the view has stayed still a moment, so a drag that starts on a
  // card scrolls instead.
  int32_t _PendingCard = -1;
  float _PendingAt = 0, _PendingOffset = 0;
};
