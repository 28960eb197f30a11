// The same sprites, at the same places and headings, drawn by SDL2's software renderer.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <numbers>
#include <utility>
#include <vector>

#include "full_pool.h"
#include "platform/raster/images.h"

namespace {

// A streaming copy of an image whose transparent texels have alpha 0, blended so they stay unseen.
SDL_Texture* TextureOf(SDL_Renderer* renderer, const Image& image) {
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, image.width, image.height);
  // The pitch is in bytes, four to a texel, so a 24-texel-wide tile gives 96.
  SDL_UpdateTexture(texture, nullptr, image.texels.data(), image.width * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  return texture;
}

void BM_FullPoolFrameSDLSoftware(benchmark::State& state) {
  PrepareFullPool();
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // The renderer draws straight into this surface's memory, so the surface has to outlive it.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, ScreenWidth, ScreenHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = surface != nullptr ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (renderer == nullptr) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  const auto& sprites = FullPoolSprites();
  // Every entry starts null, which below means that no texture has been found for that sprite yet.
  std::vector<SDL_Texture*> textures(sprites.size());
  // One entry for each distinct image handle. Sprites with the same tile share its texture, so
  // cleanup walks this list: walking textures would destroy the shared ones repeatedly.
  std::vector<std::pair<ImageHandle, SDL_Texture*>> made;
  for (std::size_t i = 0; i < sprites.size(); ++i) {
    SDL_Texture*& texture = textures[i];
    for (const auto& [handle, t] : made) {
      if (handle == sprites[i].image) texture = t;
    }
    if (texture == nullptr) {
      texture = TextureOf(renderer, *FindImage(sprites[i].image));
      made.emplace_back(sprites[i].image, texture);
    }
  }
  for (auto _ : state) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (std::size_t i = 0; i < sprites.size(); ++i) {
      // Centres the 24 x 24 tile on the sprite: x = 100 covers columns 88 to 111.
      const SDL_Rect where{sprites[i].x - 12, sprites[i].y - 12, 24, 24};
      // SDL takes clockwise degrees, so the clockwise radians need only scaling: pi / 2 becomes
      // 90. The null centre turns the tile about the middle of its rectangle.
      SDL_RenderCopyEx(renderer, textures[i], nullptr, &where, sprites[i].heading * 180.0 / std::numbers::pi, nullptr,
                       SDL_FLIP_NONE);
    }
    // SDL may queue draw commands; flushing runs them inside the timed iteration, before the
    // pixels are read.
    SDL_RenderFlush(renderer);
    benchmark::DoNotOptimize(surface->pixels);
    benchmark::ClobberMemory();
  }
  state.counters["sprites"] = static_cast<double>(sprites.size());
  for (const auto& entry : made) SDL_DestroyTexture(entry.second);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

}  // namespace

BENCHMARK(BM_FullPoolFrameSDLSoftware)->Unit(benchmark::kMillisecond);
