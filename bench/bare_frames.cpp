// zelvane-bare-frames: the memory work no frame of the show can avoid, for the show's 1,930
// frames, written as bare as hand-written C on the widest lanes the CPU has: 21 tiles of
// 16 x 16 bytes copied into the background, the fade's read and write of its 307,200 bytes, one
// copy of it into the main image and 4,001 scattered byte writes there. Prints the best of N
// runs in seconds (`zelvane-bare-frames [RUNS]`, default 5): the yardstick the show's core
// (`zelvane-kit bench`) is read against.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int Width = 640, Height = 480, Frames = 1930, Tiles = 21, Points = 4001, Tile = 16;
constexpr size_t Bytes = size_t{Width} * Height;

// Page-aligned, as a fair copy wants (see bench/stages.cpp's CopyPair).
uint8_t* PageAligned(std::vector<uint8_t>& block) {
  const uintptr_t p = reinterpret_cast<uintptr_t>(block.data());
  return block.data() + (4096 - p % 4096) % 4096;
}

struct Work {
  std::vector<uint8_t> block = std::vector<uint8_t>(2 * ((Bytes + 4095) / 4096 * 4096) + 4096);
  uint8_t* background = PageAligned(block);
  uint8_t* main = background + (Bytes + 4095) / 4096 * 4096;
  uint8_t sheet[2 * Tile][Tile];
  // Where each frame's tiles and points go: drawn before the clock starts, so that the timed
  // loop does only the memory work. 1,021 frames' worth, reused (a prime, so frames differ).
  static constexpr int Patterns = 1021;
  std::vector<uint32_t> tileAt = std::vector<uint32_t>(size_t{Patterns} * Tiles);
  std::vector<uint32_t> pointAt = std::vector<uint32_t>(size_t{Patterns} * Points);
  Work() {
    uint32_t state = 1;
    const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (auto& row : sheet)
      for (uint8_t& b : row) b = static_cast<uint8_t>(next() >> 24);
    for (uint32_t& t : tileAt) t = (next() >> 8) % 29 * Tile * Width + (next() >> 8) % 39 * Tile;
    for (uint32_t& p : pointAt) p = (next() >> 8) % static_cast<uint32_t>(Bytes);
    std::memset(background, 0, Bytes);
  }
};

// The fade: every byte read and written once (a saturating step down). A function of its own,
// so that its loop keeps its bounds in registers, as a hand-written C loop does; compiled also
// for AVX2 and run so where the CPU has it, as the show's own lanes are.
#define ZELVANE_FADE_LOOP(bytes)     \
  for (size_t p = 0; p < Bytes; ++p) \
    bytes[p] = static_cast<uint8_t>((bytes[p] > 1 ? bytes[p] : uint8_t{1}) - 1);
__attribute__((noinline)) void FadePlain(uint8_t* bytes) {
  ZELVANE_FADE_LOOP(bytes)
}
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((noinline, target("avx2"))) void FadeAvx2(uint8_t* bytes) {
  ZELVANE_FADE_LOOP(bytes)
}
#endif
#undef ZELVANE_FADE_LOOP

void Fade(uint8_t* bytes) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return FadeAvx2(bytes);
#endif
  FadePlain(bytes);
}

// Every pointer a local: byte stores may alias anything, so a loop through `w`'s members
// would load them again after each store.
double Run(Work& w) {
  uint8_t* const background = w.background;
  uint8_t* const main = w.main;
  const uint32_t* const tileAt = w.tileAt.data();
  const uint32_t* const pointAt = w.pointAt.data();
  const uint8_t(*const sheet)[Tile] = w.sheet;
  const auto start = std::chrono::steady_clock::now();
  for (int f = 0; f < Frames; ++f) {
    const int pattern = f % Work::Patterns;
    const uint32_t* tiles = tileAt + size_t{static_cast<unsigned>(pattern)} * Tiles;
    for (int t = 0; t < Tiles; ++t)
      for (int row = 0; row < Tile; ++row)
        std::memcpy(background + tiles[t] + row * Width, sheet[(t & 1) * Tile + row], Tile);
    Fade(background);
    std::memcpy(main, background, Bytes);
    const uint32_t* points = pointAt + size_t{static_cast<unsigned>(pattern)} * Points;
    const uint8_t value = static_cast<uint8_t>(f);
    for (int k = 0; k < Points; ++k) main[points[k]] = value;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Keep the work from being thrown away as unused.
  volatile uint8_t sink = main[Frames % Bytes];
  (void)sink;
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 5;
  if (argc > 2 || (argc == 2 && ((runs = std::strtol(argv[1], nullptr, 10)) < 1 || runs > 1000))) {
    std::fprintf(stderr, "Usage: zelvane-bare-frames [RUNS]   (1 to 1000, default 5)\n");
    return 2;
  }
  Work work;
  double best = 1e300;
  for (long r = 0; r < runs; ++r) best = std::min(best, Run(work));
  std::printf("bare-frames %.6f\n", best);
  return 0;
}
