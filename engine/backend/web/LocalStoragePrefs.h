#pragma once
// The preference store of the browser build: each value is one localStorage item, "<prefix><key>",
// holding the number in decimal. Every write goes to the storage in the call, so a page that is
// closed or reloaded right after loses nothing that was written.
//
// A write the browser refuses (a full origin, storage switched off) is one error line naming the
// key and the browser's reason; the value is then kept in memory for the rest of the page's life,
// so the game goes on with the balance the player has seen, and the next accepted write of that key
// saves it. An item that is not a 32-bit decimal number is bad data: logged, read as absent, and
// left as it is until the key is written. Delete all removes only this store's prefix.
#include <memory>
#include <string>

#include "engine/Prefs.h"
#include "engine/backend/web/LocalStorage.h"

namespace eng {

// The preferences' own prefix: the page's other stores ("tazuline:rtdb", "tazuline:gameservices:")
// share the origin's storage, and deleting every preference must leave them alone.
inline constexpr const char* PREFS_PREFIX = "tazuline:prefs:";

// The store on the page's localStorage (browser build only).
std::unique_ptr<IPrefs> OpenLocalStoragePrefs(std::string prefix = PREFS_PREFIX);
// The same store on any text storage, which must outlive it.
std::unique_ptr<IPrefs> OpenTextStoragePrefs(TextStorage& storage, std::string prefix);

}  // namespace eng
