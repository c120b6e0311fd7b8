// The sound service on a running World: the two saved switches at start and when flipped, the
// one-shot effect objects and their lifetime, and the one music object that survives screens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/Log.h"
#include "engine/Templates.h"
#include "engine/World.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "game/audio/BGM.h"
#include "game/audio/SoundManager.h"
#include "game/audio/SoundType.h"
#include "game/services/Services.h"
#include "game/state/Const.h"
#include "game/state/Game.h"
#include "tests/support/TestPrefs.h"

namespace {

// The same strings name the clips given to the backend in Build and select its play records in
// PlaysOf, so both sides must match exactly.
const std::string MUSIC = "Sounds/dufus_cartoon_mallet_melody";
const std::string CLICK = "Sounds/click4";
const std::string APPLAUSE = "Sounds/stadium_soccer_crowd_short_cheer";
// Used both as the clip's registered length and as the time a test waits for it to end, so the two
// cannot drift apart.
constexpr float CLICK_LENGTH = 0.25f;

// Screens of this test only: a home screen with the music object, one with a "BGM" object that
// has no audio source, and screens without one.
const std::string SCREEN_WITH_MUSIC = "AudioTest.Home";
const std::string SCREEN_BGM_WITHOUT_SOURCE = "AudioTest.BrokenHome";
const std::string SCREEN_WITHOUT_MUSIC = "AudioTest.Quiz";

// Runs again on every Build. The screen functions capture nothing, because the names they are
// registered under live at namespace scope.
void RegisterScreens() {
  eng::Templates::RegisterScreen(SCREEN_WITH_MUSIC, [](eng::World& world) {
    eng::Object* bgm = world.Create("BGM");
    // Looping is set here on the source; FirstRunTurnsBothSwitchesOn then expects the recorded
    // play to loop.
    bgm->AddComponent<eng::AudioSource>()->loop = true;
    bgm->AddComponent<BGM>();
    world.Create("Canvas");
  });
  eng::Templates::RegisterScreen(SCREEN_BGM_WITHOUT_SOURCE,
                                 [](eng::World& world) { world.Create("BGM"); });
  eng::Templates::RegisterScreen(SCREEN_WITHOUT_MUSIC,
                                 [](eng::World& world) { world.Create("Canvas"); });
}

class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { Build(/*withClips=*/true); }
  // The world goes first because it was built on the prefs and the backend, which must outlive it.
  // Restart calls this by hand and the framework calls it again at the end, so each step has to
  // cope with running more than once in a test.
  void TearDown() override {
    world_.reset();
    prefs_.reset();
    backend_.reset();
    sound_.reset();
    // Also empties the clip slots and forgets the music object (SoundManager, BGM).
    Services::Cleanup();
    // Empty when Build stopped before it had a folder; there is then nothing to remove. The prefs
    // are already closed by this point.
    if (!dir_.empty()) testprefs::RemoveTestData(dir_);
    dir_.clear();
  }
  // A fresh process start: empty store, new World, new sound service.
  void Restart(bool withClips = true) {
    TearDown();
    Build(withClips);
  }

  void Build(bool withClips) {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal. Each build thus gets a store folder of its own.
    char pattern[] = "/tmp/vt_audio_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    RegisterScreens();
    backend_ = std::make_unique<eng::HeadlessBackend>();
    if (withClips) {
      backend_->AddClip(MUSIC, 30.0f);
      backend_->AddClip(CLICK, CLICK_LENGTH);
      backend_->AddClip("Sounds/Correct", 1.0f);
      backend_->AddClip("Sounds/Wrong", 1.0f);
      backend_->AddClip(APPLAUSE, 2.0f);
    }
    prefs_ = testprefs::Open(dir_);
    world_ = std::make_unique<eng::World>(*backend_, *prefs_);
    sound_ = std::make_unique<SoundManager>();
    // Comes last so that lines logged during setup don't count: a test that expects an empty log
    // sees just what the start and its own calls wrote.
    eng::Log::Clear();
  }

  // Values meant to be found at start must be stored before this call. Init runs after the screen
  // is loaded and before the frame that follows.
  void StartOn(const std::string& screen) {
    world_->LoadScreen(screen);
    sound_->Init();
    world_->Frame();
  }
  // An empty value leaves the key absent, which is a different case from a stored 0: absent ends
  // up as 1, while 0 stays 0.
  void Store(const std::string& key, std::optional<int32_t> value) {
    if (value) prefs_->SetInt(key, *value);
  }
  // Null has two causes: no object of that name, or one without an audio source.
  eng::AudioSource* Music() {
    eng::Object* bgm = world_->Find("BGM");
    return bgm ? bgm->GetComponent<eng::AudioSource>() : nullptr;
  }
  // Find yields a single object and would hide a duplicate, so tests about "exactly one" or "three
  // at once" count here.
  int CountTopLevel(const std::string& name) {
    int n = 0;
    for (eng::Object* o : world_->TopLevel())
      if (o->Name() == name) ++n;
    return n;
  }
  // The level has to match too; an info line with the same text is not enough.
  bool HasErrorMentioning(const std::string& text) {
    for (const eng::LogLine& line : eng::Log::Lines())
      if (line.level == eng::LogLevel::Error && line.text.find(text) != std::string::npos)
        return true;
    return false;
  }
  // Steps whole frames until the world's clock reaches the target, so it can overshoot by part of
  // a frame.
  void RunSeconds(float seconds) {
    float until = world_->Time() + seconds;
    while (world_->Time() < until) world_->Frame();
  }

  std::string dir_;
  std::unique_ptr<eng::HeadlessBackend> backend_;
  std::unique_ptr<eng::IPrefs> prefs_;
  std::unique_ptr<eng::World> world_;
  std::unique_ptr<SoundManager> sound_;
};

// The store starts empty, so the 1s read back here were written during the start.
TEST_F(SoundManagerTest, FirstRunTurnsBothSwitchesOn) {
  StartOn(SCREEN_WITH_MUSIC);
  EXPECT_EQ(prefs_->GetInt(Const::KEY_BG_MUSIC), 1);
  EXPECT_EQ(prefs_->GetInt(Const::KEY_SOUND_EFFECT), 1);
  EXPECT_TRUE(Game::instance()->GetIsSoundInit());

  ASSERT_NE(Music(), nullptr);
  EXPECT_TRUE(Music()->IsPlaying());
  auto music = backend_->PlaysOf(MUSIC);
  ASSERT_EQ(music.size(), 1u);
  EXPECT_FLOAT_EQ(music[0].volume, 0.1f);
  EXPECT_TRUE(music[0].loop) << "looping comes from the layout's audio source";

  eng::AudioSource* click = sound_->PlayAudioClip(SoundType::CLICK);
  ASSERT_NE(click, nullptr);
  EXPECT_EQ(click->GetObject().Name(), "EffectAudio");
  EXPECT_FLOAT_EQ(click->Volume(), 1.0f);
  ASSERT_EQ(backend_->PlaysOf(CLICK).size(), 1u);
  EXPECT_FLOAT_EQ(backend_->PlaysOf(CLICK)[0].volume, 1.0f);
  EXPECT_TRUE(eng::Log::Lines().empty());
}

TEST_F(SoundManagerTest, StoredSwitchesAtStartAndOnePress) {
  struct Case {
    std::optional<int32_t> music, effects;
    float musicVolume;
    int32_t musicStored, effectsStored;
    bool effectsOn;
    int32_t musicAfterPress;
    float musicVolumeAfterPress;
  };
  // For music, 1 or an absent key means audible at 0.1; 0, 2 and 7 are silent and stay stored as
  // they were. For effects, 7 and -3 are rewritten to 0. A press turns a silent value into 1: in
  // the third row music 7 starts at volume 0, then becomes 1 at 0.1.
  const Case cases[] = {
      {0, std::nullopt, 0.0f, 0, 1, true, 1, 0.1f},
      {1, 1, 0.1f, 1, 1, true, 0, 0.0f},
      {7, 7, 0.0f, 7, 0, false, 1, 0.1f},
      {2, 0, 0.0f, 2, 0, false, 1, 0.1f},
      {std::nullopt, -3, 0.1f, 1, 0, false, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("music " + (c.music ? std::to_string(*c.music) : "absent") + ", effects " +
                 (c.effects ? std::to_string(*c.effects) : "absent"));
    // Store cannot erase a key, so without a new folder an "absent" row would inherit the value of
    // the row before.
    Restart();
    Store(Const::KEY_BG_MUSIC, c.music);
    Store(Const::KEY_SOUND_EFFECT, c.effects);
    StartOn(SCREEN_WITH_MUSIC);

    ASSERT_NE(Music(), nullptr);
    EXPECT_FLOAT_EQ(Music()->Volume(), c.musicVolume);
    EXPECT_TRUE(Music()->IsPlaying()) << "the music runs also while silent";
    EXPECT_EQ(prefs_->GetInt(Const::KEY_BG_MUSIC), c.musicStored);
    EXPECT_EQ(prefs_->GetInt(Const::KEY_SOUND_EFFECT), c.effectsStored);
    EXPECT_EQ(sound_->PlayAudioClip(SoundType::CLICK) != nullptr, c.effectsOn);

    // Well inside the 30 second clip, so a single play record is expected whether or not the
    // source loops.
    RunSeconds(1.0f);
    sound_->SetBGMusic();
    EXPECT_EQ(prefs_->GetInt(Const::KEY_BG_MUSIC), c.musicAfterPress);
    EXPECT_FLOAT_EQ(Music()->Volume(), c.musicVolumeAfterPress);
    auto music = backend_->PlaysOf(MUSIC);
    ASSERT_EQ(music.size(), 1u) << "the switch never restarts the music";
    EXPECT_FALSE(music[0].stopped);
    // The play record follows the source's volume after it has started, so the one record shows
    // the effect of the press.
    EXPECT_FLOAT_EQ(music[0].volume, c.musicVolumeAfterPress);
  }
}

TEST_F(SoundManagerTest, EffectsSwitchDecidesWhetherAnythingIsCreated) {
  StartOn(SCREEN_WITH_MUSIC);
  // Flips the 1 written at first run to 0; the call takes no value, so the result depends on what
  // was there before.
  sound_->SetSoundEffect();
  EXPECT_EQ(prefs_->GetInt(Const::KEY_SOUND_EFFECT), 0);

  EXPECT_EQ(sound_->PlayAudioClip(SoundType::CLICK), nullptr);
  EXPECT_EQ(sound_->PlayAudioClip(static_cast<int32_t>(SoundType::CROWD_APPLAUSE)), nullptr);
  EXPECT_EQ(sound_->PlayAudioClip(CLICK), nullptr);
  EXPECT_EQ(world_->Find("EffectAudio"), nullptr);
  EXPECT_TRUE(backend_->PlaysOf(CLICK).empty());
  EXPECT_TRUE(backend_->PlaysOf(APPLAUSE).empty());

  sound_->SetSoundEffect();
  EXPECT_EQ(prefs_->GetInt(Const::KEY_SOUND_EFFECT), 1);
  // Slot, number and path forms all play, each on its own object, so quick taps overlap.
  EXPECT_NE(sound_->PlayAudioClip(SoundType::CLICK), nullptr);
  EXPECT_NE(sound_->PlayAudioClip(static_cast<int32_t>(SoundType::CLICK)), nullptr);
  EXPECT_NE(sound_->PlayAudioClip(APPLAUSE), nullptr);
  // No frame runs between the three calls, so none of the objects can have ended yet. Slot and
  // number give two clicks, the path gives one applause.
  EXPECT_EQ(CountTopLevel("EffectAudio"), 3);
  EXPECT_EQ(backend_->PlaysOf(CLICK).size(), 2u);
  EXPECT_EQ(backend_->PlaysOf(APPLAUSE).size(), 1u);
}

TEST_F(SoundManagerTest, EffectSurvivesAScreenLoadAndEndsWithItsClip) {
  StartOn(SCREEN_WITH_MUSIC);
  eng::AudioSource* click = sound_->PlayAudioClip(SoundType::CLICK);
  ASSERT_NE(click, nullptr);
  // The handle turns false once the object is destroyed. The raw source pointer gives no such
  // sign, so it isn't used after this line.
  eng::Handle<eng::Object> effect(&click->GetObject());
  EXPECT_EQ(effect->WorldPosition(), (eng::Vec3{0, 0, 0}));

  world_->LoadScreen(SCREEN_WITHOUT_MUSIC);
  world_->Frame();
  EXPECT_EQ(world_->ScreenName(), SCREEN_WITHOUT_MUSIC);
  ASSERT_TRUE(effect) << "the effect object must survive the screen load";
  EXPECT_FALSE(backend_->PlaysOf(CLICK)[0].stopped);

  // 0.25 + 0.1 = 0.35 seconds: the extra tenth leaves room for the frames in which the end is
  // noticed and the object removed.
  RunSeconds(CLICK_LENGTH + 0.1f);
  EXPECT_FALSE(effect) << "the effect object must be gone once its clip has played";
  EXPECT_EQ(world_->Find("EffectAudio"), nullptr);
}

TEST_F(SoundManagerTest, MissingClipsPlayNothing) {
  // Replaces the build SetUp made, which had the clips registered.
  Restart(/*withClips=*/false);
  StartOn(SCREEN_WITH_MUSIC);

  EXPECT_FALSE(Music()->IsPlaying());
  EXPECT_EQ(sound_->PlayAudioClip(SoundType::CLICK), nullptr);
  EXPECT_EQ(sound_->PlayAudioClip("Sounds/none"), nullptr);
  EXPECT_EQ(world_->Find("EffectAudio"), nullptr);
  EXPECT_TRUE(backend_->Plays().empty());
  // The switches are still kept.
  EXPECT_EQ(prefs_->GetInt(Const::KEY_BG_MUSIC), 1);
  EXPECT_EQ(prefs_->GetInt(Const::KEY_SOUND_EFFECT), 1);
}

TEST_F(SoundManagerTest, OneShotPlayerRefusesSilentVolumes) {
  StartOn(SCREEN_WITHOUT_MUSIC);
  auto clip = world_->Audio().LoadClip(CLICK);
  ASSERT_NE(clip, nullptr);
  // These static calls take a loaded clip, a position and a volume. Zero volume, negative volume
  // and a null clip each give null and leave no object behind.
  EXPECT_EQ(SoundManager::PlayAudioClip(clip, {0, 0, 0}, 0.0f), nullptr);
  EXPECT_EQ(SoundManager::PlayAudioClip(clip, {0, 0, 0}, -1.0f), nullptr);
  EXPECT_EQ(SoundManager::PlayAudioClip(nullptr, {0, 0, 0}, 1.0f), nullptr);
  EXPECT_EQ(world_->Find("EffectAudio"), nullptr);

  eng::AudioSource* quiet = SoundManager::PlayAudioClip(clip, {10, 20, 0}, 0.4f);
  ASSERT_NE(quiet, nullptr);
  EXPECT_EQ(quiet->GetObject().WorldPosition(), (eng::Vec3{10, 20, 0}));
  EXPECT_FLOAT_EQ(backend_->PlaysOf(CLICK).at(0).volume, 0.4f);
}

TEST_F(SoundManagerTest, MissingMusicObjectIsAnErrorNotACrash) {
  // The two ways Music() can be null: the object is missing, or it is there without a source.
  for (const std::string& screen : {SCREEN_WITHOUT_MUSIC, SCREEN_BGM_WITHOUT_SOURCE}) {
    SCOPED_TRACE(screen);
    Restart();
    StartOn(screen);
    EXPECT_TRUE(HasErrorMentioning("'BGM'"));
    EXPECT_TRUE(HasErrorMentioning(screen));
    EXPECT_TRUE(backend_->PlaysOf(MUSIC).empty());
    EXPECT_TRUE(Game::instance()->GetIsSoundInit());

    // Both switches still work; effects still play.
    sound_->SetBGMusic();
    // The first run stored 1, so a press saves 0 even though there is no source whose volume could
    // change.
    EXPECT_EQ(prefs_->GetInt(Const::KEY_BG_MUSIC), 0);
    EXPECT_NE(sound_->PlayAudioClip(SoundType::CLICK), nullptr);
  }
}

TEST_F(SoundManagerTest, ReturningHomeKeepsTheOneMusicObject) {
  StartOn(SCREEN_WITH_MUSIC);
  eng::Handle<eng::Object> first(world_->Find("BGM"));
  ASSERT_TRUE(first);

  // Leaves home, comes back, then loads home again on top of itself. Both home loads run the
  // screen function that creates another "BGM" object, so the newcomer has to give way each time.
  for (const std::string& screen : {SCREEN_WITHOUT_MUSIC, SCREEN_WITH_MUSIC, SCREEN_WITH_MUSIC}) {
    world_->LoadScreen(screen);
    world_->Frame();
    // The second frame gives a surplus object time to disappear before the count.
    world_->Frame();
    ASSERT_TRUE(first) << "the first music object lives on (" << screen << ")";
    EXPECT_EQ(CountTopLevel("BGM"), 1) << screen;
    // A count of one would also hold if the new object had replaced the old, so identity is
    // checked as well.
    EXPECT_EQ(world_->Find("BGM"), first.Get());
  }
  auto music = backend_->PlaysOf(MUSIC);
  ASSERT_EQ(music.size(), 1u) << "the music never restarts";
  EXPECT_FALSE(music[0].stopped);
  EXPECT_TRUE(first->GetComponent<eng::AudioSource>()->IsPlaying());
}

}  // namespace
