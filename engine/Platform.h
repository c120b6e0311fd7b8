#pragma once
// What the machine offers besides pixels and sound: opening links, sharing a text, quitting,
// reachability.
#include <string>

#include "engine/Object.h"

namespace eng {

enum class Reachability { NotReachable, ViaCarrier, ViaLocalNetwork };

// How a shared text left the game: put on the clipboard, handed to the system's share sheet, or
// not at all (nothing could take it; the backend has logged why).
enum class ShareResult { Failed, Copied, Shared };

class IPlatform {
 public:
  virtual ~IPlatform() = default;
  // Hands an http or https link to the system (the World has already checked the scheme). False
  // when the system has no handler that could take it. A handler that fails later is reported
  // through World::LinkFailed.
  virtual bool OpenURL(const std::string& url) = 0;
  // Shares a short UTF-8 text (desktop: the clipboard; a browser: the share sheet, else the
  // clipboard).
  virtual ShareResult ShareText(const std::string& text) = 0;
  virtual void Quit() = 0;
  virtual Reachability GetReachability() = 0;
  // Text entry: starts the system's text input (and its input method) for a field lying at
  // `area` (canvas units, so a candidate window or an on-screen keyboard can sit beside it), or
  // ends it. Typed text then reaches World::TextInput and World::TextEditing.
  virtual void StartTextInput(const Rect& area) = 0;
  virtual void StopTextInput() = 0;
  // While a screen takes typed letters with no field (the quiz's keyboard play): a desktop keeps
  // its input method on, its candidate window beside `area`, so kana it commits reach
  // World::TextInput; a touch device does nothing, so no on-screen keyboard opens over the game
  // (the default). Null ends it; a field's own text input comes and goes as before.
  virtual void AcceptTyping(const Rect* area) { (void)area; }
};

// True for a well-formed http:// or https:// link without control characters or spaces.
bool IsOpenableUrl(const std::string& url);

}  // namespace eng
