#include "engine/backend/sdl/PictureCache.h"

#include <SDL_image.h>

#include <filesystem>

#include "engine/Log.h"

namespace eng::sdl {

PictureCache::PictureCache(SDL_Renderer* renderer, std::string assetDir)
    : renderer_(renderer), assetDir_(std::move(assetDir)) {}

PictureCache::~PictureCache() { Clear(); }

void PictureCache::Clear() {
  for (auto& e : lru_) SDL_DestroyTexture(e.picture.texture);
  lru_.clear();
  index_.clear();
  bytes_ = 0;
}

bool PictureCache::Exists(const std::string& path) const {
  if (index_.count(path)) return true;
  if (assetDir_.empty() || path.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(assetDir_ + "/" + path + ".png", ec);
}

PictureCache::Picture PictureCache::Get(const std::string& path) {
  if (auto it = index_.find(path); it != index_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->picture;
  }
  if (path.empty() || missing_.count(path)) return {};
  const std::string file = assetDir_ + "/" + path + ".png";
  SDL_Texture* tex = IMG_LoadTexture(renderer_, file.c_str());
  if (!tex) {
    Log::Error("[image] cannot load picture '" + path + "' from " + file + ": " + IMG_GetError());
    missing_.insert(path);
    return {};
  }
  Picture p{tex, 0, 0};
  SDL_QueryTexture(tex, nullptr, nullptr, &p.w, &p.h);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  size_t bytes = static_cast<size_t>(p.w) * static_cast<size_t>(p.h) * 4;
  lru_.push_front({path, p, bytes});
  index_[path] = lru_.begin();
  bytes_ += bytes;
  while (lru_.size() > 1 && bytes_ > MAX_BYTES) {
    Entry& e = lru_.back();
    SDL_DestroyTexture(e.picture.texture);
    bytes_ -= e.bytes;
    index_.erase(e.path);
    lru_.pop_back();
  }
  return p;
}

}  // namespace eng::sdl
