// The mixer on SDL's dummy audio driver (real channels, real time), and the silent fallback.
#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "engine/Log.h"
#include "engine/backend/sdl/SdlAudio.h"
#include "tests/sdl/SdlFixture.h"

using namespace vt_sdl_test;
using eng::sdl::SdlAudio;

namespace {
// sleep_for waits at least this long and may overrun, so a check after it can count on time having
// passed but not on how much.
void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace

TEST_F(SdlTest, ClipsKnowTheirLengthAndMissingOnesAreLogged) {
  SdlAudio audio(assets.string());
  ASSERT_TRUE(audio.HasDevice());
  auto clip = audio.LoadClip("Sounds/short");
  ASSERT_NE(clip, nullptr);
  EXPECT_NEAR(clip->length, 0.25f, 0.01f);
  EXPECT_EQ(audio.LoadClip("Sounds/short"), clip) << "cached";
  // Emptied first, so a match below can only come from the load that follows.
  eng::Log::Clear();
  EXPECT_EQ(audio.LoadClip("Sounds/none"), nullptr);
  bool logged = false;
  for (auto& l : eng::Log::Lines())
    logged |= l.text.find("[audio] cannot load clip 'Sounds/none'") == 0;
  EXPECT_TRUE(logged);
  // The temporary stream closes at the end of this statement, so the bytes are on disk before
  // LoadClip reads the file.
  std::ofstream(assets / "Sounds/garbage.wav") << "not a sound";
  EXPECT_EQ(audio.LoadClip("Sounds/garbage"), nullptr);
}

TEST_F(SdlTest, EffectsOverlapOnChannelsOfTheirOwnAndTheMixerGrows) {
  SdlAudio audio(assets.string());
  ASSERT_TRUE(audio.HasDevice());
  auto clip = audio.LoadClip("Sounds/long");
  ASSERT_NE(clip, nullptr);
  // A set drops duplicates: its size equals the number of plays only if each play got an id of its
  // own.
  std::set<int> voices;
  // Eight plays more than the mixer starts with, all of a 5 s clip, so none ends and frees a
  // channel before the checks.
  for (int i = 0; i < SdlAudio::INITIAL_CHANNELS + 8; ++i)
    voices.insert(audio.Play(*clip, 0.5f, false));
  EXPECT_EQ(voices.size(), static_cast<size_t>(SdlAudio::INITIAL_CHANNELS + 8));
  EXPECT_FALSE(voices.count(0));
  EXPECT_GE(audio.Channels(), SdlAudio::INITIAL_CHANNELS + 8);
  for (int v : voices) EXPECT_TRUE(audio.IsPlaying(v));
}

TEST_F(SdlTest, AOneShotEndsALoopDoesNotAndAStaleVoiceControlsNothing) {
  SdlAudio audio(assets.string());
  ASSERT_TRUE(audio.HasDevice());
  auto shortClip = audio.LoadClip("Sounds/short");
  auto longClip = audio.LoadClip("Sounds/long");
  ASSERT_NE(shortClip, nullptr);
  int once = audio.Play(*shortClip, 1, false);
  int music = audio.Play(*longClip, 0.3f, true);
  EXPECT_TRUE(audio.IsPlaying(once));
  auto start = std::chrono::steady_clock::now();
  // The 5 s limit turns a voice that never ends into a failed check below instead of a hung test.
  while (audio.IsPlaying(once) &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
    Sleep(10);
  EXPECT_FALSE(audio.IsPlaying(once)) << "a 0.25 s clip ends";
  // The clock starts just after Play, so slightly less than the clip's 0.25 s may be measured; 0.2
  // leaves room for that and still catches a clip cut short.
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.2);
  EXPECT_TRUE(audio.IsPlaying(music)) << "a looped clip plays on";
  audio.Stop(music);
  EXPECT_FALSE(audio.IsPlaying(music));
  // The freed channels are reused; the old ids must not reach the new plays.
  int a = audio.Play(*longClip, 1, true), c = audio.Play(*longClip, 1, true);
  // Both ids are finished by now. The new plays loop, so they cannot end by themselves: if one is
  // silent below, a stale id reached it.
  audio.Stop(music);
  audio.Stop(once);
  audio.SetVolume(music, 0);
  EXPECT_TRUE(audio.IsPlaying(a));
  EXPECT_TRUE(audio.IsPlaying(c));
  EXPECT_FALSE(audio.IsPlaying(music));
  EXPECT_FALSE(audio.IsPlaying(0));
  EXPECT_FALSE(audio.IsPlaying(-3));
}

TEST_F(SdlTest, WithoutAnAudioDeviceTheGameRunsSilentlyOnTheClock) {
  // Set before the mixer is built, since SDL reads the driver name when audio is initialised; the
  // 1 replaces a value already there.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  eng::Log::Clear();
  SdlAudio audio(assets.string());
  EXPECT_FALSE(audio.HasDevice());
  int notes = 0;
  for (auto& l : eng::Log::Lines()) notes += l.text.find("[audio] no audio device") == 0;
  EXPECT_EQ(notes, 1);
  auto clip = audio.LoadClip("Sounds/short");
  ASSERT_NE(clip, nullptr);
  EXPECT_NEAR(clip->length, 0.25f, 0.01f);
  EXPECT_EQ(audio.LoadClip("Sounds/none"), nullptr);
  int once = audio.Play(*clip, 1, false), loop = audio.Play(*clip, 1, true);
  EXPECT_NE(once, 0);
  EXPECT_NE(once, loop);
  EXPECT_TRUE(audio.IsPlaying(once));
  // 0.4 s is past the one-shot's 0.25 s, while the loop is about 0.15 s into its second pass.
  Sleep(400);
  EXPECT_FALSE(audio.IsPlaying(once));
  EXPECT_TRUE(audio.IsPlaying(loop));
  audio.Stop(loop);
  EXPECT_FALSE(audio.IsPlaying(loop));
}

TEST_F(SdlTest, PlaysAskedForWhileTheDeviceOpensStartOnceItIsOpen) {
  // The opener blocks on this promise, which keeps the device in its opening state until the test
  // calls set_value.
  std::promise<void> go;
  std::shared_future<void> opened = go.get_future().share();
  SdlAudio audio(assets.string(), [opened] { opened.wait(); });
  EXPECT_TRUE(audio.Opening());
  auto music = audio.LoadClip("Sounds/long");
  auto click = audio.LoadClip("Sounds/short");
  // A failed ASSERT returns at once and destroys audio before go, so the opener is released first;
  // otherwise it would still be waiting with nobody left to wake it.
  if (!music || !click) go.set_value();
  ASSERT_NE(music, nullptr);
  ASSERT_NE(click, nullptr);
  EXPECT_NEAR(music->length, 5.0f, 0.01f) << "read from the header while the device opens";
  int loop = audio.Play(*music, 0.3f, true);
  int over = audio.Play(*click, 1, false);
  // Stopped while still held back, this play must be dropped and not start once the device is
  // there.
  int stopped = audio.Play(*music, 1, true);
  audio.Stop(stopped);
  EXPECT_TRUE(audio.IsPlaying(loop));
  EXPECT_TRUE(audio.IsPlaying(over));
  EXPECT_FALSE(audio.IsPlaying(stopped));
  Sleep(400);  // the click is over before the device is ready
  go.set_value();
  // Nothing here waits between the release and this check, so it relies on HasDevice to wait until
  // opening has finished.
  ASSERT_TRUE(audio.HasDevice());
  EXPECT_TRUE(audio.IsPlaying(loop)) << "the held music started on a channel";
  EXPECT_FALSE(audio.IsPlaying(over));
  EXPECT_FALSE(audio.IsPlaying(stopped));
  audio.Stop(loop);
  EXPECT_FALSE(audio.IsPlaying(loop));
  int again = audio.Play(*click, 1, false);
  EXPECT_NE(again, 0);
  EXPECT_TRUE(audio.IsPlaying(again)) << "a clip loaded before the device opened plays decoded";
}
