/*
 * Registers the game's screens and prefabs in one call; the static flag makes a repeated call
 * return at once, so nothing is registered twice.
 */
#include "game/templates/Templates.h"

void RegisterAllTemplates() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterGameScreen();
  RegisterBlockTemplate();
  RegisterHomeScreen();
  RegisterPopUpTemplate();
  RegisterLoadingTemplate();
  RegisterSettingsPanel();
  RegisterCreditsPanel();
  RegisterLeaderboardPanel();
  RegisterMoreAppsPanel();
  RegisterGameServicesOverlay();
  RegisterDemoAdOverlay();
  RegisterToastTemplate();
  RegisterNameEntryPanel();
  RegisterMyWordsPanel();
}
