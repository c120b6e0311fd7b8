#pragma once
// The game's look in one place: the palette, the font, and small builders that the screen and
// panel templates share, so every screen has the same rounded, warm style. Templates only build
// trees; they hold no game logic.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Object.h"
#include "engine/Ui.h"

namespace style {

// Palette.
inline const eng::Color BACKGROUND = eng::Color::Rgb255(0xFD, 0xF3, 0xE1);
// The window around the canvas (the letterbox of a window shaped unlike a phone): a quiet,
// slightly deeper shade of the background, so the game's edge reads as part of the page.
inline const eng::Color LETTERBOX = eng::Color::Rgb255(0xF6, 0xE8, 0xD0);
inline const eng::Color BACKGROUND_BAND = eng::Color::Rgb255(0xFF, 0xD9, 0x9E);
inline const eng::Color PRIMARY = eng::Color::Rgb255(0xFF, 0x8A, 0x3D);
inline const eng::Color SECONDARY = eng::Color::Rgb255(0x3D, 0xA5, 0xF4);
// SECONDARY's hue deepened for text a learner reads on the light card and mat colours: at least
// 4.5:1 against them (SECONDARY itself is a fill colour; as text on the mat it is 2.3:1).
inline const eng::Color SECONDARY_TEXT = eng::Color::Rgb255(0x0A, 0x67, 0xAE);
inline const eng::Color GREEN = eng::Color::Rgb255(0x2E, 0xCC, 0x71);
inline const eng::Color PURPLE = eng::Color::Rgb255(0x9B, 0x6B, 0xF2);
inline const eng::Color RED = eng::Color::Rgb255(0xF0, 0x55, 0x4E);
inline const eng::Color GOLD = eng::Color::Rgb255(0xFF, 0xC1, 0x2E);
inline const eng::Color TEXT = eng::Color::Rgb255(0x3B, 0x2F, 0x2F);
inline const eng::Color TEXT_LIGHT = eng::Color::Rgb255(0xFF, 0xFF, 0xFF);
inline const eng::Color CARD = eng::Color::Rgb255(0xFF, 0xFF, 0xFF);
inline const eng::Color CARD_EDGE = eng::Color::Rgb255(0xE8, 0xD5, 0xB5);
inline const eng::Color SLOT = eng::Color::Rgb255(0xFF, 0xE7, 0xC2);
inline const eng::Color SLOT_RIM = eng::Color::Rgb255(0xF2, 0xCB, 0x93);
inline const eng::Color TILE_BASE = eng::Color::Rgb255(0xE3, 0xC9, 0xA2);
inline const eng::Color PICTURE_MAT = eng::Color::Rgb255(0xF4, 0xEE, 0xE4);
inline const eng::Color SLOT_TEXT = eng::Color::Rgb255(50, 50, 50);
inline const eng::Color SHADOW{0, 0, 0, 0.14f};
inline const eng::Color DIM{0.12f, 0.08f, 0.05f, 0.6f};
inline const std::string FONT = "Fonts/Nikumaru";

// The least hit area of anything a finger presses, in canvas units: 44 CSS px on a phone 360 px
// wide, where the 720-unit canvas is drawn at half scale.
inline constexpr float MIN_HIT = 88;
// The least font size of any text a learner reads, in canvas units: 14 CSS px on a phone 360 px
// wide (half scale), below which Thai's marks blur (เข้า reads as ผ้า). A label that shrinks to
// fit stops here, and its box is sized to hold it.
inline constexpr float MIN_TEXT_SIZE = 28;

// A child centred on its parent's centre, offset by `pos`, of `size`.
eng::Object* Node(eng::Object* parent, const std::string& name, eng::Vec2 pos, eng::Vec2 size);
// A child stretched over its parent.
eng::Object* Stretch(eng::Object* parent, const std::string& name);
// A top-level object stretched over the canvas.
eng::Object* Screen(eng::World& world, const std::string& name);
// A child of `size` centred across its parent and hanging from the parent's top edge.
eng::Object* TopNode(eng::Object* parent, const std::string& name, eng::Vec2 size);
// A vertical scroll view `name` at `pos` of `size`, with its content `contentName` (the view's size
// to begin with) hanging from the view's top edge as TopNode places it.
eng::ScrollView* VerticalScroll(eng::Object* parent, const std::string& name, eng::Vec2 pos,
                                eng::Vec2 size, const std::string& contentName);
// The centres of `count` cells laid out in rows of at most `columns`, left to right and top to
// bottom, each row centred on x = 0 (a last row that is not full too); cells `pitch` apart, the
// first row at y = `firstRowY`.
std::vector<eng::Vec2> CentredRows(size_t count, int columns, eng::Vec2 pitch, float firstRowY);
// A filled rounded rectangle on `o`.
eng::Image* Fill(eng::Object* o, eng::Color color, float radius = 0);
// A soft drop shadow under a rounded rectangle of `size` at `pos` (added before it: drawn below).
void Shadow(eng::Object* parent, eng::Vec2 pos, eng::Vec2 size, float radius);
// A label child.
eng::Label* Text(eng::Object* parent, const std::string& name, const std::string& text, float size,
                 eng::Color color, eng::Vec2 pos, eng::Vec2 box);
// A picture from the game's UI icons; quietly nothing when the picture is not installed.
eng::Image* Icon(eng::Object* parent, const std::string& name, const std::string& path,
                 eng::Vec2 pos, eng::Vec2 size);
// `c` darkened by `k` (0: unchanged, 1: black), alpha kept.
eng::Color Darker(eng::Color c, float k);
// Gives a pressable object a hit area of at least `least` (centred on it) without changing its
// look: when its rectangle is smaller, an invisible raycast target "HitArea" of that size becomes
// its first child (call it before adding any other), so a press there goes to the object (the
// nearest button above the target) and the object's own children stay over it. The padding reaches
// beyond the object, so controls set closer than the padding must leave it off or lose presses to
// their later neighbours.
void PadHitArea(eng::Object* control, eng::Vec2 least = {MIN_HIT, MIN_HIT});
// A raised rounded button: the returned object carries the Button and an invisible hit-area
// Image (padded to MIN_HIT by PadHitArea); below its later children lie "Base" (a darker rim
// showing under the face, a thick bottom edge) and "Face" (the colour). Both move and hide with
// the button.
eng::Object* ButtonBox(eng::Object* parent, const std::string& name, eng::Vec2 pos, eng::Vec2 size,
                       eng::Color color, float radius);
// The face Image of a ButtonBox (to recolour it).
eng::Image* FaceOf(eng::Object* button);
// A button with a caption label (named `captionName`) and an optional icon on its left.
eng::Object* CaptionButton(eng::Object* parent, const std::string& name, eng::Vec2 pos,
                           eng::Vec2 size, eng::Color color, const std::string& captionName,
                           const std::string& caption, const std::string& icon = "",
                           float fontSize = 34);
// A panel's dimmed backdrop "Backdrop" (swallows presses) and its animated body "Panel" (the
// Animator's object) holding the card "Card"; `root` gets a PanelLook. Call PanelAnimator on the
// body next; panels that close by animation then add their close clip (AnimEvent::AddCloseClip).
eng::Object* PanelBody(eng::Object* root, eng::Vec2 size, eng::Color color = CARD);
// The body's Animator with its entry clip "Open" (a short pop and fade-in). With
// `replayOnShow` (a panel that is hidden and shown again rather than rebuilt, and has no close
// clip) it also gets "Reopen", which PanelLook plays each time the panel is shown again.
eng::Animator* PanelAnimator(eng::Object* body, bool replayOnShow = false);
// A small drawn glyph for "more apps": four rounded squares in a 2 x 2 grid, named `name`.
eng::Object* AppsGlyph(eng::Object* parent, const std::string& name, eng::Vec2 pos, float size,
                       eng::Color color);

// The look of a panel root built by PanelBody: the backdrop fades in and out with the body, and a
// panel with a "Reopen" clip pops open again each time it is shown after being hidden. Look only:
// it sets alphas and animator parameters, nothing the game reads.
class PanelLook : public eng::Component {
 public:
  void Update() override;
  // The animator parameter that alternates between the "Open" and "Reopen" clips.
  inline static const std::string PARAM_REOPEN = "Reopen";
  bool replayOnShow = false;  // set by PanelAnimator(body, true)

 private:
  uint64_t lastFrame_ = 0;
};

}  // namespace style
