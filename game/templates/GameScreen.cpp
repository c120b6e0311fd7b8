// The "Game" screen: the quiz picture on a card, the answer slots, twelve letter tiles in two
// rows of six, the coin counter, the three hint buttons, and the end-of-round panel with its
// four variants. Objects a controller holds are named after the field without its underscore.
#include "engine/Templates.h"
#include "engine/World.h"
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
constexpr float TILE_SIZE = 100, TILE_GAP_X = 12, TILE_GAP_Y = 16;

// A small coin row: the coin icon and a label "X 50".
eng::Label* CoinRow(Object* parent, const std::string& rowName, const std::string& labelName, Vec2 pos) {
  Object* row = style::Node(parent, rowName, pos, {220, 64});
  style::Icon(row, "Coin", "UI/coin", {-60, 0}, {56, 56});
  auto* label = style::Text(row, labelName, "", 40, style::TEXT, {30, 0}, {130, 64});
  label->hAlign = eng::HAlign::Left;
  label->bold = true;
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
    style::Fill(root, style::BACKGROUND);
    auto* scene = root->AddComponent<UIGameScene>();

    // Top bar: back, title band, coins.
    Object* band = style::Node(root, "TopBand", {0, -590}, {720, 100});
    style::Fill(band, style::BACKGROUND_BAND)->raycastTarget = false;
    Object* back = style::ButtonBox(root, "BtnBackTop", {-300, -590}, {84, 76}, style::SECONDARY, 24);
    style::Icon(back, "Icon", "UI/back", {0, 0}, {52, 52});
    back->GetComponent<eng::Button>()->Bind(scene, &UIGameScene::OnClickBack);
    Object* coinBox = style::Node(root, "CoinBox", {210, -590}, {260, 72});
    style::Fill(coinBox, style::CARD, 36);
    style::Icon(coinBox, "Coin", "UI/coin", {-96, 0}, {56, 56});
    auto* txtCoin = style::Text(coinBox, "TxtCoin", "", 40, style::TEXT, {24, 0}, {180, 72});
    txtCoin->bold = true;

    // The picture on a card that keeps white and grey pictures apart from the background.
    style::Shadow(root, {0, -290}, {460, 460}, 40);
    Object* card = style::Node(root, "QuizCard", {0, -290}, {460, 460});
    style::Fill(card, style::CARD, 40);
    Object* frame = style::Node(card, "Frame", {0, 0}, {424, 424});
    style::Fill(frame, eng::Color::Rgb255(0xF4, 0xEE, 0xE4), 28)->raycastTarget = false;
    Object* img = style::Node(card, "ImgQuiz", {0, 0}, {400, 400});
    auto* imgQuiz = img->AddComponent<eng::Image>();
    imgQuiz->raycastTarget = false;

    // Hints: remove a wrong letter (5), reveal the next letter (15), solve (30).
    struct Hint {
      const char* name;
      const char* icon;
      int price;
      eng::Color color;
      void (UIGameScene::*handler)();
    } hints[] = {
        {"BtnRemoveLetter", "UI/bomb", Const::VALUE_HINT_REMOVE_LETTER, style::RED, &UIGameScene::OnClickBomb},
        {"BtnHintLetter", "UI/hint", Const::VALUE_HINT_A_LETTER, style::SECONDARY, &UIGameScene::OnClickHint},
        {"BtnSolveQuiz", "UI/bulb", Const::VALUE_SOLVED_QUIZ, style::PURPLE, &UIGameScene::OnClickLightBulb},
    };
    for (int i = 0; i < 3; ++i) {
      Object* b = style::ButtonBox(root, hints[i].name, {-200.0f + 200 * i, 0}, {170, 84}, hints[i].color, 42);
      style::Icon(b, "Icon", hints[i].icon, {-42, 0}, {56, 56});
      style::Icon(b, "Coin", "UI/coin", {18, 0}, {30, 30});
      auto* price = style::Text(b, "Price", std::to_string(hints[i].price), 34, style::TEXT_LIGHT, {52, 0}, {60, 84});
      price->bold = true;
      b->GetComponent<eng::Button>()->Bind(scene, hints[i].handler);
    }

    // Answer slots: one row, filled per round from "Prefabs/Block".
    Object* blocks = style::Node(root, "Blocks", {0, 140}, {700, 100});
    auto* blockGrid = blocks->AddComponent<eng::GridLayout>();
    blockGrid->cellSize = {80, 92};
    blockGrid->spacing = {8, 0};
    blockGrid->constraint = eng::GridLayout::Constraint::FixedRowCount;
    blockGrid->constraintCount = 1;

    // Letter tiles: two rows of six at fixed places, so a tile that goes into a slot leaves a gap
    // and the others stay where the player saw them (a grid layout would close up the gaps).
    Object* tiles = style::Node(root, "GuessAnswer", {0, 370}, {680, 230});
    for (int i = 0; i < TILE_COUNT; ++i) {
      const int col = i % TILE_COLUMNS, row = i / TILE_COLUMNS;
      const int rows = (TILE_COUNT + TILE_COLUMNS - 1) / TILE_COLUMNS;
      const float x = (col - (TILE_COLUMNS - 1) / 2.0f) * (TILE_SIZE + TILE_GAP_X);
      const float y = (row - (rows - 1) / 2.0f) * (TILE_SIZE + TILE_GAP_Y);
      Object* tile = style::Node(tiles, "Tile" + std::to_string(i), {x, y}, {TILE_SIZE, TILE_SIZE});
      style::Fill(tile, style::CARD, 22);
      Object* edge = style::Node(tile, "Edge", {0, 44}, {88, 8});
      style::Fill(edge, style::CARD_EDGE, 4)->raycastTarget = false;
      auto* label = style::Text(tile, "Text", "", 56, style::TEXT, {0, -4}, {100, 100});
      label->bold = true;
      auto* ctl = tile->AddComponent<UIBtnGuessAnswer>();
      tile->AddComponent<eng::Button>()->Bind(ctl, &UIBtnGuessAnswer::OnClickBtnGuessAnswer);
    }

    // The end-of-round panel, over everything.
    Object* end = style::Stretch(root, "GameEnd");
    Object* body = style::PanelBody(end, {600, 640});
    Object* panel = body->FindChild("Card");
    style::PanelAnimator(body);

    // Watch-video variant.
    Object* watch = Variant(panel, "GameEndWatchVideo");
    auto* txtWatchHead = style::Text(watch, "TxtFreeCoinsWatchVideo", "", 44, style::PRIMARY, {0, -190}, {540, 140});
    txtWatchHead->bold = true;
    style::Icon(watch, "Video", "UI/video", {0, -60}, {110, 110});
    auto* txtWatchCoins = CoinRow(watch, "WatchCoins", "TxtWatchVideoCoins", {0, 40});
    Object* btnWatch = style::CaptionButton(watch, "BtnWatchVideo", {0, 140}, {400, 96}, style::GREEN, "TxtBtnWatch", "", "UI/video");
    btnWatch->GetComponent<eng::Button>()->Bind(scene, &UIGameScene::OnClickWatchVideo);
    Object* btnNext = style::CaptionButton(watch, "BtnNext", {0, 250}, {400, 84}, style::SECONDARY, "TxtBtnNext", "");
    btnNext->GetComponent<eng::Button>()->Bind(scene, &UIGameScene::OnClickNext);

    // Share variant.
    Object* share = Variant(panel, "GameEndShare");
    Object* shareTitle = style::Node(share, "GOShareTitle", {0, -170}, {540, 160});
    auto* txtShareHead = style::Text(shareTitle, "TxtFreeCoinShare", "", 44, style::PRIMARY, {0, 0}, {540, 160});
    txtShareHead->bold = true;
    Object* shareCoins = style::Node(share, "GOShareCoins", {0, -40}, {300, 70});
    auto* txtShareCoins = CoinRow(shareCoins, "ShareCoins", "TxtShareCoins", {0, 0});
    Object* btnShare = style::CaptionButton(share, "BtnShare", {0, 90}, {400, 96}, style::GREEN, "TxtBtnShare", "", "UI/share");
    btnShare->GetComponent<eng::Button>()->Bind(scene, &UIGameScene::OnClickShare);
    Object* btnShareNext = style::CaptionButton(share, "BtnShareNext", {0, 210}, {400, 84}, style::SECONDARY, "TxtBtnShareNext", "");
    btnShareNext->GetComponent<eng::Button>()->Bind(scene, &UIGameScene::OnClickNext);

    // Rate-us variant (part of the panel; never shown by the rules of a win).
    Object* rate = Variant(panel, "GameEndRateUs");
    auto* txtRateHead = style::Text(rate, "TxtFreeCoinRateUs", "", 38, style::PRIMARY, {0, -170}, {540, 180});
    txtRateHead->bold = true;
    auto* txtRateCoins = CoinRow(rate, "RateCoins", "TxtRateUsCoins", {0, -40});
    Object* btnRate = style::CaptionButton(rate, "BtnRateUs", {0, 90}, {400, 96}, style::GOLD, "TxtBtnRateUs", "", "UI/star");
    btnRate->GetComponent<eng::Button>()->Bind(scene, &UIGameScene::OnClickRateUs);
    Object* btnRateNext = style::CaptionButton(rate, "BtnNextRateUs", {0, 210}, {400, 84}, style::SECONDARY, "TxtNextRateUs", "");
    btnRateNext->GetComponent<eng::Button>()->Bind(scene, &UIGameScene::OnClickNext);

    // Game-complete variant.
    Object* complete = Variant(panel, "GameEndComplete");
    style::Icon(complete, "Trophy", "UI/trophy", {0, -200}, {140, 140});
    auto* txtComplete = style::Text(complete, "TxtGameComplete", "", 38, style::TEXT, {0, -40}, {540, 170});
    txtComplete->bold = true;
    Object* btnRateComplete = style::CaptionButton(complete, "BtnRateUsGameComplete", {0, 110}, {400, 96}, style::GOLD, "TxtBtnRateUsGameComplete", "", "UI/star");
    btnRateComplete->GetComponent<eng::Button>()->Bind(scene, &UIGameScene::OnClickRateUs);
    Object* btnBack = style::CaptionButton(complete, "BtnBack", {0, 230}, {400, 84}, style::SECONDARY, "TxtBtnBack", "", "UI/back");
    btnBack->GetComponent<eng::Button>()->Bind(scene, &UIGameScene::OnClickBack);
    rate->SetShown(false);
    complete->SetShown(false);
    end->SetShown(false);

    scene->_ImgQuiz = imgQuiz;
    scene->_Blocks = blocks;
    scene->_GuessAnswer = tiles;
    scene->_GameEnd = end;
    scene->_GameEndWatchVideo = watch;
    scene->_GameEndComplete = complete;
    scene->_BtnWatchVideo = btnWatch;
    scene->_TxtWatchVideoCoins = txtWatchCoins;
    scene->_TxtRateUsCoins = txtRateCoins;
    scene->_TxtShareCoins = txtShareCoins;
    scene->_GOShareTitle = shareTitle;
    scene->_GOShareCoins = shareCoins;
    scene->_GameEndRateUs = rate;
    scene->_GameEndShare = share;
    scene->_TxtCoin = txtCoin;
    scene->_TxtFreeCoinsWatchVideo = txtWatchHead;
    scene->_TxtBtnWatch = btnWatch->FindDescendant("TxtBtnWatch")->GetComponent<eng::Label>();
    scene->_TxtBtnNext = btnNext->FindDescendant("TxtBtnNext")->GetComponent<eng::Label>();
    scene->_TxtGameComplete = txtComplete;
    scene->_TxtBtnBack = btnBack->FindDescendant("TxtBtnBack")->GetComponent<eng::Label>();
    scene->_TxtBtnRateUsGameComplete = btnRateComplete->FindDescendant("TxtBtnRateUsGameComplete")->GetComponent<eng::Label>();
    scene->_TxtFreeCoinRateUs = txtRateHead;
    scene->_TxtBtnRateUs = btnRate->FindDescendant("TxtBtnRateUs")->GetComponent<eng::Label>();
    scene->_TxtNextRateUs = btnRateNext->FindDescendant("TxtNextRateUs")->GetComponent<eng::Label>();
    scene->_TxtFreeCoinShare = txtShareHead;
    scene->_TxtBtnShare = btnShare->FindDescendant("TxtBtnShare")->GetComponent<eng::Label>();
    scene->_TxtBtnShareNext = btnShareNext->FindDescendant("TxtBtnShareNext")->GetComponent<eng::Label>();
  });
}
