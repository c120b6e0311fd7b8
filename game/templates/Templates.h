#pragma once
// Registers every screen and UI template of the game with the engine. Call once at start-up,
// before the first screen loads.
void RegisterAllTemplates();

// One function per template file.
void RegisterGameScreen();
void RegisterBlockTemplate();
void RegisterHomeScreen();
void RegisterPopUpTemplate();
void RegisterLoadingTemplate();
void RegisterSettingsPanel();
void RegisterCreditsPanel();
void RegisterLeaderboardPanel();
void RegisterMoreAppsPanel();
void RegisterGameServicesOverlay();
void RegisterDemoAdOverlay();
void RegisterToastTemplate();
void RegisterNameEntryPanel();
void RegisterMyWordsPanel();
