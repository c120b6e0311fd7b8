#pragma once
// The player's name for the game services, as the settings file keeps it. The app installs the
// name it read and how to save a new one (the settings file, rewritten with its other keys kept);
// the settings panel's name entry changes it, which saves it and signs the game services in with
// it at once. Main thread only.
#include <functional>
#include <string>

class PlayerName {
 public:
  PlayerName() = delete;

  using Saver = std::function<bool(const std::string& name)>;
  // Called by Services::Setup before the first screen; without it nothing is saved (logged on
  // Change).
  static void Install(std::string current, Saver save);
  // The name in force ("" when none was set).
  static const std::string& Current();
  // Takes `name` (trimmed; it must be a usable player name), saves it and signs the game services
  // in with it. False when it could not be saved (logged); the name is still used until the game
  // ends. A name the game services refuse is not taken (false, nothing changes).
  static bool Change(const std::string& name);
  // No name and no saver (Services::Cleanup).
  static void Reset();
};
