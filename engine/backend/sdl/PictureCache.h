#pragma once
// Picture textures by resource path ("<assets>/<path>.png", loaded with SDL2_image), kept until
// the cache outgrows its byte budget; then the least recently drawn go first. A picture that
// cannot be loaded is logged once and remembered as missing.
#include <SDL.h>

#include <list>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng::sdl {

class PictureCache {
 public:
  PictureCache(SDL_Renderer* renderer, std::string assetDir);
  ~PictureCache();
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  struct Picture {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
  };
  Picture Get(const std::string& path);
  // Decodes the pictures among `paths` that are not cached yet, several at once, so a frame that
  // shows many new pictures (a screen's first) waits for the slowest one rather than their sum.
  void Prefetch(const std::vector<const std::string*>& paths);
  bool Exists(const std::string& path) const;
  void Clear();

  static constexpr size_t MAX_BYTES = 48u << 20;

 private:
  struct Entry {
    std::string path;
    Picture picture;
    size_t bytes;
  };
  SDL_Renderer* renderer_;
  std::string assetDir_;
  std::list<Entry> lru_;
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  Picture Insert(const std::string& path, SDL_Surface* surface);
  std::set<std::string> missing_;
  size_t bytes_ = 0;
};

}  // namespace eng::sdl
