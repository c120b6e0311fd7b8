#pragma once
// Renders labels with a font chain (SDL2_ttf with HarfBuzz shaping) into white, alpha-covered
// textures that the caller tints with colour and alpha mods. A chain is the folder
// <assets>/<font path>/ whose chain.txt names its face files in fallback order; each run of a
// label is drawn by the first face that has its characters; wrapped lines break between words
// as ICU's line breaker finds them. Rendered labels are cached (least
// recently used first out, bounded in count and bytes) and re-rendered only when they change.
#include <SDL.h>

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Ui.h"
#include "engine/backend/sdl/LineBreaker.h"

typedef struct _TTF_Font TTF_Font;

namespace eng::sdl {

struct FaceFile {
  std::string file;
  long index = 0;  // face inside a collection (.ttc)
};

// The face files a chain folder names, in order; empty (logged) when chain.txt is missing, names
// no face, or names a file outside the folder.
std::vector<FaceFile> ReadChain(const std::string& folder);
// Debian's Noto faces, used while a chain's folder does not exist yet.
std::vector<FaceFile> SystemFallbackChain();

class TextRenderer {
 public:
  TextRenderer(SDL_Renderer* renderer, std::string assetDir);
  ~TextRenderer();
  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

  struct Request {
    std::string_view text;
    std::string_view font;  // resource path
    int pixelSize = 0;
    int wrapWidth = 0;  // pixels; 0: no wrapping
    float lineSpacing = 1;
    float linePitch = 0;  // pixels per line band when above 0 (DrawCmd::linePitch)
    HAlign align = HAlign::Center;
    bool bold = false;
  };
  struct Rendered {
    SDL_Texture* texture = nullptr;  // owned by the cache; valid until the next Get or Clear
    int w = 0, h = 0;
  };
  // The texture for a label; no texture when there is nothing to draw or no usable font.
  Rendered Get(const Request& request);
  // Drops every cached texture (after a render device reset).
  void Clear();

  size_t CachedEntries() const { return lru_.size(); }
  size_t CachedBytes() const { return bytes_; }
  uint64_t Renders() const { return renders_; }

  static constexpr size_t MAX_ENTRIES = 512;
  static constexpr size_t MAX_BYTES = 16u << 20;
  static constexpr int MAX_PIXEL_SIZE = 512;

 private:
  struct Chain {
    std::vector<TTF_Font*> faces;
    int size = 0;
    int style = 0;
  };
  struct Entry {
    std::string key;
    SDL_Texture* texture;
    int w, h;
    size_t bytes;
  };
  Chain* ChainFor(const std::string& font);
  void Prepare(Chain& chain, int pixelSize, bool bold);
  Rendered Render(Chain& chain, const Request& request);
  void Evict();

  SDL_Renderer* renderer_;
  std::string assetDir_;
  LineBreaker breaker_;  // where wrapped lines may break (Thai words, CJK)
  std::map<std::string, std::unique_ptr<Chain>> chains_;
  std::list<Entry> lru_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  size_t bytes_ = 0;
  uint64_t renders_ = 0;
};

}  // namespace eng::sdl
