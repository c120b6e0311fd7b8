#include "engine/backend/sdl/PictureCache.h"

#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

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
  return Insert(path, IMG_Load((assetDir_ + "/" + path + ".png").c_str()));
}

void PictureCache::Prefetch(const std::vector<const std::string*>& paths) {
  std::vector<const std::string*> wanted;
  for (const std::string* p : paths)
    if (!p->empty() && !index_.count(*p) && !missing_.count(*p) &&
        std::find_if(wanted.begin(), wanted.end(),
                     [p](const std::string* w) { return *w == *p; }) == wanted.end())
      wanted.push_back(p);
  if (wanted.size() < 2) return;
  // Decoding (IMG_Load) is thread-safe; textures are made here, on the rendering thread.
  const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
  std::vector<SDL_Surface*> surfaces(wanted.size(), nullptr);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < wanted.size();)
      surfaces[i] = IMG_Load((assetDir_ + "/" + *wanted[i] + ".png").c_str());
  };
  std::vector<std::thread> pool;
  for (size_t t = 1; t < std::min(workers, wanted.size()); ++t) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  for (size_t i = 0; i < wanted.size(); ++i) Insert(*wanted[i], surfaces[i]);
}

PictureCache::Picture PictureCache::Insert(const std::string& path, SDL_Surface* surface) {
  const std::string file = assetDir_ + "/" + path + ".png";
  SDL_Texture* tex = surface ? SDL_CreateTextureFromSurface(renderer_, surface) : nullptr;
  if (surface) SDL_FreeSurface(surface);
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
