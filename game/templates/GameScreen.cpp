// The "Game" screen: the quiz picture on a card, the answer slots, twelve letter tiles in two
// rows of six, the word's number and the coin counter, the three hint buttons, and the
// end-of-round panel: the word card above its four variants. The quiz screen (UIGameScene) finds
// the objects it shows the round on by these names.
#include "engine/Templates.h"
#include "engine/World.h"
#include "game/quiz/Hints.h"
#include "game/quiz/QuizMotion.h"
#include "game/quiz/UIBtnGuessAnswer.h"
#include "game/quiz/UIGameScene.h"
#include "game/state/Const.h"
#include "game/templates/Style.h"
#include "game/templates/Templates.h"

using eng::Object;
using eng::Vec2;

namespace {
constexpr int TILE_COUNT = 12;
constexpr int TILE_COLUMNS = 6;
// The screen from top to bottom (canvas y, centre origin): top bar -590, picture -262, hints 72,
// answer slots 204, tiles 440 (two rows), leaving a margin at the bottom for thumbs.
constexpr float TILE_W = 106, TILE_H = 112, TILE_GAP_X = 10, TILE_GAP_Y = 18;
constexpr float PICTURE_Y = -262, PICTURE_CARD = 520, HINTS_Y = 72, SLOTS_Y = 204, TILES_Y = 440;

// A small coin row: the coin icon and a label "X 50".
eng::Label* CoinRow(Object* parent, const std::string& rowName, const std::string& labelName,
                    Vec2 pos) {
  Object* row = style::Node(parent, rowName, pos, {240, 70});
  Object* pill = style::Node(row, "Pill", {0, 0}, {240, 70});
  style::Fill(pill, style::SLOT, 35)->raycastTarget = false;
  style::Icon(row, "Coin", "UI/coin", {-78, 0}, {60, 60});
  auto* label = style::Text(row, labelName, "", 42, style::TEXT, {26, 0}, {150, 70});
  label->bold = true;
  label->wrap = false;
  return label;
}

Object* Variant(Object* card, const std::string& name) {
  Object* v = style::Stretch(card, name);
  return v;
}
}  // namespace

void RegisterGameScreen() {
  eng::Templates::RegisterScreen(Const::SCENE_GAME, [](eng::World& w) {
    Object* root = style::Screen(w, "GameScene");
    w.SetBackdrop(style::LETTERBOX);
    style::Fill(root, style::BACKGROUND);
    auto* scene = root->AddComponent<UIGameScene>();
    root->AddComponent<QuizMotion>();

    // Top bar: back, title band, coins.
    Object* band = style::Node(root, "TopBand", {0, -590}, {720, 100});
    style::Fill(band, style::BACKGROUND_BAND)->raycastTarget = false;
    Object* back =
        style::ButtonBox(root, "BtnBackTop", {-296, -592}, {88, 76}, style::SECONDARY, 26);
    style::Icon(back, "Icon", "UI/back", {0, 0}, {52, 52});
    back->GetComponent<eng::Button>()->Bind(scene, &UIGameScene::OnClickBack);
    // The balance pill: the coin overlaps its left end, the label is centred in the rest.
    Object* coinBox = style::Node(root, "CoinBox", {220, -592}, {240, 70});
    style::Fill(coinBox, style::CARD, 35);
    style::Icon(coinBox, "Coin", "UI/coin", {-112, 0}, {76, 76});
    auto* txtCoin = style::Text(coinBox, "TxtCoin", "", 42, style::TEXT, {18, 0}, {196, 70});
    txtCoin->bold = true;
    txtCoin->wrap = false;
    // Where the player is in the list: "12 / 167", between the back button and the coins.
    auto* txtWordNumber =
        style::Text(root, "TxtWordNumber", "", 38, style::TEXT, {-84, -592}, {240, 70});
    txtWordNumber->bold = true;
    txtWordNumber->wrap = false;

    // The picture, large and centred, on a card that keeps white and grey pictures apart from
    // the background.
    style::Shadow(root, {0, PICTURE_Y}, {PICTURE_CARD, PICTURE_CARD}, 44);
    Object* card = style::Node(root, "QuizCard", {0, PICTURE_Y}, {PICTURE_CARD, PICTURE_CARD});
    style::Fill(card, style::CARD, 44);
    Object* frame = style::Node(card, "Frame", {0, 0}, {PICTURE_CARD - 36, PICTURE_CARD - 36});
    style::Fill(frame, style::PICTURE_MAT, 30)->raycastTarget = false;
    Object* img = style::Node(card, "ImgQuiz", {0, 0}, {PICTURE_CARD - 64, PICTURE_CARD - 64});
    auto* imgQuiz = img->AddComponent<eng::Image>();
    imgQuiz->raycastTarget = false;

    // The hint buttons, one per row of the hint table, left to right; each shows its price on a
    // small coin tag.
    const std::vector<quiz::Hint>& hints = quiz::Hints();
    const float hintsLeft = -110.0f * static_cast<float>(hints.size() - 1);
    for (size_t i = 0; i < hints.size(); ++i) {
      const quiz::Hint& hint = hints[i];
      Object* b =
          style::ButtonBox(root, hint.button, {hintsLeft + 220 * static_cast<float>(i), HINTS_Y},
                           {196, 92}, hint.colour, 46);
      style::Icon(b, "Icon", hint.icon, {-50, 0}, {62, 62});
      Object* tag = style::Node(b, "PriceTag", {36, 0}, {96, 56});
      style::Fill(tag, eng::Color{0, 0, 0, 0.16f}, 28)->raycastTarget = false;
      style::Icon(tag, "Coin", "UI/coin", {-24, 0}, {36, 36});
      auto* price = style::Text(tag, "Price", std::to_string(hint.price), 36, style::TEXT_LIGHT,
                                {16, 0}, {60, 56});
      price->bold = true;
      price->wrap = false;
      b->GetComponent<eng::Button>()->BindFunction(
          [self = eng::Handle<UIGameScene>(scene), id = hint.id] {
            if (UIGameScene* s = self.Get()) s->PressHint(id);
          });
    }

    // Answer slots: one row, filled per round from "Prefabs/Block" (eight fit the width).
    Object* blocks = style::Node(root, "Blocks", {0, SLOTS_Y}, {704, 104});
    auto* blockGrid = blocks->AddComponent<eng::GridLayout>();
    blockGrid->cellSize = {80, 100};
    blockGrid->spacing = {8, 0};
    blockGrid->constraint = eng::GridLayout::Constraint::FixedRowCount;
    blockGrid->constraintCount = 1;

    // Letter tiles: two rows of six at fixed places, so a tile that goes into a slot leaves a gap
    // and the others stay where the player saw them (a grid layout would close up the gaps).
    // Each tile is a raised key: a darker base under a white face, the letter on the face.
    Object* tiles =
        style::Node(root, "GuessAnswer", {0, TILES_Y}, {700, 2 * TILE_H + TILE_GAP_Y + 8});
    for (int i = 0; i < TILE_COUNT; ++i) {
      const int col = i % TILE_COLUMNS, row = i / TILE_COLUMNS;
      const int rows = (TILE_COUNT + TILE_COLUMNS - 1) / TILE_COLUMNS;
      const float x = (col - (TILE_COLUMNS - 1) / 2.0f) * (TILE_W + TILE_GAP_X);
      const float y = (row - (rows - 1) / 2.0f) * (TILE_H + TILE_GAP_Y);
      Object* tile = style::Node(tiles, "Tile" + std::to_string(i), {x, y}, {TILE_W, TILE_H});
      style::Fill(tile, style::CARD, 24)->invisible = true;  // the hit area
      // The keyboard's focus: a ring around the key, under it, shown on one tile at a time.
      Object* focus = style::Node(tile, "Focus", {0, 0}, {TILE_W + 14, TILE_H + 18});
      style::Fill(focus, style::PRIMARY, 30)->raycastTarget = false;
      focus->SetShown(false);
      Object* base = style::Node(tile, "Base", {0, 4}, {TILE_W, TILE_H});
      style::Fill(base, style::TILE_BASE, 24)->raycastTarget = false;
      Object* face = style::Node(tile, "Face", {0, -3}, {TILE_W, TILE_H - 6});
      style::Fill(face, style::CARD, 24)->raycastTarget = false;
      auto* label = style::Text(tile, "Text", "", 62, style::TEXT, {0, -6}, {TILE_W, TILE_H});
      label->bold = true;
      auto* ctl = tile->AddComponent<UIBtnGuessAnswer>();
      tile->AddComponent<eng::Button>()->Bind(ctl, &UIBtnGuessAnswer::OnClickBtnGuessAnswer);
    }

    // The end-of-round panel, over everything. It is hidden and shown again every round, so its
    // pop replays on each show. At its top the word card (the picture small, the answer in kana,
    // its romaji and its meaning), shown in every variant; below it each variant: a heading (room
    // for two lines of Thai at 1.5 line spacing), a picture, the coin reward, the main button,
    // and the way on.
    Object* end = style::Stretch(root, "GameEnd");
    Object* body = style::PanelBody(end, {600, 960});
    Object* panel = body->FindChild("Card");
    style::PanelAnimator(body, true);
    Object* wordCard = style::Node(panel, "WordCard", {0, -340}, {548, 220});
    style::Fill(wordCard, style::PICTURE_MAT, 30)->raycastTarget = false;
    Object* cardPicture = style::Node(wordCard, "ImgWordCard", {-178, 0}, {176, 176});
    auto* imgWordCard = cardPicture->AddComponent<eng::Image>();
    imgWordCard->raycastTarget = false;
    auto* txtWordKana =
        style::Text(wordCard, "TxtWordKana", "", 72, style::TEXT, {92, -52}, {340, 96});
    txtWordKana->bold = true;
    txtWordKana->wrap = false;
    auto* txtWordRomaji =
        style::Text(wordCard, "TxtWordRomaji", "", 36, style::SECONDARY_TEXT, {92, 18}, {340, 52});
    txtWordRomaji->bold = true;
    txtWordRomaji->wrap = false;
    auto* txtWordMeaning =
        style::Text(wordCard, "TxtWordMeaning", "", 36, style::TEXT, {92, 70}, {340, 56});
    txtWordMeaning->wrap = false;
    constexpr float HEAD_Y = -108, ART_Y = 40, COINS_Y = 132, MAIN_Y = 236, NEXT_Y = 354;
    const Vec2 HEAD_BOX{540, 170}, MAIN_BTN{420, 100}, NEXT_BTN{420, 88};
    auto heading = [](Object* parent, const std::string& name, Vec2 pos, Vec2 box) {
      auto* label = style::Text(parent, name, "", 42, style::PRIMARY, pos, box);
      label->bold = true;
      return label;
    };

    // Watch-video variant.
    Object* watch = Variant(panel, "GameEndWatchVideo");
    heading(watch, "TxtFreeCoinsWatchVideo", {0, HEAD_Y}, HEAD_BOX);
    style::Icon(watch, "Video", "UI/video", {0, ART_Y}, {104, 104});
    CoinRow(watch, "WatchCoins", "TxtWatchVideoCoins", {0, COINS_Y});
    Object* btnWatch = style::CaptionButton(watch, "BtnWatchVideo", {0, MAIN_Y}, MAIN_BTN,
                                            style::GREEN, "TxtBtnWatch", "", "UI/video", 38);
    btnWatch->GetComponent<eng::Button>()->Bind(scene, &UIGameScene::OnClickWatchVideo);
    Object* btnNext = style::CaptionButton(watch, "BtnNext", {0, NEXT_Y}, NEXT_BTN,
                                           style::SECONDARY, "TxtBtnNext", "");
    btnNext->GetComponent<eng::Button>()->Bind(scene, &UIGameScene::OnClickNext);

    // Share variant.
    Object* share = Variant(panel, "GameEndShare");
    Object* shareTitle = style::Node(share, "GOShareTitle", {0, HEAD_Y}, HEAD_BOX);
    heading(shareTitle, "TxtFreeCoinShare", {0, 0}, HEAD_BOX);
    style::Icon(share, "ShareArt", "UI/share", {0, ART_Y}, {96, 96});
    Object* shareCoins = style::Node(share, "GOShareCoins", {0, COINS_Y}, {300, 70});
    CoinRow(shareCoins, "ShareCoins", "TxtShareCoins", {0, 0});
    Object* btnShare = style::CaptionButton(share, "BtnShare", {0, MAIN_Y}, MAIN_BTN, style::GREEN,
                                            "TxtBtnShare", "", "UI/share", 38);
    btnShare->GetComponent<eng::Button>()->Bind(scene, &UIGameScene::OnClickShare);
    Object* btnShareNext = style::CaptionButton(share, "BtnShareNext", {0, NEXT_Y}, NEXT_BTN,
                                                style::SECONDARY, "TxtBtnShareNext", "");
    btnShareNext->GetComponent<eng::Button>()->Bind(scene, &UIGameScene::OnClickNext);

    // Rate-us variant (part of the panel; never shown by the rules of a win).
    Object* rate = Variant(panel, "GameEndRateUs");
    // Its text is the longest of the headings: smaller, in a taller box reaching to the art.
    auto* txtRateHead = heading(rate, "TxtFreeCoinRateUs", {0, HEAD_Y - 4}, {560, 194});
    txtRateHead->fontSize = 30;
    style::Icon(rate, "RateArt", "UI/star", {0, ART_Y}, {100, 100});
    CoinRow(rate, "RateCoins", "TxtRateUsCoins", {0, COINS_Y});
    Object* btnRate = style::CaptionButton(rate, "BtnRateUs", {0, MAIN_Y}, MAIN_BTN, style::GOLD,
                                           "TxtBtnRateUs", "", "UI/star", 38);
    btnRate->GetComponent<eng::Button>()->Bind(scene, &UIGameScene::OnClickRateUs);
    Object* btnRateNext = style::CaptionButton(rate, "BtnNextRateUs", {0, NEXT_Y}, NEXT_BTN,
                                               style::SECONDARY, "TxtNextRateUs", "");
    btnRateNext->GetComponent<eng::Button>()->Bind(scene, &UIGameScene::OnClickNext);

    // Game-complete variant.
    Object* complete = Variant(panel, "GameEndComplete");
    style::Icon(complete, "Trophy", "UI/trophy", {0, -130}, {120, 120});
    auto* txtComplete =
        style::Text(complete, "TxtGameComplete", "", 34, style::TEXT, {0, 50}, {520, 200});
    txtComplete->bold = true;
    Object* btnRateComplete =
        style::CaptionButton(complete, "BtnRateUsGameComplete", {0, MAIN_Y}, MAIN_BTN, style::GOLD,
                             "TxtBtnRateUsGameComplete", "", "UI/star", 38);
    btnRateComplete->GetComponent<eng::Button>()->Bind(scene, &UIGameScene::OnClickRateUs);
    Object* btnBack = style::CaptionButton(complete, "BtnBack", {0, NEXT_Y}, NEXT_BTN,
                                           style::SECONDARY, "TxtBtnBack", "", "UI/back");
    btnBack->GetComponent<eng::Button>()->Bind(scene, &UIGameScene::OnClickBack);
    rate->SetShown(false);
    complete->SetShown(false);
    end->SetShown(false);
  });
}
