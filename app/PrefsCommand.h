#pragma once
// `tazuline prefs list|get KEY|set KEY VALUE|delete KEY`: reads and edits the saved preferences.
#include <string>
#include <vector>

// Returns the process exit code.
int RunPrefsCommand(const std::string& dataDir, const std::vector<std::string>& args);
