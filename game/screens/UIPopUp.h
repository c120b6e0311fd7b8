#pragma once
// The message pop-up's controller: a message, an OK button and a Cancel button whose handlers the
// caller installs. The pop-up never closes itself; the handler that Helper::PopUp installs does.
#include <functional>
#include <string>

#include "engine/Object.h"
#include "engine/Ui.h"

class UIPopUp : public eng::Component {
 public:
  using OKButton = std::function<void()>;
  using CancelButton = std::function<void()>;

  // One button: OK centred (local x 0) with caption `OKMsg`; Cancel hidden.
  void PopUpInit(const std::string& msg, OKButton OKDelegate, const std::string& OKMsg);
  // Two buttons: OK moved to local x -130, Cancel shown where the template put it.
  void PopUpInit(const std::string& msg, OKButton OKDelegate, const std::string& OKMsg,
                 CancelButton CancelDelegate, const std::string& CancelMsg);
  void OnClickOKButton();
  void OnClickCancelButton();
  // Both buttons stop reacting to presses; nothing turns them back on.
  void DisableButton();
  // Destroys the object carrying this controller, with everything below it.
  void DestroyPopup();

  eng::Handle<eng::Label> _Text;
  eng::Handle<eng::Button> _OK;
  eng::Handle<eng::Button> _Cancel;
  OKButton OKButtonHandler;
  CancelButton CancelButtonHandler;

 private:
  static void SetCaption(eng::Button* button, const std::string& text);
};
