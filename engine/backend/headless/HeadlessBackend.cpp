/*
 * Answers resource queries from paths registered in memory first, then from files under the asset
 * folder. Sound is only bookkeeping: playing a clip appends a record stamped with a simulated
 * clock, and whether a voice still sounds is worked out from that record and the clock. The clock
 * moves only when a frame delta is asked for, so voices run out by frames, not by real time.
 */
#include "engine/backend/headless/HeadlessBackend.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace eng {

HeadlessBackend::HeadlessBackend(std::string assetDir) : assetDir_(std::move(assetDir)) {}

float HeadlessBackend::FrameDelta() {
  constexpr float step = 1.0f / 60.0f;
  now_ += step;
  return step;
}

void HeadlessBackend::Present(const DisplayList& list, bool) {
  last_ = list;
  ++presented_;
}

// The error_code overload makes a failed file lookup count as absent instead of throwing.
bool HeadlessBackend::HasPicture(const std::string& path) {
  if (pictures_.count(path)) return true;
  if (assetDir_.empty() || path.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(assetDir_ + "/" + path + ".png", ec);
}

bool HeadlessBackend::HasFont(const std::string& path) {
  if (fonts_.count(path)) return true;
  if (assetDir_.empty() || path.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(assetDir_ + "/" + path + "/chain.txt", ec);
}

// Walks the RIFF chunks until "data" and divides its size by the byte rate from "fmt ": 88200
// bytes at 176400 bytes per second give 0.5. A "data" chunk that comes before "fmt " leaves the
// rate at 0 and yields -1.
float WavLength(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return -1;
  char riff[12];
  if (!in.read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
    return -1;
  uint32_t byteRate = 0;
  // The cap ends the walk after 64 chunks without "data".
  for (int guard = 0; guard < 64; ++guard) {
    char head[8];
    if (!in.read(head, 8)) return -1;
    uint32_t size = static_cast<uint8_t>(head[4]) | static_cast<uint8_t>(head[5]) << 8 |
                    static_cast<uint8_t>(head[6]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(head[7])) << 24;
    if (std::memcmp(head, "fmt ", 4) == 0) {
      char fmt[16];
      if (size < 16 || !in.read(fmt, 16)) return -1;
      byteRate = static_cast<uint8_t>(fmt[8]) | static_cast<uint8_t>(fmt[9]) << 8 |
                 static_cast<uint8_t>(fmt[10]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(fmt[11])) << 24;
      // Chunks are padded to an even length, and the pad byte is not counted in size.
      in.seekg(size - 16 + (size & 1), std::ios::cur);
    } else if (std::memcmp(head, "data", 4) == 0) {
      return byteRate ? static_cast<float>(size) / static_cast<float>(byteRate) : -1;
    } else {
      in.seekg(size + (size & 1), std::ios::cur);
    }
  }
  return -1;
}

std::shared_ptr<AudioClip> HeadlessBackend::LoadClip(const std::string& path) {
  float length = -1;
  if (auto it = clips_.find(path); it != clips_.end()) length = it->second;
  else if (!assetDir_.empty() && !path.empty()) length = WavLength(assetDir_ + "/" + path + ".wav");
  // A length of 0 still loads, but unless looped such a clip is never reported as playing.
  if (length < 0) return nullptr;
  auto clip = std::make_shared<AudioClip>();
  clip->path = path;
  clip->length = length;
  return clip;
}

int HeadlessBackend::Play(const AudioClip& clip, float volume, bool loop) {
  // Voices are numbered from 1, so voice n is plays_[n - 1]; removing a record would shift later
  // voices.
  int voice = static_cast<int>(plays_.size()) + 1;
  plays_.push_back({voice, clip.path, volume, loop, now_, clip.length, false});
  return voice;
}

// The pointer goes into plays_, so a later Play may invalidate it.
const HeadlessBackend::PlayRecord* HeadlessBackend::Voice(int voice) const {
  if (voice < 1 || voice > static_cast<int>(plays_.size())) return nullptr;
  return &plays_[static_cast<size_t>(voice - 1)];
}

std::vector<HeadlessBackend::PlayRecord> HeadlessBackend::PlaysOf(const std::string& path) const {
  std::vector<PlayRecord> out;
  for (auto& p : plays_)
    if (p.path == path) out.push_back(p);
  return out;
}

void HeadlessBackend::SetVolume(int voice, float volume) {
  if (voice >= 1 && voice <= static_cast<int>(plays_.size())) plays_[static_cast<size_t>(voice - 1)].volume = volume;
}

void HeadlessBackend::Stop(int voice) {
  if (voice >= 1 && voice <= static_cast<int>(plays_.size())) plays_[static_cast<size_t>(voice - 1)].stopped = true;
}

bool HeadlessBackend::IsPlaying(int voice) {
  const PlayRecord* p = Voice(voice);
  return p && !p->stopped && (p->loop || now_ < p->startedAt + p->length);
}

}  // namespace eng
