#pragma once
// The online leaderboard panel's controller: shows the board's rows (Services::Board()), read at
// the panel's start and again whenever the board changes while it is open, as one text of
// "name: score" lines, each ending with a line feed; each name as
// ShownName makes it (BoardNames.h: one line, cut to fit, drawable), so a row is one line. The text
// lies in a vertical scroll view that clips it to the panel; every line has a band of ROW_PITCH
// units, and the signed-in player's own line is marked by a highlight band and scrolled into view.
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Ui.h"
#include "game/services/Leaderboard.h"
#include "game/services/ScoreBoard.h"

class UILeaderboard : public eng::Component {
 public:
  void Start() override;
  void Update() override;
  void OnClickCloseMenu();

  // The board text for `rows`, in their order, one line per row.
  static std::string FormatBoard(const std::vector<Leaderboard>& rows);

  eng::Handle<eng::Label> _TxtTitle;
  eng::Handle<eng::Label> _TxtLeaderboard;
  eng::Handle<eng::Animator> _Anim;
  // The scroll view, the content it moves (the text and the highlight), and the highlight band.
  eng::Handle<eng::ScrollView> _ScrollView;
  eng::Handle<eng::Object> _Content;
  eng::Handle<eng::Object> _Highlight;

  static constexpr float ROW_PITCH = 52;
  // The line of `rows` that is the player's own (the first row carrying the signed-in name), or
  // -1 when the player is not signed in ("Anonymous" is everyone's) or has no row.
  static int OwnRow(const std::vector<Leaderboard>& rows, const std::string& playerName);

 private:
  void SetLanguage();
  void SetLeaderboard();
  ScoreBoard::Subscription _Changes;
};
