// The baseline for the start-up benchmarks: a bare SDL2 program that opens the game's window
// (same title, size rule, flags and renderer) and presents frames that only clear.
//   vt_bench_bare_sdl              one frame, then quit
//   vt_bench_bare_sdl --idle       stay open on a still screen until closed
//   vt_bench_bare_sdl --frames N   N frames, timing clear (present excluded) like the game
// VT_STARTUP_STAMP=1 prints "vt-first-present <CLOCK_MONOTONIC ns>" at the first present;
// VT_FRAME_STATS=1 prints the frame cost percentiles at exit, in the game's format.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

int main(int argc, char** argv) {
  bool idle = false;
  long frames = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--idle") == 0)
      idle = true;
    else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
      frames = std::atol(argv[++i]);
  }
  const bool stamp = std::getenv("VT_STARTUP_STAMP") != nullptr;
  const bool stats = std::getenv("VT_FRAME_STATS") != nullptr;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "bare: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Rect usable{0, 0, 1280, 800};
  SDL_GetDisplayUsableBounds(0, &usable);
  int h = std::max(640, usable.h * 85 / 100), w = std::max(360, h * 9 / 16);
  SDL_Window* window =
      SDL_CreateWindow("Velmora Tazuline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
             : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "bare: %s\n", SDL_GetError());
    return 1;
  }
  std::vector<float> costs;
  bool quit = false;
  for (long f = 0; f < frames && !quit; ++f) {
    Uint64 start = SDL_GetPerformanceCounter();
    SDL_Event ev;
    while (SDL_PollEvent(&ev))
      if (ev.type == SDL_QUIT) quit = true;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    costs.push_back(
        static_cast<float>(static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 /
                           static_cast<double>(SDL_GetPerformanceFrequency())));
    SDL_RenderPresent(renderer);
    if (f == 0 && stamp) {
      timespec ts{};
      clock_gettime(CLOCK_MONOTONIC, &ts);
      std::fprintf(stderr, "vt-first-present %lld\n",
                   static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
    }
  }
  SDL_Event ev;
  while (idle && !quit && SDL_WaitEvent(&ev))
    if (ev.type == SDL_QUIT) quit = true;
  if (stats && !costs.empty()) {
    std::sort(costs.begin(), costs.end());
    auto at = [&](double q) {
      return costs[std::min(costs.size() - 1,
                            static_cast<size_t>(q * static_cast<double>(costs.size())))];
    };
    std::fprintf(stderr, "vt-frame-cost frames=%zu p50=%.4f p99=%.4f max=%.4f ms\n", costs.size(),
                 at(0.5), at(0.99), costs.back());
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
