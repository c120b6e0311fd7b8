/*
 * Turns text requests into white textures whose alpha holds the glyph coverage, and keeps them in
 * a least-recently-used cache. A request first becomes a key; on a miss its font folder is
 * resolved to a chain of open faces, the text is wrapped and split into runs per face, and the
 * runs are composited into one texture. The entry list, its index and the byte total describe the
 * same cache and must change together. Size and style live in the open faces themselves, so they
 * have to be set before anything is measured or drawn.
 */
#include "engine/backend/sdl/TextRenderer.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/Log.h"
#include "engine/backend/sdl/TextRuns.h"

namespace eng::sdl {

namespace {

// Longest side of a label texture in pixels; Render cuts off whatever lies beyond it.
constexpr int MAX_TEXTURE_SIDE = 4096;

// Also removes the carriage return that getline leaves on files with CRLF endings. The unsigned
// char casts matter for UTF-8 bytes, because isspace is undefined for negative values.
std::string Trim(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t b = 0;
  while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  return s.substr(b);
}

}  // namespace

// Keeps the faces in file order. A file that cannot be opened gives an empty list without a log
// line, while one that opens but names no face is logged.
std::vector<FaceFile> ReadChain(const std::string& folder) {
  std::ifstream in(folder + "/chain.txt");
  if (!in) return {};
  std::vector<FaceFile> faces;
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    // A face is a file in the chain's own folder.
    if (line.find('/') != std::string::npos || line.find('\\') != std::string::npos ||
        line == "." || line == "..") {
      Log::Error("[text] " + folder + "/chain.txt: face '" + line +
                 "' is not a file of that folder; skipped");
      continue;
    }
    faces.push_back({folder + "/" + line, 0});
  }
  if (faces.empty()) Log::Error("[text] " + folder + "/chain.txt names no face");
  return faces;
}

// Returns just the faces that exist on this machine, so the list may be empty. The error_code
// overload makes a failed lookup count as absent instead of throwing.
std::vector<FaceFile> SystemFallbackChain() {
  std::vector<FaceFile> out;
  std::error_code ec;
  for (const char* f : {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
                        "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf"})
    if (std::filesystem::is_regular_file(f, ec)) out.push_back({f, 0});
  return out;
}

TextRenderer::TextRenderer(SDL_Renderer* renderer, std::string assetDir)
    : renderer_(renderer), assetDir_(std::move(assetDir)) {}

// Textures and fonts are released here, so the renderer and SDL_ttf must still be alive at this
// point.
TextRenderer::~TextRenderer() {
  Clear();
  for (auto& [path, chain] : chains_)
    for (TTF_Font* f : chain->faces) TTF_CloseFont(f);
}

void TextRenderer::Clear() {
  for (auto& e : lru_) SDL_DestroyTexture(e.texture);
  lru_.clear();
  index_.clear();
  bytes_ = 0;
}

// Opens a font's faces on first use and returns the stored chain afterwards. A chain.txt that
// exists but names no face gives an empty chain, not the system faces.
TextRenderer::Chain* TextRenderer::ChainFor(const std::string& font) {
  if (auto it = chains_.find(font); it != chains_.end()) return it->second.get();
  auto chain = std::make_unique<Chain>();
  const std::string folder = assetDir_ + "/" + font;
  std::vector<FaceFile> files;
  std::error_code ec;
  if (!font.empty() && std::filesystem::is_regular_file(folder + "/chain.txt", ec)) {
    files = ReadChain(folder);
  } else {
    files = SystemFallbackChain();
    Log::Info("[text] font chain '" + font + "' not found in " + assetDir_ +
              "; using the system Noto faces (" + std::to_string(files.size()) + " found)");
  }
  constexpr int OPEN_SIZE = 32;
  for (auto& f : files) {
    TTF_Font* face = TTF_OpenFontIndex(f.file.c_str(), OPEN_SIZE, f.index);
    if (!face) {
      Log::Error("[text] cannot open face " + f.file + " of font '" + font +
                 "': " + TTF_GetError());
      // Run face numbers index the faces that opened, not the lines of chain.txt, so a skipped
      // file shifts the later ones down.
      continue;
    }
    TTF_SetFontDirection(face, TTF_DIRECTION_LTR);
    // Thai needs its script set for HarfBuzz to place the vowel and tone marks.
    if (TTF_GlyphIsProvided32(face, 0x0E01) && !TTF_GlyphIsProvided32(face, 'A'))
      TTF_SetFontScriptName(face, "Thai");
    // A face of a right-to-left script only (a name's Hebrew or Arabic): its runs are shaped
    // right to left, with their script's joining; the runs themselves stay in reading order.
    const bool latin = TTF_GlyphIsProvided32(face, 'A');
    // Hebrew is tested first, so a face with both scripts and no Latin is shaped as Hebrew.
    if (!latin && TTF_GlyphIsProvided32(face, 0x05D0)) {
      TTF_SetFontDirection(face, TTF_DIRECTION_RTL);
      TTF_SetFontScriptName(face, "Hebr");
    } else if (!latin && TTF_GlyphIsProvided32(face, 0x0627)) {
      TTF_SetFontDirection(face, TTF_DIRECTION_RTL);
      TTF_SetFontScriptName(face, "Arab");
    }
    TTF_SetFontHinting(face, TTF_HINTING_LIGHT);
    chain->faces.push_back(face);
  }
  chain->size = OPEN_SIZE;
  if (chain->faces.empty())
    Log::Error("[text] font '" + font + "' has no usable face; its labels are not drawn");
  Chain* raw = chain.get();
  // Empty chains are stored too, so a broken font is probed and logged once. Moving the unique_ptr
  // leaves the chain where it is, which keeps raw valid.
  chains_[font] = std::move(chain);
  return raw;
}

// Unchanged values are skipped because a new size makes SDL_ttf drop its cached glyphs. One size
// and style per chain is enough, since all its faces change together.
void TextRenderer::Prepare(Chain& chain, int pixelSize, bool bold) {
  int style = bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL;
  for (TTF_Font* f : chain.faces) {
    if (chain.size != pixelSize) TTF_SetFontSize(f, pixelSize);
    if (chain.style != style) TTF_SetFontStyle(f, style);
  }
  chain.size = pixelSize;
  chain.style = style;
}

// The returned texture belongs to the cache: a later Get may evict it, and Clear destroys it.
// Failures are not cached, so the same request is tried again next time.
TextRenderer::Rendered TextRenderer::Get(const Request& r) {
  if (r.text.empty() || r.pixelSize <= 0) return {};
  std::string key;
  key.reserve(r.text.size() + r.font.size() + 32);
  key.append(r.text).push_back('\x1f');
  key.append(r.font).push_back('\x1f');
  // Everything that alters the pixels must be in the key. Spacings are stored in thousandths (1.25
  // becomes 1250), and sizes above the maximum share one entry because Render gets the same
  // clamped size.
  key += std::to_string(std::min(r.pixelSize, MAX_PIXEL_SIZE)) + "/" + std::to_string(r.wrapWidth) +
         "/" + std::to_string(std::lround(r.lineSpacing * 1000)) + "/" +
         std::to_string(std::lround(r.linePitch * 1000)) + "/" +
         std::to_string(static_cast<int>(r.align)) + (r.bold ? "b" : "");
  if (auto it = index_.find(key); it != index_.end()) {
    // Splicing moves the entry to the front without invalidating the iterator held in index_.
    lru_.splice(lru_.begin(), lru_, it->second);
    return {it->second->texture, it->second->w, it->second->h};
  }
  Chain* chain = ChainFor(std::string(r.font));
  if (chain->faces.empty()) return {};
  Request clamped = r;
  clamped.pixelSize = std::min(r.pixelSize, MAX_PIXEL_SIZE);
  Rendered out = Render(*chain, clamped);
  if (!out.texture) return {};
  ++renders_;
  // Four bytes per pixel: a 200 x 50 label counts as 40000.
  size_t bytes = static_cast<size_t>(out.w) * static_cast<size_t>(out.h) * 4;
  lru_.push_front({key, out.texture, out.w, out.h, bytes});
  index_[key] = lru_.begin();
  bytes_ += bytes;
  Evict();
  return out;
}

void TextRenderer::Evict() {
  // The newest entry always stays, even if it alone exceeds MAX_BYTES, because Get is about to
  // return its texture.
  while (lru_.size() > 1 && (lru_.size() > MAX_ENTRIES || bytes_ > MAX_BYTES)) {
    Entry& e = lru_.back();
    SDL_DestroyTexture(e.texture);
    bytes_ -= e.bytes;
    // e refers into the list, so its key must be used before pop_back.
    index_.erase(e.key);
    lru_.pop_back();
  }
}

TextRenderer::Rendered TextRenderer::Render(Chain& chain, const Request& r) {
  Prepare(chain, r.pixelSize, r.bold);
  const int faceCount = static_cast<int>(chain.faces.size());
  auto has = [&](int face, char32_t cp) {
    return TTF_GlyphIsProvided32(chain.faces[static_cast<size_t>(face)], cp) != 0;
  };
  // Measures by the same run split that is drawn later, so wrapping agrees with the final layout.
  auto width = [&](std::string_view s) {
    int total = 0;
    for (auto& run : SplitRuns(s, faceCount, has)) {
      int w = 0, h = 0;
      if (TTF_SizeUTF8(chain.faces[static_cast<size_t>(run.face)], run.text.c_str(), &w, &h) == 0)
        total += w;
    }
    return total;
  };

  std::vector<std::string> lines = WrapLines(r.text, r.wrapWidth, width, breaker_.AsWordBreaks());
  struct Line {
    std::vector<TextRun> runs;
    std::vector<int> widths;
    int width = 0;
  };
  std::vector<Line> laid(lines.size());
  std::set<int> used;
  int maxWidth = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    laid[i].runs = SplitRuns(lines[i], faceCount, has);
    for (auto& run : laid[i].runs) {
      int w = 0, h = 0;
      TTF_SizeUTF8(chain.faces[static_cast<size_t>(run.face)], run.text.c_str(), &w, &h);
      laid[i].widths.push_back(w);
      laid[i].width += w;
      used.insert(run.face);
    }
    maxWidth = std::max(maxWidth, laid[i].width);
  }
  if (used.empty()) used.insert(0);
  // The tallest ascent and deepest descent among the faces in use let mixed runs share one
  // baseline. SDL_ttf reports descent as negative, hence the sign change.
  int ascent = 0, descent = 0, skip = 0;
  for (int f : used) {
    TTF_Font* face = chain.faces[static_cast<size_t>(f)];
    ascent = std::max(ascent, TTF_FontAscent(face));
    descent = std::max(descent, -TTF_FontDescent(face));
    skip = std::max(skip, TTF_FontLineSkip(face));
  }
  // A line skip of 40 at spacing 1.2 gives 48.
  const int pitch =
      std::max(1, static_cast<int>(std::lround(skip * std::max(0.1f, r.lineSpacing))));
  // Fixed bands: line i's band starts at round(i * linePitch), and its glyph box is centred in it.
  const bool banded = r.linePitch > 0;
  const int lineCount = static_cast<int>(lines.size());
  auto baselineOf = [&](int i) {
    if (!banded) return ascent + pitch * i;
    const int band = static_cast<int>(std::lround(r.linePitch));
    return static_cast<int>(std::lround(r.linePitch * static_cast<float>(i))) +
           (band - ascent - descent) / 2 + ascent;
  };
  const int w = std::min(maxWidth, MAX_TEXTURE_SIDE);
  const int h =
      std::min(banded ? static_cast<int>(std::lround(r.linePitch * static_cast<float>(lineCount)))
                      : ascent + descent + pitch * (lineCount - 1),
               MAX_TEXTURE_SIDE);
  if (w <= 0 || h <= 0) return {};

  // Coverage of every run, kept as the maximum where runs touch; the colour is always white.
  std::vector<uint8_t> cover(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  const SDL_Color white{255, 255, 255, 255};
  for (size_t i = 0; i < laid.size(); ++i) {
    const int baseline = baselineOf(static_cast<int>(i));
    int x = 0;
    // Alignment is within the widest line, not wrapWidth: a 150 pixel line in a 200 pixel texture
    // starts at 25 centred, 50 right-aligned.
    switch (r.align) {
      case HAlign::Left:
        break;
      case HAlign::Center:
        x = (w - laid[i].width) / 2;
        break;
      case HAlign::Right:
        x = w - laid[i].width;
        break;
    }
    for (size_t k = 0; k < laid[i].runs.size(); ++k) {
      const TextRun& run = laid[i].runs[k];
      TTF_Font* face = chain.faces[static_cast<size_t>(run.face)];
      SDL_Surface* s = TTF_RenderUTF8_Blended(face, run.text.c_str(), white);
      // The loop below reads alpha from the top byte of 32-bit pixels, which needs exactly this
      // format.
      if (s && s->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(s);
        s = c;
      }
      if (s) {
        // A run's surface begins at its own face's ascent above the baseline, so a face with
        // ascent 20 on baseline 28 starts at row 8.
        const int top = baseline - TTF_FontAscent(face);
        SDL_LockSurface(s);
        for (int sy = 0; sy < s->h; ++sy) {
          int dy = top + sy;
          // Glyphs can stick out when the band is lower than the glyph box or the texture was cut
          // to its maximum side.
          if (dy < 0 || dy >= h) continue;
          auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                        sy * s->pitch);
          uint8_t* out = cover.data() + static_cast<size_t>(dy) * static_cast<size_t>(w);
          for (int sx = 0; sx < s->w; ++sx) {
            int dx = x + sx;
            if (dx < 0 || dx >= w) continue;
            out[dx] = std::max(out[dx], static_cast<uint8_t>(row[sx] >> 24));
          }
        }
        SDL_UnlockSurface(s);
        SDL_FreeSurface(s);
      }
      // Advances by the measured width even if the run failed to render, so later runs keep their
      // places.
      x += laid[i].widths[k];
    }
  }
  // Transparent pixels are white as well, so linear filtering does not darken glyph edges.
  // Coverage 0x80 becomes 0x80FFFFFF.
  std::vector<uint32_t> pixels(cover.size());
  for (size_t i = 0; i < cover.size(); ++i)
    pixels[i] = 0x00FFFFFFu | static_cast<uint32_t>(cover[i]) << 24;
  SDL_Texture* tex =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!tex) {
    Log::Error(std::string("[text] cannot create a ") + std::to_string(w) + "x" +
               std::to_string(h) + " label texture: " + SDL_GetError());
    return {};
  }
  SDL_UpdateTexture(tex, nullptr, pixels.data(), w * 4);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  return {tex, w, h};
}

}  // namespace eng::sdl
