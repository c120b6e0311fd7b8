// "Prefabs/DemoAdOverlay": the desktop demo "video", full screen and opaque so it swallows every
// press: a video frame, the seconds left, a shrinking progress bar and a skip button.
#include "engine/Templates.h"
#include "engine/World.h"
#include "game/localisation/GameText.h"
#include "game/localisation/KeyText.h"
#include "game/screens/UIDemoAd.h"
#include "game/templates/Style.h"
#include "game/templates/Templates.h"

using eng::Object;

void RegisterDemoAdOverlay() {
  eng::Templates::Register(UIDemoAd::PREFAB_PATH, [](eng::World& w) {
    Object* root = style::Screen(w, UIDemoAd::PREFAB_NAME);
    // The fills below clear raycastTarget; this one leaves it alone, so presses outside the skip
    // button land on the root.
    style::Fill(root, eng::Color{0.06f, 0.05f, 0.09f, 1});
    auto* ad = root->AddComponent<UIDemoAd>();

    auto* tag = style::Text(root, "TxtAd", "", 30, style::GOLD, {-280, -590}, {140, 60});
    GameText::Apply(KeyText::AD_TAG, tag);
    tag->bold = true;
    Object* frame = style::Node(root, "Video", {0, -160}, {660, 380});
    style::Fill(frame, eng::Color::Rgb255(0x2A, 0x25, 0x38), 28)->raycastTarget = false;
    // Positions are relative to the frame's centre and y grows downwards: with the frame at -160,
    // the icon sits at -200 on the canvas and the caption at -40.
    style::Icon(frame, "Icon", "UI/video", {0, -40}, {170, 170});
    GameText::Apply(KeyText::AD_VIDEO,
                    style::Text(frame, "TxtVideo", "", 40, style::TEXT_LIGHT, {0, 120}, {600, 70}));

    auto* countdown =
        style::Text(root, "TxtCountdown", "", 120, style::TEXT_LIGHT, {0, 150}, {300, 150});
    countdown->bold = true;
    GameText::Apply(KeyText::AD_NOTE,
                    style::Text(root, "TxtNote", "", 30, style::TEXT_LIGHT, {0, 250}, {640, 60}));
    Object* track = style::Node(root, "Track", {0, 320}, {560, 18});
    style::Fill(track, eng::Color{1, 1, 1, 0.2f}, 9)->raycastTarget = false;
    Object* bar = track->AddChild("Progress");
    // Anchor and pivot both sit at the middle of the track's left edge, so a new width moves only
    // the right end: 560 fills the track, 280 covers its left half.
    bar->rect.anchorMin = bar->rect.anchorMax = {0, 0.5f};
    bar->rect.pivot = {0, 0.5f};
    bar->rect.size = {560, 18};
    style::Fill(bar, style::GOLD, 9)->raycastTarget = false;

    Object* skip = style::CaptionButton(root, "BtnSkipAd", {0, 470}, {300, 90}, style::SECONDARY,
                                        "TxtSkip", "");
    // The lookup result is used unchecked, so this name must match the one given to CaptionButton
    // above.
    GameText::Apply(KeyText::AD_SKIP, skip->FindDescendant("TxtSkip")->GetComponent<eng::Label>());
    skip->GetComponent<eng::Button>()->Bind(ad, &UIDemoAd::OnClickSkip);

    // The controller gets direct pointers to the two parts that change during the countdown, so it
    // needs no lookup by name.
    ad->_TxtCountdown = countdown;
    ad->_Progress = bar;
    return root;
  });
}
