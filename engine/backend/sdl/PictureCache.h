#pragma once
// Picture textures by resource path ("<assets>/<path>.png", loaded with SDL2_image), kept until
// the cache outgrows its byte budget; then the least recently drawn go first. A picture that
// cannot be loaded is logged once and remembered as missing.
//
// A picture drawn much smaller than its file is kept halved (a premultiplied box filter) down to
// the smallest size still at least as large as it is drawn: sharper than minifying without
// mipmaps, and a fraction of the memory. Drawn larger later, it is loaded once more at full size.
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
    int w = 0, h = 0;  // the file's size (the texture may be smaller)
  };
  struct Want {
    const std::string* path;
    int w, h;  // pixels it is drawn at
  };
  Picture Get(const Want& want);
  // Decodes the wanted pictures that are not cached (or too small) yet, several at once, so a
  // frame that shows many new pictures (a screen's first) waits for the slowest, not their sum.
  void Prefetch(const std::vector<Want>& wants);
  bool Exists(const std::string& path) const;
  void Clear();

  static constexpr size_t MAX_BYTES = 48u << 20;

 private:
  struct Entry {
    std::string path;
    Picture picture;
    int texW, texH;
    size_t bytes;
  };
  struct Decoded {
    SDL_Surface* surface = nullptr;  // at the size to keep
    int fileW = 0, fileH = 0;
  };
  bool Fits(const Want& want) const;  // cached at a size that serves `want`
  Decoded Decode(const Want& want) const;
  Picture Insert(const std::string& path, Decoded decoded);
  SDL_Renderer* renderer_;
  std::string assetDir_;
  std::list<Entry> lru_;
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  std::set<std::string> missing_;
  size_t bytes_ = 0;
};

}  // namespace eng::sdl
