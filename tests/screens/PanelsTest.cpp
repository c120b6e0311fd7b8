// The settings and credits panels, the shared panel-close sequence, and the message pop-up.
#include <optional>

#include "Version.h"
#include "engine/Animator.h"
#include "game/localisation/Locale.h"
#include "game/screens/AnimEvent.h"
#include "game/screens/Helper.h"
#include "game/screens/UIPopUp.h"
#include "game/screens/UISettings.h"
#include "tests/screens/HomeFixture.h"

namespace {

class PanelsTest : public HomeFixture {
 protected:
  void OpenSettings() {
    Press("BtnSettings");
    ASSERT_NE(world_->Find("UISettings"), nullptr);
  }
  eng::Image* SettingsImage(const std::string& button) {
    return world_->Find("UISettings")
        ->FindDescendant(button)
        ->FindChild("State")
        ->GetComponent<eng::Image>();
  }
  eng::Animator* AnimatorOf(const std::string& panel) {
    return world_->Find(panel)->GetComponentInChildren<eng::Animator>();
  }
};

const eng::Color GREEN = eng::Color::Rgb255(0x2E, 0xCC, 0x71);
const eng::Color RED = eng::Color::Rgb255(0xFF, 0x1E, 0x33);

// The two switches read their keys differently: an absent music key shows the cross, an absent
// sound key the check.
TEST_F(PanelsTest, SwitchIconsFollowTheirOwnRules) {
  struct Case {
    std::optional<int32_t> music, sound;
    bool musicOn, soundOn;
  } cases[] = {
      {std::nullopt, std::nullopt, false, true},
      {1, 1, true, true},
      {0, 0, false, false},
      {7, 7, false, false},
      {1, std::nullopt, true, true},
  };
  StartHome();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "music " << (c.music ? std::to_string(*c.music) : "absent") << ", sound "
                 << (c.sound ? std::to_string(*c.sound) : "absent"));
    if (c.music)
      Prefs().SetInt(Const::KEY_BG_MUSIC, *c.music);
    else
      Prefs().DeleteKey(Const::KEY_BG_MUSIC);
    if (c.sound)
      Prefs().SetInt(Const::KEY_SOUND_EFFECT, *c.sound);
    else
      Prefs().DeleteKey(Const::KEY_SOUND_EFFECT);
    OpenSettings();
    Frames(1);
    eng::Image* music = SettingsImage("BtnMusic");
    eng::Image* sound = SettingsImage("BtnSound");
    EXPECT_EQ(music->Sprite(), c.musicOn ? "UI/check" : "UI/cross");
    EXPECT_EQ(music->color, c.musicOn ? GREEN : RED);
    EXPECT_EQ(sound->Sprite(), c.soundOn ? "UI/check" : "UI/cross");
    EXPECT_EQ(sound->color, c.soundOn ? GREEN : RED);
    world_->Find("UISettings")->Destroy();
    Frames(1);
  }
}

TEST_F(PanelsTest, MusicAndSoundSwitchesClickBeforeTheyFlip) {
  StartHome();
  OpenSettings();
  Frames(1);
  eng::AudioSource* music = world_->Find("BGM")->GetComponent<eng::AudioSource>();
  size_t clicks = Clicks();
  Press("BtnMusic");
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_EQ(Prefs().GetInt(Const::KEY_BG_MUSIC), 0);
  EXPECT_FLOAT_EQ(music->Volume(), 0.0f);
  EXPECT_EQ(SettingsImage("BtnMusic")->Sprite(), "UI/cross");

  // Effects on -> off: this click is still heard. Off -> on: silent, the click came first.
  clicks = Clicks();
  Press("BtnSound");
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_EQ(Prefs().GetInt(Const::KEY_SOUND_EFFECT), 0);
  EXPECT_EQ(SettingsImage("BtnSound")->Sprite(), "UI/cross");
  Press("BtnSound");
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_EQ(Prefs().GetInt(Const::KEY_SOUND_EFFECT), 1);
  EXPECT_EQ(SettingsImage("BtnSound")->color, GREEN);
}

// The language button opens the list of languages, each named in itself; a row stores its value
// and relabels the open panel; the list's veil and Escape close it with no change.
TEST_F(PanelsTest, LanguageListStoresTheChoiceAndRelabelsThisPanel) {
  StartHome();
  Prefs().SetInt(Const::KEY_LANGUAGE, 0);
  OpenSettings();
  Frames(1);
  EXPECT_EQ(LabelIn("UISettings", "TxtLanguage")->text, "English");
  EXPECT_EQ(world_->Find("LanguageList"), nullptr) << "hidden until the button is pressed";

  size_t clicks = Clicks();
  Press("BtnLanguage");
  EXPECT_EQ(Clicks(), clicks + 1);
  ASSERT_NE(world_->Find("LanguageList"), nullptr);
  EXPECT_EQ(Prefs().GetInt(Const::KEY_LANGUAGE), 0) << "opening the list changes nothing";
  for (const LanguageTable& language : Locale::Languages()) {
    const std::string code(language.code);
    eng::Label* caption = LabelIn("UISettings", "TxtLanguage_" + code);
    EXPECT_EQ(caption->text, language.name);
    EXPECT_EQ(caption->font, language.face);
    // Only the saved language carries the check mark.
    EXPECT_EQ(world_->Find("BtnLanguage_" + code)->FindChild("Check")->ShownSelf(),
              language.value == 0)
        << code;
  }

  Press("BtnLanguage_th");
  EXPECT_EQ(Prefs().GetInt(Const::KEY_LANGUAGE), 1);
  EXPECT_EQ(world_->Find("LanguageList"), nullptr);
  EXPECT_EQ(LabelIn("UISettings", "TxtTitle")->text, "ตั้งค่า");
  EXPECT_EQ(LabelIn("UISettings", "TxtLanguage")->text, "ไทย");
  EXPECT_EQ(LabelIn("UISettings", "TxtCredits")->text, "เครดิต");
  EXPECT_EQ(LabelIn("UISettings", "TxtPlayerNameLabel")->text, "ชื่อผู้เล่น");
  EXPECT_FLOAT_EQ(LabelIn("UISettings", "TxtTitle")->lineSpacing, 1.5f);

  // A stored value that names no language reads as Thai, and the list marks Thai.
  Prefs().SetInt(Const::KEY_LANGUAGE, 99);
  Press("BtnLanguage");
  EXPECT_TRUE(world_->Find("BtnLanguage_th")->FindChild("Check")->ShownSelf());
  EXPECT_FALSE(world_->Find("BtnLanguage_en")->FindChild("Check")->ShownSelf());
  Press("BtnLanguage_en");
  EXPECT_EQ(Prefs().GetInt(Const::KEY_LANGUAGE), 0);
  EXPECT_EQ(LabelIn("UISettings", "TxtTitle")->text, "Settings");
  EXPECT_EQ(LabelIn("UISettings", "TxtLanguage")->text, "English");

  // The veil closes the list with no change; Escape closes the list before the panel.
  Press("BtnLanguage");
  world_->Layout();
  {
    // The veil lies under the list: press it near its top edge, away from the rows.
    const eng::Rect veil = world_->Find("BtnLanguageListClose")->CanvasRect();
    world_->PointerDown({veil.Centre().x, veil.y + 20});
    world_->Frame();
  }
  EXPECT_EQ(world_->Find("LanguageList"), nullptr);
  Press("BtnLanguage");
  Key(eng::Key::Escape);
  EXPECT_EQ(world_->Find("LanguageList"), nullptr);
  EXPECT_FALSE(AnimatorOf("UISettings")->GetBool(Const::ANIM_MENU_CLOSE));
  EXPECT_EQ(Prefs().GetInt(Const::KEY_LANGUAGE), 0);
  Key(eng::Key::Escape);
  EXPECT_TRUE(AnimatorOf("UISettings")->GetBool(Const::ANIM_MENU_CLOSE));
}

TEST_F(PanelsTest, PanelIsDestroyedOnlyWhenItsClosingClipEnds) {
  StartHome();
  OpenSettings();
  Frames(20);  // the opening clip has finished
  size_t clicks = Clicks();
  PressIn("UISettings", "BtnClose");
  EXPECT_EQ(Clicks(), clicks + 1);
  EXPECT_TRUE(AnimatorOf("UISettings")->GetBool(Const::ANIM_MENU_CLOSE));
  EXPECT_EQ(AnimatorOf("UISettings")->CurrentClip(), "Close");
  // Still there, and still reacting: a second press clicks again; the panel goes once.
  PressIn("UISettings", "BtnClose");
  EXPECT_EQ(Clicks(), clicks + 2);
  EXPECT_NE(world_->Find("UISettings"), nullptr);
  RunSeconds(AnimEvent::CLOSE_DURATION + 0.05f);
  EXPECT_EQ(world_->Find("UISettings"), nullptr);
  EXPECT_EQ(CountTopLevel("UISettings"), 0);
}

TEST_F(PanelsTest, CreditsButtonClicksOnceAndShowsTheCreditsWhileSettingsClose) {
  UICredits::SetCreditsText(
      "# Credits\n\nMade with these works.\n\n## Noto Emoji\n\nPictures of **words**.\n"
      "Licence: Apache 2.0\nAuthors: Google Inc\n\n## Sounds\n\nOur own.\n");
  StartHome();
  OpenSettings();
  Frames(1);
  const size_t clicks = Clicks();
  Press("BtnCredits");
  EXPECT_EQ(Clicks(), clicks + 1);
  ASSERT_NE(world_->Find("UICredits"), nullptr);
  EXPECT_TRUE(AnimatorOf("UISettings")->GetBool(Const::ANIM_MENU_CLOSE));
  Frames(1);  // the credits panel starts
  EXPECT_EQ(LabelIn("UICredits", "TxtTitle")->text, "Credits");
  // A page: the introduction (the file's own title dropped), then each section's heading over
  // its lines, stacked without overlap.
  EXPECT_EQ(LabelIn("UICredits", "TxtCredits")->text, "Made with these works.");
  EXPECT_EQ(LabelIn("UICredits", "Heading0")->text, "Noto Emoji");
  EXPECT_EQ(LabelIn("UICredits", "Section0")->text,
            "Pictures of words.\nLicence: Apache 2.0\nAuthors: Google Inc");
  EXPECT_EQ(LabelIn("UICredits", "Heading1")->text, "Sounds");
  // The page ends with the game's version.
  EXPECT_EQ(LabelIn("UICredits", "TxtVersion")->text, std::string("Version ") + VT_VERSION);
  world_->Layout();
  float bottom = -1e9f;
  for (const char* name :
       {"TxtCredits", "Heading0", "Section0", "Heading1", "Section1", "TxtVersion"}) {
    const eng::Rect r = LabelIn("UICredits", name)->GetObject().CanvasRect();
    EXPECT_GE(r.y, bottom) << name << " overlaps the label above it";
    bottom = r.y + r.h;
  }
  RunSeconds(0.3f);
  EXPECT_EQ(world_->Find("UISettings"), nullptr);
  EXPECT_NE(world_->Find("UICredits"), nullptr);
}

TEST_F(PanelsTest, CreditsWithoutTheFileShowANoteAndLongCreditsScroll) {
  StartHome();
  OpenSettings();
  RunSeconds(0.4f);  // opened: the press lands where the button is drawn at rest
  Press("BtnCredits");
  Frames(1);
  EXPECT_NE(LabelIn("UICredits", "TxtCredits")->text.find("CREDITS"), std::string::npos);
  ASSERT_NE(world_->Find("UICredits"), nullptr) << "the credits button opened no panel";
  world_->Find("UICredits")->Destroy();
  Frames(1);

  std::string longText;
  for (int i = 0; i < 120; ++i)
    longText += "A line of credits for a picture made by someone kind\n";
  UICredits::SetCreditsText(longText);
  Helper::InstantiatePrefab(Const::PREFAB_PATH_UI_CREDITS, Const::PREFAB_NAME_UI_CREDITS);
  Frames(1);
  ASSERT_NE(world_->Find("UICredits"), nullptr);
  auto* credits = world_->Find("UICredits")->GetComponent<UICredits>();
  ASSERT_NE(credits, nullptr);
  ASSERT_GT(credits->ScrollRange(), 0.0f);
  PressIn("UICredits", "BtnScrollDown");
  EXPECT_GT(credits->ScrollOffset(), 0.0f);
  for (int i = 0; i < 50; ++i) PressIn("UICredits", "BtnScrollDown");
  EXPECT_FLOAT_EQ(credits->ScrollOffset(), credits->ScrollRange());
  for (int i = 0; i < 50; ++i) PressIn("UICredits", "BtnScrollUp");
  EXPECT_FLOAT_EQ(credits->ScrollOffset(), 0.0f);
}

// Escape pressed while the settings panel is still closing and the credits panel is open closes
// both, each with its own click.
TEST_F(PanelsTest, EscapeClosesEveryOpenPanel) {
  StartHome();
  OpenSettings();
  Frames(1);
  Press("BtnCredits");
  const size_t clicks = Clicks();
  Key(eng::Key::Escape);
  EXPECT_EQ(Clicks(), clicks + 2);
  EXPECT_TRUE(AnimatorOf("UICredits")->GetBool(Const::ANIM_MENU_CLOSE));
  RunSeconds(0.3f);
  EXPECT_EQ(world_->Find("UISettings"), nullptr);
  EXPECT_EQ(world_->Find("UICredits"), nullptr);
  EXPECT_EQ(world_->ScreenName(), Const::SCENE_HOME);
}

TEST_F(PanelsTest, PopUpShowsOneMessageAtATime) {
  StartHome();
  Helper::PopUp("first");
  Helper::PopUp("second");
  Frames(1);
  EXPECT_EQ(CountTopLevel("PopUp"), 1);
  EXPECT_EQ(LabelIn("PopUp", "Text")->text, "first");
  EXPECT_FLOAT_EQ(world_->Find("PopUp")->FindDescendant("BtnOK")->localPosition.x, 0.0f);
  EXPECT_EQ(LabelIn("PopUp", "TxtOK")->text, "OK");
  EXPECT_FALSE(world_->Find("PopUp")->FindDescendant("BtnCancel")->ShownSelf());

  // The backdrop swallows presses: the home screen's Play beneath does nothing.
  Press("BtnPlay");
  Frames(1);
  EXPECT_EQ(world_->ScreenName(), Const::SCENE_HOME);

  const size_t clicks = Clicks();
  PressIn("PopUp", "BtnOK");
  EXPECT_EQ(Clicks(), clicks + 1);
  Frames(1);
  EXPECT_EQ(world_->Find("PopUp"), nullptr);
  Helper::PopUp("second");
  Frames(1);
  EXPECT_EQ(LabelIn("PopUp", "Text")->text, "second");

  // The two-button form: OK moves left, Cancel shows where the template placed it.
  auto* popup = world_->Find("PopUp")->GetComponent<UIPopUp>();
  eng::Object* cancel = world_->Find("PopUp")->FindDescendant("BtnCancel");
  eng::Object* ok = world_->Find("PopUp")->FindDescendant("BtnOK");
  const eng::Vec3 cancelAt = cancel->localPosition;
  const float okY = ok->localPosition.y;
  bool cancelled = false;
  popup->PopUpInit(
      "sure?", [] {}, "Yes", [&cancelled] { cancelled = true; }, "No");
  EXPECT_FLOAT_EQ(ok->localPosition.x, -130.0f);
  EXPECT_FLOAT_EQ(ok->localPosition.y, okY);
  EXPECT_TRUE(cancel->ShownSelf());
  EXPECT_EQ(cancel->localPosition, cancelAt);
  EXPECT_EQ(LabelIn("PopUp", "TxtCancel")->text, "No");
  PressIn("PopUp", "BtnCancel");
  EXPECT_TRUE(cancelled);
}

TEST_F(PanelsTest, LoadingOverlayExistsAtMostOnce) {
  StartHome();
  Helper::CreateUILoading();
  Frames(1);
  Helper::CreateUILoading();
  Frames(1);
  EXPECT_EQ(CountTopLevel("Loading"), 1);
  Helper::DestroyLoading();
  Frames(1);
  EXPECT_EQ(CountTopLevel("Loading"), 0);
  Helper::DestroyLoading();  // nothing to remove: nothing happens
}

}  // namespace
