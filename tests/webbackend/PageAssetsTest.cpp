// What the page's asset manifest says about a sound decides whether it plays: a sound it does not
// list, or one whose length is not a positive number of seconds, is one error line and gives no
// clip, never a crash or a voice that never ends.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "engine/Log.h"
#include "engine/backend/web/WebBackend.h"

namespace {

class ListedSounds final : public eng::WebAssets {
 public:
  std::map<std::string, double> lengths;
  bool HasPicture(const std::string&) override { return false; }
  bool HasFont(const std::string&) override { return false; }
  std::optional<double> ClipLength(const std::string& path) override {
    auto it = lengths.find(path);
    if (it == lengths.end()) return std::nullopt;
    return it->second;
  }
};

size_t Errors() {
  size_t n = 0;
  for (const auto& l : eng::Log::Lines()) n += l.level == eng::LogLevel::Error;
  return n;
}

TEST(WebAudioClips, ASoundWithoutAUsableLengthIsOneErrorAndNoClip) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* path;
    std::optional<double> length;
    const char* error;
  } cases[] = {
      {"Sounds/unlisted", std::nullopt, "[audio] no sound at 'Sounds/unlisted'"},
      {"Sounds/zero", 0.0,
       "[web] the asset manifest gives the sound 'Sounds/zero' no usable length; left out"},
      {"Sounds/negative", -1.0,
       "[web] the asset manifest gives the sound 'Sounds/negative' no usable length; left out"},
      {"Sounds/nan", std::nan(""),
       "[web] the asset manifest gives the sound 'Sounds/nan' no usable length; left out"},
      {"Sounds/inf", inf,
       "[web] the asset manifest gives the sound 'Sounds/inf' no usable length; left out"},
      // Beyond a float's range: an endless voice as surely as infinity.
      {"Sounds/huge", 1e39,
       "[web] the asset manifest gives the sound 'Sounds/huge' no usable length; left out"},
  };
  for (const auto& c : cases) {
    ListedSounds assets;
    if (c.length) assets.lengths[c.path] = *c.length;
    eng::WebAudio audio(assets);
    eng::Log::Clear();
    EXPECT_EQ(audio.LoadClip(c.path), nullptr) << c.path;
    EXPECT_EQ(Errors(), 1u) << c.path;
    EXPECT_TRUE(eng::Log::Contains(c.error)) << c.path;
  }
}

}  // namespace
