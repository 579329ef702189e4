// zelvane-kit shape as a user runs it; what it writes is read back with the show's own LoadShape.
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pictures/pictures.h"
#include "render/palette.h"
#include "render/projection.h"
#include "runtime/runtime.h"
#include "shapes/shapes.h"
#include "show/state.h"
#include "tests/fixtures.h"

namespace fs = std::filesystem;

namespace {

// Runs `zelvane-kit shape ...` in the current folder.
KitResult Kit(std::vector<std::string> args) {
  args.insert(args.begin(), "shape");
  return RunKit(std::move(args));
}

struct Point {
  int x, y;
};

// The records the show reads from a file, in show coordinates (x right, y up).
std::vector<Point> ShowPoints(const std::string& file) {
  static PointSet set;
  LoadShape(set, file.c_str());
  const size_t n = std::min<size_t>(fs::file_size(file) / 2, PointCapacity);
  std::vector<Point> points;
  for (size_t i = 0; i < n; ++i)
    points.push_back({set[static_cast<int>(i)].x, set[static_cast<int>(i)].y});
  return points;
}

// A picture with the pixels for which `dark` holds black, the rest white.
void WritePicture(const std::string& name, int width, int height,
                  const std::function<bool(int x, int y)>& dark) {
  std::vector<uint8_t> rgb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) rgb.insert(rgb.end(), 3, dark(x, y) ? 0 : 255);
  std::string error;
  ASSERT_TRUE(WritePng(name, rgb.data(), width, height, error)) << error;
}

// An RGBA picture (8 bits a channel, rows top-down) as a PNG file: one IDAT, no filtering. Our
// writer has no alpha, so the transparent test pictures are made here.
void WriteRgbaPng(const std::string& name, int width, int height,
                  const std::function<uint32_t(int x, int y)>& rgba) {
  std::vector<uint8_t> rows;
  for (int y = 0; y < height; ++y) {
    rows.push_back(0);
    for (int x = 0; x < width; ++x)
      for (int shift : {24, 16, 8, 0}) rows.push_back(static_cast<uint8_t>(rgba(x, y) >> shift));
  }
  uLongf packedSize = compressBound(rows.size());
  std::vector<uint8_t> packed(packedSize);
  ASSERT_EQ(compress(packed.data(), &packedSize, rows.data(), rows.size()), Z_OK);
  packed.resize(packedSize);
  std::string png = "\x89PNG\r\n\x1a\n";
  const auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
    for (int shift : {24, 16, 8, 0}) png += static_cast<char>(data.size() >> shift);
    std::string body = type;
    body.append(data.begin(), data.end());
    png += body;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size());
    for (int shift : {24, 16, 8, 0}) png += static_cast<char>(crc >> shift);
  };
  std::vector<uint8_t> header;
  for (int value : {width, height})
    for (int shift : {24, 16, 8, 0}) header.push_back(static_cast<uint8_t>(value >> shift));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  chunk("IHDR", header);
  chunk("IDAT", packed);
  chunk("IEND", {});
  std::ofstream(name, std::ios::binary) << png;
}

// The byte range's middle, 127.5, in show coordinates.
constexpr double MiddleX = 0.5, MiddleY = -0.5;

class ShapeKit : public ScratchFolder {
 protected:
  void Square() {
    WritePicture("square.png", 40, 40,
                 [](int x, int y) { return x >= 10 && x < 30 && y >= 10 && y < 30; });
  }
};

TEST_F(ShapeKit, RingPictureGivesTwoEvenlySampledCirclesOneAfterTheOther) {
  WritePicture("ring.png", 80, 80, [](int x, int y) {
    const double r = std::hypot(x - 39.5, y - 39.5);
    return r >= 20 && r <= 36;
  });
  ASSERT_EQ(Kit({"from-image", "ring.png", "ring.frm", "--points", "100"}).code, 0);
  const std::vector<Point> points = ShowPoints("ring.frm");
  ASSERT_EQ(points.size(), 100u);
  // The outer border spans the byte range; the inner one is 20/36 of it.
  const double outer = 127.5, inner = 127.5 * 20 / 36;
  int onOuter = 0, onInner = 0, jumps = 0;
  std::vector<bool> outerAt;
  for (const Point& p : points) {
    const double r = std::hypot(p.x - MiddleX, p.y - MiddleY);
    const bool isOuter = std::abs(r - outer) < 3, isInner = std::abs(r - inner) < 3;
    EXPECT_TRUE(isOuter || isInner) << p.x << "," << p.y << " at radius " << r;
    onOuter += isOuter, onInner += isInner;
    outerAt.push_back(isOuter);
  }
  // Shares follow the lengths, 36 : 20.
  EXPECT_NEAR(onOuter, 64, 2);
  EXPECT_NEAR(onInner, 36, 2);
  // One circle after the other, with even steps along each.
  const double step = 2 * M_PI * (outer + inner) / 100;
  for (size_t i = 1; i < points.size(); ++i) {
    if (outerAt[i] != outerAt[i - 1]) {
      ++jumps;
      continue;
    }
    const double d = std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    EXPECT_NEAR(d, step, 2) << "between points " << i - 1 << " and " << i;
  }
  EXPECT_EQ(jumps, 1);
}

TEST_F(ShapeKit, SquarePictureGivesItsFourSidesEvenly) {
  Square();
  ASSERT_EQ(Kit({"from-image", "square.png", "square.frm"}).code, 0);
  const std::vector<Point> points = ShowPoints("square.frm");
  ASSERT_EQ(points.size(), 4001u);
  int sides[4] = {};  // left, right, bottom, top
  for (const Point& p : points) {
    const double dx = p.x - MiddleX, dy = p.y - MiddleY;
    // Within the cut of a corner (half a pixel of 20, scaled to 255) of one side.
    ASSERT_GE(std::max(std::abs(dx), std::abs(dy)), 127.5 - 3.5) << p.x << "," << p.y;
    ASSERT_LE(std::max(std::abs(dx), std::abs(dy)), 128);
    if (std::abs(dx) > std::abs(dy))
      ++sides[dx < 0 ? 0 : 1];
    else
      ++sides[dy < 0 ? 2 : 3];
  }
  for (int side : sides) EXPECT_NEAR(side, 1000, 20);
}

// An L has its stem on the left and its foot at the bottom: nothing at the top right.
void ExpectUprightL(const std::vector<Point>& points) {
  int topRight = 0, topLeft = 0, bottomRight = 0;
  for (const Point& p : points) {
    topRight += p.x > 0 && p.y > 0;
    topLeft += p.x < 0 && p.y > 0;
    bottomRight += p.x > 0 && p.y < 0;
  }
  EXPECT_EQ(topRight, 0);
  EXPECT_GT(topLeft, 0);
  EXPECT_GT(bottomRight, 0);
}

// Transparent pixels are light ground, whatever colour they hold; the usual transparent black
// background must not make the whole picture one dark square.
TEST_F(ShapeKit, TransparentPixelsCountAsLightGround) {
  Square();
  const auto inside = [](int x, int y) { return x >= 10 && x < 30 && y >= 10 && y < 30; };
  const struct {
    const char* name;
    uint32_t ground, figure;
  } pictures[] = {
      {"clear-black.png", 0x00000000, 0x000000ff},
      {"clear-white.png", 0xffffff00, 0x000000ff},
      {"clear-red.png", 0xff000000, 0x000000ff},
  };
  ASSERT_EQ(Kit({"from-image", "square.png", "square.frm"}).code, 0);
  const std::string square = ReadText("square.frm");
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.name);
    WriteRgbaPng(p.name, 40, 40, [&](int x, int y) { return inside(x, y) ? p.figure : p.ground; });
    const KitResult run = Kit({"from-image", p.name, "out.frm"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ReadText("out.frm"), square);
  }
}

TEST_F(ShapeKit, PicturesReadTheRightWayRoundOnScreen) {
  WritePicture("l.png", 40, 40, [](int x, int y) {
    return (x >= 5 && x < 15 && y >= 2 && y < 38) || (x >= 5 && x < 35 && y >= 28 && y < 38);
  });
  ASSERT_EQ(Kit({"from-image", "l.png", "l.frm"}).code, 0);
  ExpectUprightL(ShowPoints("l.frm"));
}

#ifdef ZELVANE_SHAPE_TEXT
TEST_F(ShapeKit, TextReadsTheRightWayRoundOnScreen) {
  ASSERT_EQ(Kit({"from-text", "L", "l.frm"}).code, 0);
  ExpectUprightL(ShowPoints("l.frm"));
}

// A text starting with '-' is an option unless `--` ends the options before it.
TEST_F(ShapeKit, TextAfterTheEndOfOptionsMayStartWithADash) {
  EXPECT_EQ(Kit({"from-text", "-L", "dash.frm"}).code, 2);
  const KitResult run = Kit({"from-text", "--points", "100", "--", "-L", "dash.frm"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(ShowPoints("dash.frm").size(), 100u);
}

TEST_F(ShapeKit, GlyphPointsLieOnItsOutline) {
  // DejaVu Sans's I is a plain upright bar.
  const KitResult run = Kit({"from-text", "I", "i.frm"});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::vector<Point> points = ShowPoints("i.frm");
  int minX = 999, maxX = -999, minY = 999, maxY = -999;
  for (const Point& p : points) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  EXPECT_GE(maxY - minY, 254);  // the tall side fills the byte range
  EXPECT_LT(maxX - minX, 60);
  for (const Point& p : points) {
    const int edge = std::min({p.x - minX, maxX - p.x, p.y - minY, maxY - p.y});
    EXPECT_LE(edge, 1) << p.x << "," << p.y;
  }
}

TEST_F(ShapeKit, LinesOfTextStackDownward) {
  ASSERT_EQ(Kit({"from-text", "I\n-", "lines.frm"}).code, 0);
  // The bar of the first line is above the dash of the second.
  int tallAbove = 0, below = 0;
  for (const Point& p : ShowPoints("lines.frm")) (p.y > 0 ? tallAbove : below) += 1;
  EXPECT_GT(tallAbove, below);
}
#endif

TEST_F(ShapeKit, PointCountIsKeptAndShortShapesRepeat) {
  Square();
  for (const int n : {1, 2, 3, 1000, 4000, 4001}) {
    SCOPED_TRACE(n);
    ASSERT_EQ(Kit({"from-image", "square.png", "out.frm", "--points", std::to_string(n)}).code, 0);
    EXPECT_EQ(fs::file_size("out.frm"), 2u * n);
    LoadShape(ShapeA, "out.frm");
    for (int i = 0; i < PointCapacity; ++i) ASSERT_EQ(ShapeA[i].z, i < n ? 30 : 31) << i;
  }
}

std::string InfoLine(const std::string& out, const std::string& label) {
  const size_t at = out.find(label);
  if (at == std::string::npos) return "";
  return out.substr(at + label.size(), out.find('\n', at) - at - label.size());
}

TEST_F(ShapeKit, InfoAgreesWithLoadShape) {
  const size_t sizes[] = {2, 6, 8000, 8002, 8010, 8011};
  for (const size_t size : sizes) {
    SCOPED_TRACE(size);
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 37 + i / 2 * 11) & 0xFF);
    Write("s.frm", bytes);
    LoadShape(ShapeA, "s.frm");
    int n = 0;
    while (n < PointCapacity && ShapeA[n].z == 30) ++n;
    int minX = 999, maxX = -999, minY = 999, maxY = -999;
    for (int i = 0; i < n; ++i) {
      minX = std::min(minX, ShapeA[i].x), maxX = std::max(maxX, ShapeA[i].x);
      minY = std::min(minY, ShapeA[i].y), maxY = std::max(maxY, ShapeA[i].y);
    }
    const KitResult run = Kit({"info", "s.frm"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(InfoLine(run.out, "records:  "), std::to_string(n));
    EXPECT_EQ(InfoLine(run.out, "x range:  "),
              std::to_string(minX) + " to " + std::to_string(maxX) + " (right is larger)");
    EXPECT_EQ(InfoLine(run.out, "y range:  "),
              std::to_string(minY) + " to " + std::to_string(maxY) + " (up is larger)");
    const std::string repeats = InfoLine(run.out, "repeats:  ");
    if (n == PointCapacity) {
      EXPECT_EQ(repeats.rfind("no", 0), 0u) << repeats;
    } else {
      EXPECT_NE(repeats.find("period " + std::to_string(n) + ":"), std::string::npos) << repeats;
      for (int i = n; i < PointCapacity; ++i) ASSERT_EQ(ShapeA[i].x, ShapeA[i % n].x);
    }
    EXPECT_EQ(InfoLine(run.out, "ignored:  ").empty(), size <= 8002);
  }
}

TEST_F(ShapeKit, UnloadableFilesGiveTheShowsReport) {
  Write("empty.frm", {});
  Write("odd.frm", {1, 2, 3, 4, 5, 6, 7});
  const struct {
    std::string file, problem;
  } cases[] = {{"empty.frm", "it is empty or has an odd number of bytes"},
               {"odd.frm", "it is empty or has an odd number of bytes"},
               {"missing.frm", "it is missing"}};
  for (const auto& [file, problem] : cases) {
    SCOPED_TRACE(file);
    std::string message;
    try {
      LoadShape(ShapeA, file.c_str());
      FAIL() << "loads";
    } catch (const RuntimeError& error) {
      message = error.message;
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info", file},
          std::vector<std::string>{"preview", file, "p.png"}}) {
      const KitResult run = Kit(args);
      EXPECT_EQ(run.code, 1);
      EXPECT_EQ(run.out, "");
      const std::string head = "Exception EInOutError in Modul zelvane-kit bei ";
      ASSERT_EQ(run.err.rfind(head, 0), 0u) << run.err;
      // The module is the kit, where the show names itself; the rest is the show's report, then
      // the kit's own line naming the file.
      EXPECT_EQ(run.err.substr(head.size() + 8), ".\n" + message + ".\nzelvane-kit shape " +
                                                     args[0] + ": cannot load the shape file '" +
                                                     file + "': " + problem + "\n");
      EXPECT_FALSE(fs::exists("p.png"));
    }
  }
}

TEST_F(ShapeKit, PreviewDrawsLikeTheShow) {
  Write("dot.frm", {228, 228});  // x = -100, y = 100: up and to the left
  ASSERT_EQ(Kit({"preview", "dot.frm", "dot.png"}).code, 0);
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  std::string error;
  ASSERT_TRUE(ReadPicture("dot.png", rgb, width, height, error)) << error;
  ASSERT_EQ(width, 640);
  ASSERT_EQ(height, 480);
  std::vector<std::pair<int, int>> lit;
  for (int i = 0; i < width * height; ++i) {
    EXPECT_EQ(rgb[i * 3] | rgb[i * 3 + 2], 0);  // green only
    if (rgb[i * 3 + 1]) lit.push_back({i % width, i / width});
  }
  // Every slot holds the same point: the one read at depth 30, blended to 29, and its repeats
  // one step further away, so a little nearer the middle and a little darker.
  ASSERT_EQ(lit.size(), 2u);
  const auto green = [&](std::pair<int, int> p) {
    return rgb[(p.second * width + p.first) * 3 + 1];
  };
  std::sort(lit.begin(), lit.end());  // leftmost, so nearest, first
  for (const auto& p : lit) {
    EXPECT_LT(p.first, 320);
    EXPECT_LT(p.second, 240);
  }
  EXPECT_LT(lit[0].second, lit[1].second);
  EXPECT_EQ(green(lit[0]), GreenRampValue(255 - 29));
  EXPECT_EQ(green(lit[1]), GreenRampValue(255 - 30));

  // A morph strip starts with the shape alone and ends with the other alone.
  Write("other.frm", {28, 28});
  ASSERT_EQ(Kit({"preview", "other.frm", "other.png"}).code, 0);
  ASSERT_EQ(Kit({"preview", "dot.frm", "strip.png", "--morph", "other.frm"}).code, 0);
  std::vector<uint8_t> other, strip;
  ASSERT_TRUE(ReadPicture("other.png", other, width, height, error));
  ASSERT_TRUE(ReadPicture("strip.png", strip, width, height, error));
  ASSERT_EQ(width, 5 * 640);
  for (int row = 0; row < 480; ++row) {
    const auto line = [&](const std::vector<uint8_t>& p, int w, int column) {
      return std::vector<uint8_t>(p.begin() + (row * w + column) * 3,
                                  p.begin() + (row * w + column + 640) * 3);
    };
    ASSERT_EQ(line(strip, width, 0), line(rgb, 640, 0)) << row;
    ASSERT_EQ(line(strip, width, 4 * 640), line(other, 640, 0)) << row;
  }
}

// Each bad input: the exit code, a piece of the one error line, and no output left behind.
TEST_F(ShapeKit, BadInputGivesOneLineAndNoFile) {
  Square();
  WritePicture("white.png", 8, 8, [](int, int) { return false; });
  Write("words.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"from-image", "missing.png", "out.frm"}, 5, "missing.png"},
      {{"from-image", "words.png", "out.frm"}, 5, "words.png"},
      {{"from-image", "white.png", "out.frm"}, 5, "no dark parts"},
      {{"from-image", "square.png", "no/such/folder/out.frm"}, 3, "out.frm"},
      {{"from-image", "square.png", "out.frm", "--points", "0"}, 2, "--points"},
      {{"from-image", "square.png", "out.frm", "--points", "4002"}, 2, "--points"},
      {{"from-image", "square.png", "out.frm", "--points", "12x"}, 2, "--points"},
      {{"from-image", "square.png", "out.frm", "--points"}, 2, "--points needs a whole number"},
      {{"from-image", "square.png", "out.frm", "--size", "1"}, 2, "--size"},
      {{"from-image", "square.png"}, 2, "missing OUT.frm"},
      {{"info"}, 2, "missing FILE.frm"},
      {{"preview", "a.frm", "a.gif"}, 2, "cannot tell the picture format from 'a.gif'"},
      {{"from-image", "square.png", "out.frm", "--font", "x.ttf"}, 2, "unknown option"},
      {{"shape-up", "square.png"}, 2, "unknown shape command"},
#ifdef ZELVANE_SHAPE_TEXT
      {{"from-text", " ", "out.frm"}, 5, "no outline"},
      {{"from-text", "\xe4\xb8\x80", "out.frm"}, 5, "U+4E00"},
      {{"from-text", "\xff", "out.frm"}, 5, "UTF-8"},
      {{"from-text", "A", "out.frm", "--font", "missing.ttf"}, 5, "missing.ttf"},
      {{"from-text", "A", "out.frm", "--font", "words.png"}, 5, "words.png"},
      {{"from-text", "-A", "out.frm"}, 2, "unknown option '-A'"},
#endif
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const KitResult run = Kit(c.args);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.out, "");
    const std::string name = c.args[0] == "shape-up" ? "shape: " : "shape " + c.args[0] + ": ";
    EXPECT_EQ(run.err.rfind("zelvane-kit " + name, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder_))
      left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"square.png", "white.png", "words.png"}));
  }
}

TEST_F(ShapeKit, FailedWritesKeepTheOldFile) {
  Square();
  WritePicture("white.png", 8, 8, [](int, int) { return false; });
  Write("out.frm", {1, 2});
  fs::create_directory("out.frm.dir");
  // A folder in the way of the output's name cannot be replaced by a file.
  ASSERT_EQ(Kit({"from-image", "square.png", "out.frm.dir"}).code, 3);
  EXPECT_TRUE(fs::is_directory("out.frm.dir"));
  ASSERT_EQ(Kit({"from-image", "white.png", "out.frm"}).code, 5);
  EXPECT_EQ(fs::file_size("out.frm"), 2u);
}

}  // namespace
