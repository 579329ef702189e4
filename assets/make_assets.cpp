// Writes the tile sheet and the pictures the sample shapes are made from into the directory
// named on the command line.
//
// Everything is done in integer fixed point (own sine, own square root), so the files come out
// byte-for-byte the same from any compiler on any platform and can be regenerated in place.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "pictures/pictures.h"
#include "shapes/shapes.h"

namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;

constexpr int kPoints = PointCapacity;  // anything less gets repeated

constexpr i64 kOne = 4096;  // one pixel in fixed point
constexpr i64 kQ30 = i64{1} << 30;

// Angles count 1/4096 degree so whole degrees stay exact.
constexpr i64 kDeg = 4096;
constexpr i64 kQuarter = 90 * kDeg;
constexpr i64 kHalf = 180 * kDeg;
constexpr i64 kFull = 360 * kDeg;
constexpr i64 kPiQ30 = 3373259426;  // round(pi * 2^30)

// Rounds half away from zero; d > 0.
i64 RoundDiv(i64 n, i64 d) {
  return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
}

u64 ISqrt(u64 v) {
  u64 root = 0;
  u64 bit = u64{1} << 62;
  while (bit > v) bit >>= 2;
  while (bit != 0) {
    if (v >= root + bit) {
      v -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return root;
}

// sin in Q30. Folded to [0, 90] degrees first so the Taylor series converges fast and every
// intermediate product stays well inside 64 bits.
i64 SinQ30(i64 a) {
  a %= kFull;
  if (a < 0) a += kFull;
  if (a >= kHalf) return -SinQ30(a - kHalf);
  if (a > kQuarter) a = kHalf - a;
  const i64 x = a * kPiQ30 / kHalf;
  i64 term = x;
  i64 sum = x;
  for (i64 n = 1; n <= 8; ++n) {
    term = -(term * x / kQ30) * x / kQ30 / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

i64 CosQ30(i64 a) {
  return SinQ30(a + kQuarter);
}

struct Pt {
  i64 x, y;  // fixed point, y up, (0,0) is the middle of the show
};

// Collects strokes. Public coordinates are whole pixels relative to a movable origin, so each
// glyph can be drawn in its own cell.
class Pen {
 public:
  void Origin(i64 x, i64 y) { ox_ = x * kOne, oy_ = y * kOne; }

  // Ends the current stroke; the next point starts a new one.
  void Lift() { down_ = false; }

  void MoveTo(i64 x, i64 y) {
    Lift();
    LineTo(x, y);
  }
  void LineTo(i64 x, i64 y) { AddFixed({ox_ + x * kOne, oy_ + y * kOne}); }

  // Elliptical arc from one angle to the other (degrees, either direction), joined to the
  // current stroke unless the pen is up.
  void Arc(i64 cx, i64 cy, i64 rx, i64 ry, i64 from, i64 to) {
    ArcFixed({ox_ + cx * kOne, oy_ + cy * kOne}, rx * kOne, ry * kOne, from * kDeg, to * kDeg);
  }

  void Circle(i64 cx, i64 cy, i64 r, i64 start = 0) {
    Lift();
    Arc(cx, cy, r, r, start, start + 360);
  }

  void ArcFixed(Pt c, i64 rx, i64 ry, i64 from, i64 to) {
    const i64 span = to > from ? to - from : from - to;
    const i64 steps = std::max<i64>(8, span / (kDeg / 2));  // half a degree is plenty at r~100
    for (i64 i = 0; i <= steps; ++i) {
      const i64 a = from + (to - from) * i / steps;
      AddFixed({c.x + RoundDiv(rx * CosQ30(a), kQ30), c.y + RoundDiv(ry * SinQ30(a), kQ30)});
    }
  }

  void AddFixed(Pt p) {
    if (!down_) strokes_.emplace_back(), down_ = true;
    strokes_.back().push_back(p);
  }

  const std::vector<std::vector<Pt>>& strokes() const { return strokes_; }

 private:
  std::vector<std::vector<Pt>> strokes_;
  i64 ox_ = 0, oy_ = 0;
  bool down_ = false;
};

// --- pictures of the shapes -----------------------------------------------------------------
//
// The shapes are drawn as dark figures on white; `zelvane-kit shape from-image` then takes their
// outlines, exactly as it would from anyone's picture.

constexpr int kPicture = 240;  // pixels a side; one pixel is one show unit
constexpr int kSub = 8;        // samples a pixel side, for smooth edges
constexpr int kSamples = kPicture * kSub;
constexpr i64 kSampleSize = kOne / kSub;

// A grid of samples centred on the show's origin, y up.
class Canvas {
 public:
  Canvas() : dark_(static_cast<size_t>(kSamples) * kSamples, 0) {}

  // Every sample whose centre lies within r of c.
  void Disc(Pt c, i64 r) {
    auto first = [](i64 v) { return std::max<i64>(0, v / kSampleSize - 1); };
    auto last = [](i64 v) { return std::min<i64>(kSamples - 1, v / kSampleSize + 1); };
    const i64 half = i64{kPicture} / 2 * kOne;
    const i64 left = half + c.x - r, right = half + c.x + r;
    const i64 top = half - c.y - r, bottom = half - c.y + r;
    for (i64 row = first(top); row <= last(bottom); ++row) {
      const i64 dy = half - (2 * row + 1) * kSampleSize / 2 - c.y;
      for (i64 col = first(left); col <= last(right); ++col) {
        const i64 dx = (2 * col + 1) * kSampleSize / 2 - half - c.x;
        if (dx * dx + dy * dy <= r * r) dark_[static_cast<size_t>(row * kSamples + col)] = 1;
      }
    }
  }

  // A pen of radius r along every stroke, stamped often enough that its edge stays straight.
  void Stroke(const Pen& pen, i64 r) {
    for (const auto& s : pen.strokes()) {
      Disc(s[0], r);
      for (size_t i = 1; i < s.size(); ++i) {
        const i64 dx = s[i].x - s[i - 1].x, dy = s[i].y - s[i - 1].y;
        const i64 len = static_cast<i64>(ISqrt(static_cast<u64>(dx * dx + dy * dy)));
        const i64 steps = std::max<i64>(1, 8 * len / r);
        for (i64 k = 1; k <= steps; ++k)
          Disc({s[i - 1].x + RoundDiv(dx * k, steps), s[i - 1].y + RoundDiv(dy * k, steps)}, r);
      }
    }
  }

  // Grey levels by the share of dark samples, as 8-bit RGB rows top-down.
  std::vector<uint8_t> Rgb() const {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < kPicture; ++y) {
      for (int x = 0; x < kPicture; ++x) {
        int count = 0;
        for (int sy = 0; sy < kSub; ++sy)
          for (int sx = 0; sx < kSub; ++sx)
            count += dark_[static_cast<size_t>((y * kSub + sy) * kSamples + x * kSub + sx)];
        const auto grey =
            static_cast<uint8_t>(255 - (255 * count + kSub * kSub / 2) / (kSub * kSub));
        rgb.insert(rgb.end(), {grey, grey, grey});
      }
    }
    return rgb;
  }

 private:
  std::vector<uint8_t> dark_;
};

void Kreis(Canvas& c) {
  c.Disc({0, 0}, 104 * kOne);
}

// A centre disc with a ring of eight small ones around it.
void Kreis2(Canvas& c) {
  c.Disc({0, 0}, 40 * kOne);
  for (i64 k = 0; k < 8; ++k) {
    const i64 a = (90 + 45 * k) * kDeg;
    c.Disc({RoundDiv(80 * kOne * CosQ30(a), kQ30), RoundDiv(80 * kOne * SinQ30(a), kQ30)},
           22 * kOne);
  }
}

// Two interleaved Archimedean arms drawn as one thick S-shaped stroke through the middle.
void Quorl(Canvas& c) {
  constexpr i64 kTurns = 2;
  constexpr i64 kSteps = kTurns * 360;
  constexpr i64 kRadius = 100 * kOne;
  Pen p;
  auto arm = [&](i64 i, i64 sign) {
    const i64 a = kFull * kTurns * i / kSteps;
    const i64 r = kRadius * i / kSteps;
    p.AddFixed({sign * RoundDiv(r * CosQ30(a), kQ30), sign * RoundDiv(r * SinQ30(a), kQ30)});
  };
  for (i64 i = kSteps; i >= 0; --i) arm(i, 1);
  for (i64 i = 1; i <= kSteps; ++i) arm(i, -1);
  c.Stroke(p, 7 * kOne);
}

// --- output -------------------------------------------------------------------------------

bool WriteFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  f.close();
  if (!f) {
    std::fprintf(stderr, "make-assets: cannot write %s\n", path.string().c_str());
    return false;
  }
  return true;
}

struct Tile {
  int v[16][16] = {};  // [row from top][column]
};

// A rounded block with a two-pixel bevel lit from the top left.
Tile BlockTile() {
  Tile inside{};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int cx = x * 2 - 15 < 0 ? 15 - x * 2 : x * 2 - 15;  // half-pixel distance from centre
      const int cy = y * 2 - 15 < 0 ? 15 - y * 2 : y * 2 - 15;
      const bool corner = cx > 7 && cy > 7 && (cx - 7) * (cx - 7) + (cy - 7) * (cy - 7) > 42;
      inside.v[y][x] = cx <= 13 && cy <= 13 && !corner;
    }
  }
  // Steps in from the outline, so the bevel follows the rounded corners too.
  Tile depth{};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) depth.v[y][x] = inside.v[y][x] ? 99 : 0;
  for (bool changed = true; changed;) {
    changed = false;
    for (int y = 1; y < 15; ++y) {
      for (int x = 1; x < 15; ++x) {
        if (!inside.v[y][x]) continue;
        int d =
            std::min({depth.v[y - 1][x], depth.v[y + 1][x], depth.v[y][x - 1], depth.v[y][x + 1]}) +
            1;
        if (d < depth.v[y][x]) depth.v[y][x] = d, changed = true;
      }
    }
  }
  constexpr int kOuter[3] = {22, 58, 88};  // shadow, on the diagonal, lit
  constexpr int kInner[3] = {34, 52, 72};
  Tile t{};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int side = 15 - x - y;  // > 0 towards the light
      const int lit = side > 0 ? 2 : side == 0 ? 1 : 0;
      switch (depth.v[y][x]) {
        case 0:
          t.v[y][x] = 0;
          break;
        case 1:
          t.v[y][x] = kOuter[lit];
          break;
        case 2:
          t.v[y][x] = kInner[lit];
          break;
        default:
          t.v[y][x] = 50 + side;
          break;
      }
    }
  }
  return t;
}

// Concentric diamonds around a bright centre.
Tile DiamondTile() {
  // By Manhattan distance from the centre in half pixels (always even).
  constexpr int kByDist[14] = {0, 90, 74, 30, 14, 62, 76, 40, 14, 30, 58, 44, 12, 0};
  Tile t{};
  for (int y = 1; y < 15; ++y) {
    for (int x = 1; x < 15; ++x) {
      const int m =
          (x * 2 - 15 < 0 ? 15 - x * 2 : x * 2 - 15) + (y * 2 - 15 < 0 ? 15 - y * 2 : y * 2 - 15);
      t.v[y][x] = m / 2 < 14 ? kByDist[m / 2] : 0;
    }
  }
  return t;
}

void Put16(std::vector<unsigned char>& b, unsigned v) {
  b.push_back(static_cast<unsigned char>(v & 0xff));
  b.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}
void Put32(std::vector<unsigned char>& b, unsigned v) {
  Put16(b, v & 0xffff);
  Put16(b, v >> 16);
}

// 16x32 8-bit BMP, tile 0 on top. The palette is the show's green ramp so the sheet looks
// the same in an image viewer as it does on screen.
std::vector<unsigned char> TileSheet() {
  constexpr unsigned kW = 16, kH = 32, kOffset = 14 + 40 + 256 * 4, kSize = kOffset + kW * kH;
  std::vector<unsigned char> b;
  b.push_back('B');
  b.push_back('M');
  Put32(b, kSize);
  Put32(b, 0);
  Put32(b, kOffset);
  Put32(b, 40);
  Put32(b, kW);
  Put32(b, kH);  // positive: bottom-up
  Put16(b, 1);
  Put16(b, 8);
  Put32(b, 0);
  Put32(b, kW * kH);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, 256);
  Put32(b, 0);
  for (unsigned i = 0; i < 256; ++i) {
    const unsigned green = i <= 128 ? i * 3 / 2 : 192 + (i - 128) / 2;
    b.push_back(0);
    b.push_back(static_cast<unsigned char>(green));
    b.push_back(0);
    b.push_back(0);
  }
  const Tile tiles[2] = {BlockTile(), DiamondTile()};
  for (int row = static_cast<int>(kH) - 1; row >= 0; --row) {
    for (int x = 0; x < 16; ++x)
      b.push_back(static_cast<unsigned char>(tiles[row / 16].v[row % 16][x]));
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-assets <directory>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);

  // The other three shapes are glyphs of a font; make_assets.cmake makes them from text.
  const std::vector<std::pair<const char*, void (*)(Canvas&)>> pictures{
      {"quorl.png", Quorl}, {"kreis.png", Kreis}, {"kreis2.png", Kreis2}};
  std::filesystem::create_directories(dir / "pictures", ec);
  for (const auto& [name, draw] : pictures) {
    Canvas canvas;
    draw(canvas);
    std::string error;
    if (!WritePng((dir / "pictures" / name).string(), canvas.Rgb().data(), kPicture, kPicture,
                  error)) {
      std::fprintf(stderr, "make-assets: %s\n", error.c_str());
      return 1;
    }
  }
  return WriteFile(dir / "01.bmp", TileSheet()) ? 0 : 1;
}
