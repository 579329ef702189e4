#include "outline/outline.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "runtime/fpu.h"

// Only where doubles are computed on the x87 unit (32-bit x86 without SSE2 arithmetic).
#if ZELVANE_X87_CONTROL && defined(__i386__) && !defined(__SSE2_MATH__)
DoubleRounding::DoubleRounding() : saved_(X87ControlWord()) {
  SetX87ControlWord(X87Precision(saved_, 0x0200u));
}
DoubleRounding::~DoubleRounding() {
  SetX87ControlWord(saved_);
}
#else
DoubleRounding::DoubleRounding() {}
DoubleRounding::~DoubleRounding() {}
#endif

namespace {

// Marching squares over the pixel centres, on a picture framed by one light pixel all round so
// every border closes. A crossing lies on the edge between two neighbouring centres; its key
// names the edge (two per centre), so the two cells sharing it meet there. The links between
// crossings are kept as a list sorted by key, at most MaxOutlineCorners of them, and each
// crossing's point is computed again from its edge when a stroke is followed: besides the
// picture, memory is one byte a pixel and 16 bytes a corner.
class Tracer {
 public:
  Tracer(const std::vector<uint8_t>& rgb, int width, int height)
      : w_(width + 2), h_(height + 2), value_(static_cast<size_t>(w_) * h_, 255) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        // Rec. 601 weights in integers, so every build reads a picture alike.
        value_[Index(x + 1, y + 1)] =
            static_cast<uint8_t>((299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000);
      }
    }
  }

  bool Trace(Outline& outline, std::string& error) {
    for (int y = 0; y + 1 < h_ && !tooMany_; ++y)
      for (int x = 0; x + 1 < w_; ++x) Cell(x, y);
    if (tooMany_) {
      error = "its outline has more than " + std::to_string(MaxOutlineCorners) +
              " corners, far too fine for a shape";
      return false;
    }
    std::sort(links_.begin(), links_.end(),
              [](const Link& a, const Link& b) { return a.from < b.from; });
    std::vector<bool> done(links_.size());
    outline.clear();
    // Strokes start at their lowest key, so they come in the same order everywhere.
    for (size_t start = 0; start < links_.size(); ++start) {
      if (done[start]) continue;
      std::vector<OutlinePoint> stroke;
      for (size_t at = start; !done[at];) {
        done[at] = true;
        stroke.push_back(Point(links_[at].from));
        const uint64_t following = links_[at].to;
        const auto next =
            std::lower_bound(links_.begin(), links_.end(), following,
                             [](const Link& link, uint64_t key) { return link.from < key; });
        if (next == links_.end() || next->from != following) break;
        at = static_cast<size_t>(next - links_.begin());
      }
      outline.push_back(std::move(stroke));
    }
    for (auto& stroke : outline) {
      const auto first = std::min_element(stroke.begin(), stroke.end(), [](auto& a, auto& b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
      });
      std::rotate(stroke.begin(), first, stroke.end());
    }
    auto left = [](const std::vector<OutlinePoint>& s) {
      double x = s[0].x;
      for (const auto& p : s) x = std::min(x, p.x);
      return x;
    };
    std::stable_sort(outline.begin(), outline.end(), [&](const auto& a, const auto& b) {
      const double la = left(a), lb = left(b);
      return la != lb ? la < lb : a[0].y < b[0].y;
    });
    return true;
  }

 private:
  static constexpr int Threshold2 = 255;  // twice the threshold 127.5, never met exactly

  size_t Index(int x, int y) const { return static_cast<size_t>(y) * w_ + x; }
  bool Dark(int x, int y) const { return 2 * value_[Index(x, y)] < Threshold2; }
  uint64_t HorizontalKey(int x, int y) const { return uint64_t{Index(x, y)} * 2; }
  uint64_t VerticalKey(int x, int y) const { return uint64_t{Index(x, y)} * 2 + 1; }

  // Where the border crosses an edge: a horizontal edge from its centre to the right one, a
  // vertical one from the centre below up to its own (the directions the later of its two cells
  // goes round, so the points are the very numbers a cell-by-cell record of them held).
  OutlinePoint Point(uint64_t key) const {
    const size_t index = static_cast<size_t>(key / 2);
    const int x = static_cast<int>(index % static_cast<size_t>(w_));
    const int y = static_cast<int>(index / static_cast<size_t>(w_));
    const bool horizontal = key % 2 == 0;
    const int ax = x, ay = horizontal ? y : y + 1;
    const int bx = horizontal ? x + 1 : x, by = y;
    const double va = value_[Index(ax, ay)], vb = value_[Index(bx, by)];
    const double t = (127.5 - va) / (vb - va);
    // Picture coordinates: pixel centre (x, y) of the framed grid is (x - 0.5, y - 0.5).
    return {ax + (bx - ax) * t - 0.5, ay + (by - ay) * t - 0.5};
  }

  struct Crossing {
    uint64_t key;
    bool leaving;  // dark before it, light after it, going round the cell clockwise
  };

  void Cell(int x, int y) {
    // Corners clockwise on screen (y down): top left, top right, bottom right, bottom left.
    const int cx[4] = {x, x + 1, x + 1, x};
    const int cy[4] = {y, y, y + 1, y + 1};
    const uint64_t keys[4] = {HorizontalKey(x, y), VerticalKey(x + 1, y), HorizontalKey(x, y + 1),
                              VerticalKey(x, y)};
    Crossing crossings[4];
    int count = 0;
    for (int e = 0; e < 4; ++e) {
      const int a = e, b = (e + 1) % 4;
      const bool da = Dark(cx[a], cy[a]), db = Dark(cx[b], cy[b]);
      if (da == db) continue;
      crossings[count++] = {keys[e], da};
    }
    if (count == 0) return;
    // Each crossing where the border leaves the dark joins the entering crossing that keeps the
    // dark on its right: the one before it, or, at a saddle whose middle is dark, the one after.
    int sum = 0;
    for (int c = 0; c < 4; ++c) sum += value_[Index(cx[c], cy[c])];
    const bool middleDark = 2 * sum < 4 * Threshold2;
    for (int c = 0; c < count; ++c) {
      if (!crossings[c].leaving) continue;
      const int other = (count == 4 && middleDark) ? (c + 1) % count : (c + count - 1) % count;
      if (links_.size() >= MaxOutlineCorners) {
        tooMany_ = true;
        return;
      }
      links_.push_back({crossings[c].key, crossings[other].key});
    }
  }

  int w_, h_;
  std::vector<uint8_t> value_;
  struct Link {
    uint64_t from, to;  // a crossing where the border leaves the dark, and the one it joins
  };
  std::vector<Link> links_;
  bool tooMany_ = false;
};

}  // namespace

bool TraceDarkOutline(const std::vector<uint8_t>& rgb, int width, int height, Outline& outline,
                      std::string& error) {
  const DoubleRounding rounding;
  return Tracer(rgb, width, height).Trace(outline, error);
}

std::vector<uint8_t> ShapeRecords(const Outline& outline, int count, int size) {
  const DoubleRounding rounding;
  struct Segment {
    OutlinePoint a, b;
    double start, length;
  };
  std::vector<Segment> segments;
  double total = 0;
  double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
  for (const auto& stroke : outline) {
    for (size_t i = 0; i < stroke.size(); ++i) {
      const OutlinePoint a = stroke[i], b = stroke[(i + 1) % stroke.size()];
      minX = std::min(minX, a.x), maxX = std::max(maxX, a.x);
      minY = std::min(minY, a.y), maxY = std::max(maxY, a.y);
      // Not std::hypot: C libraries differ in its last bit; a square root is exact everywhere.
      const double dx = b.x - a.x, dy = b.y - a.y;
      const double length = std::sqrt(dx * dx + dy * dy);
      if (length == 0) continue;
      segments.push_back({a, b, total, length});
      total += length;
    }
  }
  std::vector<uint8_t> records;
  if (segments.empty() || count < 1) return records;

  const double middleX = (minX + maxX) / 2, middleY = (minY + maxY) / 2;
  const double side = std::max(maxX - minX, maxY - minY);
  const double scale = side > 0 ? (size - 1) / side : 0;
  auto toByte = [](double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
  size_t k = 0;
  for (int i = 0; i < count; ++i) {
    const double at = (2.0 * i + 1) * total / (2.0 * count);
    while (k + 1 < segments.size() && at >= segments[k].start + segments[k].length) ++k;
    const Segment& s = segments[k];
    const double t = std::clamp((at - s.start) / s.length, 0.0, 1.0);
    const double x = s.a.x + (s.b.x - s.a.x) * t, y = s.a.y + (s.b.y - s.a.y) * t;
    // The show puts x = 128 - b1 to the right and y = b2 - 128 upward.
    records.push_back(toByte(127.5 - (x - middleX) * scale));
    records.push_back(toByte(127.5 - (y - middleY) * scale));
  }
  return records;
}

std::string DefaultFontFile() {
  namespace fs = std::filesystem;
  const char* preferred[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/local/share/fonts/DejaVuSans.ttf"};
  std::error_code ec;
  for (const char* path : preferred)
    if (fs::is_regular_file(path, ec)) return path;
  // Otherwise the first TrueType or OpenType file by name, so the choice does not vary by run.
  std::vector<std::string> found;
  for (const char* folder : {"/usr/share/fonts", "/usr/local/share/fonts", "C:/Windows/Fonts"}) {
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      const std::string ext = it->path().extension().string();
      if (it->is_regular_file(ec) && (ext == ".ttf" || ext == ".otf"))
        found.push_back(it->path().string());
    }
    ec.clear();
  }
  if (found.empty()) return {};
  return *std::min_element(found.begin(), found.end());
}
