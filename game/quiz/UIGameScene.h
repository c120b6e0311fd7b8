#pragma once
// The quiz screen: a view of one quiz::Round (game/quiz/Round.h). It deals each round from the
// saved index (or rebuilds the round saved when a hint was paid), shows it on the screen's
// objects, and turns presses into the round's moves; the coins, the index and the reward flags
// change only through game/state/Progress.h, one store transaction each, and the coin label reads
// the stored balance again every few frames, so another window's coins show.
//
// Layout contract with the "Game" template (game/templates/GameScreen.cpp), found by name at
// Start: the children of "Blocks" are the answer slots (child i is slot i), the children of
// "GuessAnswer" the letter tiles (child t is tile t); the hint buttons are named by the hint
// table (game/quiz/Hints.h), each with a "PriceTag"; the end-of-round panel "GameEnd" holds its
// variants and the word card.
//
// A won row holds on screen for SOLVED_HOLD_SECONDS with a short celebration before the
// end-of-round panel appears; everything else the win does happens at the win.
//
// Main thread only. Exactly one lives while the quiz screen is shown (`Current()`).
#include <cstdint>
#include <string>
#include <vector>

#include "clients/ads/Ads.h"
#include "engine/Object.h"
#include "engine/Ui.h"
#include "engine/World.h"
#include "game/content/Romaji.h"
#include "game/quiz/Hints.h"
#include "game/quiz/Round.h"
#include "game/state/Progress.h"

class UIGameScene : public eng::Component {
 public:
  // The live quiz screen, or nullptr when the quiz screen is not loaded.
  static UIGameScene* Current();

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // --- Review rounds ----------------------------------------------------------------------------
  // Opens the quiz screen on the words due today (progress::Learning::due, most often missed
  // first), each an ordinary round that leaves the saved index and the list's saved round alone
  // and pays VALUE_COIN_REVIEW_ADD; Next goes to the next due word, and after the last one home.
  // Nothing due: nothing happens (false).
  static bool OpenReview(eng::World& world);
  // The screen plays review rounds.
  bool Reviewing() const { return !_ReviewWords.empty(); }

  // --- Round set-up -----------------------------------------------------------------------------
  // Deals (or rebuilds) the round of the saved index, or of the review word, and shows it.
  void InitGame();
  // The next round; on the last word it only logs "Finished all vocab". In review: the next due
  // word, or home after the last.
  void NextGame();

  // --- Presses (each clicks first; a tile's and a slot's click is their own component's) ---------
  // A letter tile: its letter goes into the first empty slot and the row is checked; on a full
  // row nothing happens.
  void PressTile(size_t tile);
  // An answer slot: it empties and gives its letter back to its tile (also after the win).
  void PressSlot(size_t slot);
  // A hint button: refused silently after the win, and with the hint's refusal when the stored
  // balance is below its price; the price is checked and taken in the transaction that saves
  // the round as the hint leaves it, or in the win's own (see quiz::HintCharge).
  void PressHint(quiz::HintId id);
  void OnClickBack();
  void OnClickNext();
  void OnClickShare();
  void OnClickFreeShare();
  void OnClickRateUs();
  void OnClickWatchVideo();
  void CheckWatchVideo();

  // --- Keyboard play (UIGameSceneKeys.cpp) -------------------------------------------------------
  // Each frame, in the order they came (World::TypedThisFrame): typed romaji places the kana it
  // spells (RomajiReader, against the shown tiles, the round's script), kana from the system's
  // input method places its tiles, a typing that matches no tile shakes the row and places
  // nothing; Backspace drops the letters not yet read, else returns the last tile placed by hand;
  // the arrow keys move a focus ring over the shown tiles (shown from the first arrow key on),
  // Space or Enter places the focused tile; on the end panel Enter presses Next (Back on the
  // list's end); Escape goes back. Nothing is typed while the solved row is held.
  void TypeKey(const eng::World::Typed& typed);
  // The focused tile (-1: none) and whether its ring shows.
  int32_t FocusedTile() const { return _FocusShown ? _Focus : -1; }

  // The placement the watch button shows.
  inline static const std::string PLACEMENT_REWARDED_VIDEO = "rewardedVideo";

  // --- What tests and autoplay read -------------------------------------------------------------
  // How long a solved row stays on screen before the end-of-round panel appears.
  static constexpr float SOLVED_HOLD_SECONDS = 0.8f;
  // True from a win until its panel appears.
  bool Holding() const { return _Round.Won() && _GameEnd && !_GameEnd->ShownSelf(); }
  // "ぞう (zou): elephant": the word card of word `index` in the saved language.
  static std::string WordCardText(int32_t index);
  const quiz::Round& CurrentRound() const { return _Round; }
  int32_t Index() const { return _Round.Word(); }
  bool GameEndFlag() const { return _Round.Won(); }
  // Position of the first empty slot, or -1 when the row is full.
  int32_t FirstEmptySlot() const { return _Round.FirstEmptySlot(); }
  // The tile area ("GuessAnswer") and the slot row ("Blocks").
  eng::Object* TileArea() const { return _GuessAnswer.Get(); }
  eng::Object* SlotRow() const { return _Blocks.Get(); }
  // The label of a slot or tile (its own or its first descendant's), or nullptr.
  static eng::Label* LabelOf(eng::Object* o);

 private:
  // Finds the template's objects by name (see the layout contract); a missing one is logged.
  void FindParts();
  void SetLanguage();
  // Round set-up steps, in the order InitGame runs them.
  void SetQuizImage();
  void InstantiateBlocks();
  // NextGame's steps before InitGame.
  void DestroyBlocksChild();
  // Brings the tiles' and slots' objects in line with the round.
  void ShowRound();
  // A full row: right wins (taking `price` in the win's transaction), wrong flashes.
  void CheckGameEnd();
  // The win's transaction: false (refused, told) when the stored balance is below `price`.
  bool SaveWin(int32_t price, progress::WinResult& win);
  void ChangeAlphabetsColorForSeconds();
  void ChangeAlphabetsColor(eng::Color color);

  // The coin label ("X" directly followed by the balance) and the price tags.
  void SetCoinUI(int32_t coin);
  // A hint the stored balance (`coins`) cannot pay: its refusal line, the fresh balance shown and
  // how many coins are missing.
  void RefuseHint(const quiz::Hint& hint, int32_t coins);
  // A hint with nothing to do still refuses a balance below its price (as a hint that could act
  // would): true when it refused.
  bool RefuseIfShort(const quiz::Hint& hint);
  // What the screen does at a win the store has taken: the panel's variant, the coin label, the
  // held row and the reports.
  void ShowWin(const progress::WinResult& win);
  // Every BALANCE_REREAD_FRAMES frames: the coin label follows the stored balance.
  void RefreshBalance();

  // The reports to the game services and the online leaderboard, each in one place.
  static void ReportHint(const quiz::Hint& hint);
  static void ReportWin(int32_t index, const progress::WinResult& win);

  // Rewarded video (UIGameSceneVideo.cpp).
  void ShowRewardedAd();
  void HandleShowResult(ads::ShowResult result);
  void HandleRewardBasedVideoRewarded(const void* sender, const ads::Reward& args);
  void GiveCoinsWatchVideo();

  // The look of the round (UIGameSceneLook.cpp).
  void SetWordNumber();
  void SetWordCard();
  // The won row turns to its solved look and celebrates; the panel appears after the hold.
  void HoldSolvedRow();
  // Dims the price tag of every hint the balance cannot pay.
  void ShowPriceTags(int32_t coin);
  // A hint the balance cannot pay: the coin pill pulses and a toast says how many are missing.
  void ShowCoinsMissing(const quiz::Hint& hint, int32_t missing);
  void PulseCoinPill();
  void ShakeRow();
  // Shares the won word's card with the game's name; a toast says how it went.
  void ShareWord();
  // Shows the end panel once the hold is over (from Update).
  void ShowPanelAfterHold();

  // Keyboard play's steps (UIGameSceneKeys.cpp).
  void TypeLetter(char letter);
  void TypeKana(const std::u16string& kana);
  // Places `kana` (hiragana or the round's script) on the first shown tiles carrying it, all or
  // nothing; false (nothing placed) when a letter has no tile or the row has no room.
  bool PlaceKana(std::u16string_view kana);
  bool Offers(std::u16string_view kana) const;
  void ReturnLastTile();
  void MoveFocus(eng::Key key);
  void PlaceFocused();
  void ShowFocus();

  quiz::Round _Round;
  RomajiReader _Typing;
  int32_t _Focus = 0;
  bool _FocusShown = false;
  // The review rounds' words, in order, and the one on screen; empty: the list is played.
  std::vector<int32_t> _ReviewWords;
  size_t _ReviewAt = 0;
  // Game time at which the held row gives way to the end panel; negative: no hold running. The
  // next round's set-up cancels it.
  float _PanelAt = -1;
  float _RowRestX = 0;

  // The template's objects the view changes.
  eng::Handle<eng::Image> _ImgQuiz;
  eng::Handle<eng::Object> _Blocks;
  eng::Handle<eng::Object> _GuessAnswer;
  eng::Handle<eng::Object> _GameEnd;
  eng::Handle<eng::Object> _GameEndWatchVideo;
  eng::Handle<eng::Object> _GameEndComplete;
  eng::Handle<eng::Object> _GameEndRateUs;
  eng::Handle<eng::Object> _GameEndShare;
  eng::Handle<eng::Object> _BtnWatchVideo;
  eng::Handle<eng::Label> _TxtWatchVideoCoins;
  eng::Handle<eng::Label> _TxtShareCoins;
  eng::Handle<eng::Object> _GOShareTitle;
  eng::Handle<eng::Object> _GOShareCoins;
  eng::Handle<eng::Label> _TxtCoin;
  eng::Handle<eng::Label> _TxtWordNumber;
  eng::Handle<eng::Image> _ImgWordCard;
  eng::Handle<eng::Label> _TxtWordKana;
  eng::Handle<eng::Label> _TxtWordRomaji;
  eng::Handle<eng::Label> _TxtWordMeaning;
  eng::Handle<eng::Object> _CoinPill;
  // The hint buttons, in the order of the hint table.
  std::vector<eng::Handle<eng::Object>> _HintButtons;
  // The owner of the look-only motions; without it the screen simply does not move.
  eng::Handle<eng::Component> _Motion;
};
