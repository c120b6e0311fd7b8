#pragma once
// The online leaderboard panel's controller: shows Game's `_Leaderboard` rows, read once at the
// panel's start, as one text of "name: score" lines, each ending with a line feed.
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Ui.h"
#include "game/services/Leaderboard.h"

class UILeaderboard : public eng::Component {
 public:
  void Start() override;
  void Update() override;
  void OnClickCloseMenu();

  // The board text for `rows`, in their order.
  static std::string FormatBoard(const std::vector<Leaderboard>& rows);

  eng::Handle<eng::Label> _TxtTitle;
  eng::Handle<eng::Label> _TxtLeaderboard;
  eng::Handle<eng::Animator> _Anim;

 private:
  void SetLanguage();
  void SetLeaderboard();
};
