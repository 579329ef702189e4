// Each stage of a frame on its own, with a plain copy of one 640 x 480 surface as the yardstick:
// read every figure as a ratio to memcpy640x480 of the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "image/surface.h"
#include "platform/headless.h"
#include "platform/paletted.h"
#include "render/fast_blocks.h"
#include "render/palette.h"
#include "render/projection.h"
#include "render/tiles.h"
#include "runtime/runtime.h"
#include "shapes/shapes.h"
#include "show/show.h"
#include "show/state.h"

namespace {

constexpr size_t SurfaceBytes = 640 * 480;

// A background in mid-show state: some pixels lit, most fading or dark.
void FillBackground(Surface& surface) {
  SizeSurface(surface, 640, 480, 8);
  ApplyGreenRamp(surface);
  uint32_t state = 12345;
  for (uint8_t& b : surface.pixels) {
    state = state * 134775813u + 1u;
    const uint32_t r = state >> 24;
    b = r < 96 ? static_cast<uint8_t>(r * 2) : 0;
  }
}

void SetUpShow() {
  headless::SetPresentHook(nullptr);  // presentations do nothing here
  RuntimeStartup();
  FillBackground(BackgroundSurface);
  SizeSurface(MainSurface, 640, 480, 8);
  ApplyGreenRamp(MainSurface);
  SizeSurface(TileSheet, 16, 32, 8);
  for (size_t i = 0; i < TileSheet.pixels.size(); ++i)
    TileSheet.pixels[i] = static_cast<uint8_t>(i * 7 + 100);
  // Outline-like shapes at depth 30 and a random cloud, as the show morphs between them.
  for (int i = 0; i < PointCapacity; ++i) {
    ShapeA[i] = ShapePoint{static_cast<int32_t>(RandomBelow(256)) - 127,
                           static_cast<int32_t>(RandomBelow(256)) - 128, 30};
  }
  FillRandomCloud(ShapeB);
  LastPoint = 4000;
}

// Two surfaces' worth of bytes whose copy is not slowed by where they lie: some memcpy
// implementations (rep movsb on some processors) crawl when the target sits a few bytes past the
// source modulo 4 KiB, so both start on page boundaries.
struct CopyPair {
  std::vector<uint8_t> block = std::vector<uint8_t>(2 * PairStride + 4096, 3);
  uint8_t* from = Aligned();
  uint8_t* to = from + PairStride;
  static constexpr size_t PairStride = (SurfaceBytes + 4095) / 4096 * 4096;
  uint8_t* Aligned() {
    const uintptr_t p = reinterpret_cast<uintptr_t>(block.data());
    return block.data() + ((4096 - p % 4096) % 4096);
  }
};

void Memcpy640x480(benchmark::State& state) {
  CopyPair pair;
  for (auto _ : state) {
    std::memcpy(pair.to, pair.from, SurfaceBytes);
    benchmark::DoNotOptimize(pair.to);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SurfaceBytes);
}
BENCHMARK(Memcpy640x480);

void FadeBackgroundStage(benchmark::State& state) {
  SetUpShow();
  const std::vector<uint8_t> lit = BackgroundSurface.pixels;
  long frames = 0;
  for (auto _ : state) {
    // Everything would be dark after 255 fades; light it again now and then.
    if (++frames % 64 == 0) {
      state.PauseTiming();
      BackgroundSurface.pixels = lit;
      state.ResumeTiming();
    }
    FadeBackground(BackgroundSurface);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SurfaceBytes);
}
BENCHMARK(FadeBackgroundStage)->Name("FadeBackground");

void CopyTilesStage(benchmark::State& state) {
  SetUpShow();
  for (auto _ : state) {
    // StampTiles without its fade: the 21 draws and copies alone.
    for (int tile = 0; tile != 21; ++tile) {
      const uint32_t pick = RandomBelow(100);
      const int column = static_cast<int>(RandomBelow(39)) * 16;
      const int row = static_cast<int>(RandomBelow(29)) * 16;
      CopyTile(TileSheet, BackgroundSurface, 0, pick > 50 ? 0 : 16, column, row, 16, 16);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(CopyTilesStage)->Name("CopyTiles21");

void StampTilesStage(benchmark::State& state) {
  SetUpShow();
  for (auto _ : state) {
    StampTiles(TileSheet, BackgroundSurface);  // 21 tiles and the fade, as the frame calls it
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SurfaceBytes);
}
BENCHMARK(StampTilesStage)->Name("StampTiles");

void CopyBackgroundStage(benchmark::State& state) {
  SetUpShow();
  for (auto _ : state) {
    CopyBackground();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SurfaceBytes);
}
BENCHMARK(CopyBackgroundStage)->Name("CopyBackground");

// 4,001 points at morph phase `range(0)`, turning frame by frame through the show's angles, on
// the block lanes `range(1)` (BlockLanes; skipped where the CPU has none of them).
void ProjectPointsStage(benchmark::State& state) {
  const BlockLanes chosen = ChosenBlockLanes();
  if (!UseBlockLanes(static_cast<BlockLanes>(state.range(1)))) {
    state.SkipWithError("this CPU has no such lanes");
    return;
  }
  SetUpShow();
  MorphPhase = static_cast<uint8_t>(state.range(0));
  long frame = 0;
  for (auto _ : state) {
    if (frame++ % ShowFrameCount == 0) RotationAngle = 0;
    RotationAngle = NextRotationAngle(RotationAngle);
    ProjectPoints(MainSurface, ShowCloud());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * PointCapacity);
  state.SetLabel(BlockLanesName(ChosenBlockLanes()));
  UseBlockLanes(chosen);
}
BENCHMARK(ProjectPointsStage)
    ->Name("ProjectPoints")
    ->ArgsProduct({{0, 128, 255},
                   {static_cast<int>(BlockLanes::None), static_cast<int>(BlockLanes::Portable),
                    static_cast<int>(BlockLanes::Sse2), static_cast<int>(BlockLanes::Avx2)}});

// One presentation: the 640 x 480 main image through its palette into the window image.
void DrawSurfaceStage(benchmark::State& state) {
  SetUpShow();
  std::vector<uint32_t> image(ShowWindowWidth * ShowWindowHeight, 0);
  for (auto _ : state) {
    platform::DrawPaletted(PalettedView(BackgroundSurface), 0, 0, image.data(), ShowWindowWidth,
                           ShowWindowHeight);
    benchmark::DoNotOptimize(image.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SurfaceBytes * 4);
}
BENCHMARK(DrawSurfaceStage)->Name("DrawSurface");

}  // namespace

BENCHMARK_MAIN();
