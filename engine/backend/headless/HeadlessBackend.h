#pragma once
// The no-output backend: a fixed 1/60 s time step, no window, and a record of what would be drawn,
// played, opened and shared. Tests, autoplay and benchmarks run the real game on it. Pictures,
// fonts and sounds exist when the asset folder has them, or when a test registers them by path.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/Backend.h"

namespace eng {

class HeadlessBackend : public IBackend, public IResources, public IAudio, public IPlatform {
 public:
  // `assetDir` may be empty: then only registered resources exist.
  explicit HeadlessBackend(std::string assetDir = "");

  IResources& Resources() override { return *this; }
  IAudio& Audio() override { return *this; }
  IPlatform& Platform() override { return *this; }
  bool PumpEvents(World&) override { return true; }
  float FrameDelta() override;
  void Present(const DisplayList& list, bool animating) override;

  // IResources
  bool HasPicture(const std::string& path) override;
  bool HasFont(const std::string& path) override;

  // IAudio
  std::shared_ptr<AudioClip> LoadClip(const std::string& path) override;
  int Play(const AudioClip& clip, float volume, bool loop) override;
  void SetVolume(int voice, float volume) override;
  void Stop(int voice) override;
  bool IsPlaying(int voice) override;

  // IPlatform
  // Records the link; false (no handler) when the test set `linkHandler` to false.
  bool OpenURL(const std::string& url) override {
    openedUrls.push_back(url);
    return linkHandler;
  }
  // Records the text; the result is `shareResult` (Copied unless a test changes it).
  ShareResult ShareText(const std::string& text) override {
    sharedTexts.push_back(text);
    return shareResult;
  }
  void Quit() override { quitRequested = true; }
  // Records whether text input is on and where; tests type with World::TextInput.
  void StartTextInput(const Rect& area) override {
    textInputOn = true;
    textInputArea = area;
  }
  void StopTextInput() override { textInputOn = false; }
  Reachability GetReachability() override { return reachability; }

  // --- What tests set and read ---------------------------------------------------------------
  void AddPicture(const std::string& path) { pictures_.insert(path); }
  void AddFont(const std::string& path) { fonts_.insert(path); }
  void AddClip(const std::string& path, float length) { clips_[path] = length; }

  struct PlayRecord {
    int voice;
    std::string path;
    float volume;  // the latest volume
    bool loop;
    float startedAt;
    float length;
    bool stopped;
  };
  const std::vector<PlayRecord>& Plays() const { return plays_; }
  const PlayRecord* Voice(int voice) const;
  // Plays of one clip path, in order.
  std::vector<PlayRecord> PlaysOf(const std::string& path) const;

  std::vector<std::string> openedUrls;
  bool textInputOn = false;
  Rect textInputArea;
  bool linkHandler = true;
  std::vector<std::string> sharedTexts;
  ShareResult shareResult = ShareResult::Copied;
  bool quitRequested = false;
  Reachability reachability = Reachability::ViaLocalNetwork;
  const DisplayList& LastFrame() const { return last_; }
  // The last frame's drawing commands with what their clips leave visible, as a screen shows it.
  std::vector<VisibleCmd> VisibleFrame() const { return Visible(last_); }
  uint64_t Presented() const { return presented_; }
  float Now() const { return now_; }

 private:
  std::string assetDir_;
  std::set<std::string> pictures_, fonts_;
  std::map<std::string, float> clips_;
  std::vector<PlayRecord> plays_;
  DisplayList last_;
  uint64_t presented_ = 0;
  float now_ = 0;
};

// Length in seconds of a PCM WAV file; negative when the file is missing or not a WAV we read.
float WavLength(const std::string& file);

}  // namespace eng
