/*
 * Turns picture paths into SDL textures, held in a list ordered by last use with a map from path
 * to list node. A request that the cached copy serves moves its node to the front; otherwise the
 * PNG is decoded to a surface, halved as far as the wanted size allows and uploaded by Insert,
 * which evicts from the back. Prefetch runs the same decoding on several threads but joins them
 * before it changes the cache or touches the renderer.
 */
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

// The renderer must still exist here, so SdlBackend resets the cache before destroying it.
PictureCache::~PictureCache() { Clear(); }

// Pictures handed out earlier do not own their texture and must not be drawn after this. Paths in
// missing_ stay there.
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

namespace {

// Half the size, averaging 2x2 blocks with colour weighted by alpha (no dark fringes).
SDL_Surface* Halve(SDL_Surface* src) {
  // An odd last column or row is dropped, 101x50 giving 50x25, so 2 * x + 1 stays inside the
  // source.
  const int w = src->w / 2, h = src->h / 2;
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!dst) return nullptr;
  for (int y = 0; y < h; ++y) {
    auto* r0 = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) +
                                                 (2 * y) * src->pitch);
    auto* r1 = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) +
                                                 (2 * y + 1) * src->pitch);
    auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + y * dst->pitch);
    for (int x = 0; x < w; ++x) {
      const uint32_t px[4] = {r0[2 * x], r0[2 * x + 1], r1[2 * x], r1[2 * x + 1]};
      uint32_t a = 0, r = 0, g = 0, b = 0;
      for (uint32_t p : px) {
        uint32_t pa = p >> 24;
        a += pa;
        r += ((p >> 16) & 0xFF) * pa;
        g += ((p >> 8) & 0xFF) * pa;
        b += (p & 0xFF) * pa;
      }
      // Dividing by the summed alpha keeps the hue: one opaque red pixel among three clear ones
      // gives red 255 * 255 / 255 = 255 with alpha 255 / 4 = 63.
      out[x] = a == 0 ? 0u : ((a / 4) << 24) | ((r / a) << 16) | ((g / a) << 8) | (b / a);
    }
  }
  return dst;
}

}  // namespace

bool PictureCache::Fits(const Want& want) const {
  auto it = index_.find(*want.path);
  if (it == index_.end()) return false;
  const Entry& e = *it->second;
  // A texture at the file's full size fits any request, since decoding again could add no detail.
  return (e.texW >= e.picture.w && e.texH >= e.picture.h) || (e.texW >= want.w && e.texH >= want.h);
}

PictureCache::Decoded PictureCache::Decode(const Want& want) const {
  Decoded d;
  SDL_Surface* s = IMG_Load((assetDir_ + "/" + *want.path + ".png").c_str());
  if (!s) return d;
  d.fileW = s->w;
  d.fileH = s->h;
  int halvings = 0;
  // A 1024x512 file wanted at 200x100 is halved twice: 256x128 still covers it, 128x64 would not.
  while ((d.fileW >> (halvings + 1)) >= std::max(want.w, 16) &&
         (d.fileH >> (halvings + 1)) >= std::max(want.h, 16))
    ++halvings;
  // Halve reads the pixels as 32-bit ARGB, so other formats are converted first.
  if (halvings > 0 && s->format->format != SDL_PIXELFORMAT_ARGB8888) {
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    s = c;
  }
  for (int i = 0; i < halvings && s; ++i) {
    SDL_Surface* half = Halve(s);
    SDL_FreeSurface(s);
    s = half;
  }
  d.surface = s;
  return d;
}

PictureCache::Picture PictureCache::Get(const Want& want) {
  if (Fits(want)) {
    auto it = index_.find(*want.path);
    // splice moves the node without invalidating iterators, so index_ stays right.
    lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->picture;
  }
  if (want.path->empty() || missing_.count(*want.path)) return {};
  return Insert(*want.path, Decode(want));
}

void PictureCache::Prefetch(const std::vector<Want>& wants) {
  std::vector<Want> todo;
  for (const Want& w : wants) {
    if (w.path->empty() || missing_.count(*w.path) || Fits(w)) continue;
    // A path wanted twice is decoded once for both: 100x40 and 60x80 merge into 100x80.
    auto same =
        std::find_if(todo.begin(), todo.end(), [&](const Want& t) { return *t.path == *w.path; });
    if (same == todo.end())
      todo.push_back(w);
    else
      same->w = std::max(same->w, w.w), same->h = std::max(same->h, w.h);
  }
  // A single picture gains nothing from threads; Get decodes it when it is drawn.
  if (todo.size() < 2) return;
  // Decoding is thread-safe; textures are made here, on the rendering thread.
  const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
  std::vector<Decoded> decoded(todo.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    // fetch_add hands out each index once, so the threads write to different elements and need no
    // lock.
    for (size_t i; (i = next.fetch_add(1)) < todo.size();) decoded[i] = Decode(todo[i]);
  };
  std::vector<std::thread> pool;
  // Counts from 1 because the calling thread works too.
  for (size_t t = 1; t < std::min(workers, todo.size()); ++t)
    pool.emplace_back([&] {
      work();
      SDL_TLSCleanup();  // SDL's per-thread error buffer of this (non-SDL) thread
    });
  work();
  for (auto& t : pool) t.join();
  for (size_t i = 0; i < todo.size(); ++i) Insert(*todo[i].path, decoded[i]);
}

// Takes over the surface and frees it whether or not the upload succeeds.
PictureCache::Picture PictureCache::Insert(const std::string& path, Decoded decoded) {
  const std::string file = assetDir_ + "/" + path + ".png";
  SDL_Texture* tex =
      decoded.surface ? SDL_CreateTextureFromSurface(renderer_, decoded.surface) : nullptr;
  if (decoded.surface) SDL_FreeSurface(decoded.surface);
  if (!tex) {
    Log::Error("[image] cannot load picture '" + path + "' from " + file + ": " + IMG_GetError());
    missing_.insert(path);
    return {};
  }
  if (auto old = index_.find(path); old != index_.end()) {  // replaced by a larger copy
    SDL_DestroyTexture(old->second->picture.texture);
    bytes_ -= old->second->bytes;
    lru_.erase(old->second);
    index_.erase(old);
  }
  Picture p{tex, decoded.fileW, decoded.fileH};
  int tw = 0, th = 0;
  SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  size_t bytes = static_cast<size_t>(tw) * static_cast<size_t>(th) * 4;
  lru_.push_front({path, p, tw, th, bytes});
  index_[path] = lru_.begin();
  bytes_ += bytes;
  // The newest entry stays even if it alone exceeds the budget, because its texture is being
  // returned. A 1024x1024 texture counts 4 MiB, so twelve fill the budget and a thirteenth evicts.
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
