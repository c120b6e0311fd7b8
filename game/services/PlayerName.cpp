#include "game/services/PlayerName.h"

#include "clients/gameservices/Records.h"
#include "engine/Log.h"
#include "game/services/GPGSManager.h"

namespace {
std::string g_current;
PlayerName::Saver g_save;
}  // namespace

void PlayerName::Install(std::string current, Saver save) {
  g_current = gs::TrimName(current);
  g_save = std::move(save);
}

const std::string& PlayerName::Current() { return g_current; }

bool PlayerName::Change(const std::string& name) {
  const std::string trimmed = gs::TrimName(name);
  if (!gs::ValidPlayerName(trimmed)) {
    eng::Log::Error("[settings] a player name needs 1 to 64 printable characters; not changed");
    return false;
  }
  bool saved = false;
  if (g_save) {
    saved = g_save(trimmed);
  } else {
    eng::Log::Error(
        "[settings] the player name cannot be saved here; it is used until the game ends");
  }
  g_current = trimmed;
  GPGSManager::SignInAs(trimmed);
  return saved;
}

void PlayerName::Reset() {
  g_current.clear();
  g_save = nullptr;
}
