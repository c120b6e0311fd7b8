#pragma once
// The desktop game services' screens (achievements, leaderboards): a panel that lists what the
// client handed over, one row per entry with a check or cross, closed like every other panel.
#include "clients/gameservices/GameServices.h"
#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Ui.h"

class UIGameServicesOverlay : public eng::Component {
 public:
  // Main thread: opens the panel "GameServicesOverlay" with `screen`, replacing one already open.
  static eng::Object* Show(const gs::Screen& screen);

  void Update() override;
  void OnClickCloseMenu();
  // Lists the screen in the saved language: the title, the note and each row's name and status
  // are the game's own texts; a row the game does not know keeps the client's name for it.
  void Fill(const gs::Screen& screen);
  static std::string TitleOf(const gs::Screen& screen);
  static std::string NoteOf(const gs::Screen& screen);
  static std::string RowTitle(const gs::ScreenRow& row);
  static std::string RowDetail(const gs::ScreenRow& row);

 private:
  void FitCard(float rowsHeight);

 public:
  eng::Handle<eng::Label> _TxtTitle;
  eng::Handle<eng::Label> _TxtNote;
  eng::Handle<eng::Object> _Rows;
  eng::Handle<eng::Animator> _Anim;

  inline static const std::string PREFAB_PATH = "Prefabs/GameServicesOverlay";
  inline static const std::string PREFAB_NAME = "GameServicesOverlay";
  static constexpr float ROW_WIDTH = 540;
  static constexpr float ROW_HEIGHT = 78;
  static constexpr float ROW_GAP = 12;
  static constexpr float MIN_CARD_HEIGHT = 420;
};
