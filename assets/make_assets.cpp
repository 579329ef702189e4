// Writes the sample shapes and the tile sheet into the directory named on the command line.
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

namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;

constexpr int kPoints = 4001;  // the show's cloud size; anything less gets repeated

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

// Spaces n points evenly by arc length over all strokes taken together. Each point sits in the
// middle of its share, so closed curves have no seam and stroke ends don't get doubled up.
std::vector<Pt> Spread(const Pen& pen, int n) {
  struct Seg {
    Pt a, b;
    i64 len;
  };
  std::vector<Seg> segs;
  i64 total = 0;
  for (const auto& s : pen.strokes()) {
    for (size_t i = 1; i < s.size(); ++i) {
      const i64 dx = s[i].x - s[i - 1].x, dy = s[i].y - s[i - 1].y;
      const i64 len = static_cast<i64>(ISqrt(static_cast<u64>(dx * dx + dy * dy)));
      if (len == 0) continue;
      segs.push_back({s[i - 1], s[i], len});
      total += len;
    }
  }
  std::vector<Pt> out;
  if (segs.empty()) return out;
  size_t k = 0;
  i64 start = 0;
  for (int i = 0; i < n; ++i) {
    const i64 at = (2 * i64{i} + 1) * total / (2 * i64{n});
    while (at >= start + segs[k].len) start += segs[k++].len;
    const Seg& s = segs[k];
    const i64 t = at - start;
    out.push_back({s.a.x + RoundDiv((s.b.x - s.a.x) * t, s.len),
                   s.a.y + RoundDiv((s.b.y - s.a.y) * t, s.len)});
  }
  return out;
}

// --- shapes -------------------------------------------------------------------------------

void Kreis(Pen& p) {
  p.Circle(0, 0, 104, 90);
}

// A centre circle with a ring of eight small ones around it.
void Kreis2(Pen& p) {
  p.Circle(0, 0, 40, 90);
  for (i64 k = 0; k < 8; ++k) {
    const i64 a = (90 + 45 * k) * kDeg;
    const Pt c{RoundDiv(80 * kOne * CosQ30(a), kQ30), RoundDiv(80 * kOne * SinQ30(a), kQ30)};
    p.Lift();
    p.ArcFixed(c, 22 * kOne, 22 * kOne, a, a + kFull);
  }
}

// Outline of a bold "1" with a flag and a foot.
void One(Pen& p) {
  p.Origin(2, 0);  // the flag makes it lopsided; this centres the outline
  p.MoveTo(-52, -100);
  p.LineTo(56, -100);
  p.LineTo(56, -76);
  p.LineTo(22, -76);
  p.LineTo(22, 100);
  p.LineTo(-8, 100);
  p.LineTo(-60, 60);
  p.LineTo(-50, 38);
  p.LineTo(-14, 66);
  p.LineTo(-14, -76);
  p.LineTo(-52, -76);
  p.LineTo(-52, -100);
}

// Two interleaved Archimedean arms drawn as one S-shaped stroke through the middle.
void Quorl(Pen& p) {
  constexpr i64 kTurns = 3;
  constexpr i64 kSteps = kTurns * 360;
  constexpr i64 kRadius = 104 * kOne;
  auto arm = [&](i64 i, i64 sign) {
    const i64 a = kFull * kTurns * i / kSteps;
    const i64 r = kRadius * i / kSteps;
    p.AddFixed({sign * RoundDiv(r * CosQ30(a), kQ30), sign * RoundDiv(r * SinQ30(a), kQ30)});
  };
  for (i64 i = kSteps; i >= 0; --i) arm(i, 1);
  for (i64 i = 1; i <= kSteps; ++i) arm(i, -1);
}

using Glyph = std::function<void(Pen&)>;

// Lays glyphs out left to right in cells of width w, centred on the origin.
void Text(Pen& p, const std::vector<Glyph>& glyphs, i64 w, i64 h, i64 gap) {
  const i64 n = static_cast<i64>(glyphs.size());
  const i64 left = -(n * w + (n - 1) * gap) / 2;
  for (i64 i = 0; i < n; ++i) {
    p.Origin(left + i * (w + gap), -h / 2);
    glyphs[static_cast<size_t>(i)](p);
  }
}

// Cells are 62 x 110.
void C64(Pen& p) {
  const Glyph c = [](Pen& q) {
    q.Lift();
    q.Arc(31, 55, 31, 55, 40, 320);
  };
  const Glyph six = [](Pen& q) {
    q.Lift();
    q.Arc(31, 55, 31, 55, 50, 180);
    q.LineTo(0, 33);
    q.Arc(31, 33, 31, 33, 180, 540);
  };
  const Glyph four = [](Pen& q) {
    q.MoveTo(46, 0);
    q.LineTo(46, 110);
    q.LineTo(0, 36);
    q.LineTo(62, 36);
  };
  Text(p, {c, six, four}, 62, 110, 12);
}

// Narrow single-stroke capitals in 26 x 60 cells, so all seven fit across.
void Mirevan(Pen& p) {
  const Glyph m = [](Pen& q) {
    q.MoveTo(0, 0);
    q.LineTo(0, 60);
    q.LineTo(13, 24);
    q.LineTo(26, 60);
    q.LineTo(26, 0);
  };
  const Glyph i = [](Pen& q) {
    q.MoveTo(7, 60);
    q.LineTo(19, 60);
    q.MoveTo(13, 60);
    q.LineTo(13, 0);
    q.MoveTo(7, 0);
    q.LineTo(19, 0);
  };
  const Glyph r = [](Pen& q) {
    q.MoveTo(0, 0);
    q.LineTo(0, 60);
    q.LineTo(12, 60);
    q.Arc(12, 45, 14, 15, 90, -90);
    q.LineTo(0, 30);
    q.MoveTo(10, 30);
    q.LineTo(26, 0);
  };
  const Glyph e = [](Pen& q) {
    q.MoveTo(26, 60);
    q.LineTo(0, 60);
    q.LineTo(0, 0);
    q.LineTo(26, 0);
    q.MoveTo(0, 31);
    q.LineTo(21, 31);
  };
  const Glyph v = [](Pen& q) {
    q.MoveTo(0, 60);
    q.LineTo(13, 0);
    q.LineTo(26, 60);
  };
  const Glyph a = [](Pen& q) {
    q.MoveTo(0, 0);
    q.LineTo(13, 60);
    q.LineTo(26, 0);
    q.MoveTo(4, 20);
    q.LineTo(22, 20);
  };
  const Glyph n = [](Pen& q) {
    q.MoveTo(0, 0);
    q.LineTo(0, 60);
    q.LineTo(26, 0);
    q.LineTo(26, 60);
  };
  Text(p, {m, i, r, e, v, a, n}, 26, 60, 6);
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

// The show reads x = 128 - b1 and y = b2 - 128, with y up.
bool ShapeBytes(const char* name, const Pen& pen, std::vector<unsigned char>& out) {
  for (const Pt& pt : Spread(pen, kPoints)) {
    const i64 b1 = 128 - RoundDiv(pt.x, kOne);
    const i64 b2 = 128 + RoundDiv(pt.y, kOne);
    if (b1 < 0 || b1 > 255 || b2 < 0 || b2 > 255) {
      std::fprintf(stderr, "make-assets: %s leaves the 0..255 square\n", name);
      return false;
    }
    out.push_back(static_cast<unsigned char>(b1));
    out.push_back(static_cast<unsigned char>(b2));
  }
  return !out.empty();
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

  const std::vector<std::pair<const char*, void (*)(Pen&)>> shapes{
      {"quorl.frm", Quorl}, {"1.frm", One},         {"kreis.frm", Kreis},
      {"c64.frm", C64},     {"kreis2.frm", Kreis2}, {"mirevan.frm", Mirevan},
  };
  for (const auto& [name, draw] : shapes) {
    Pen pen;
    draw(pen);
    std::vector<unsigned char> bytes;
    if (!ShapeBytes(name, pen, bytes) || !WriteFile(dir / name, bytes)) return 1;
  }
  return WriteFile(dir / "01.bmp", TileSheet()) ? 0 : 1;
}
