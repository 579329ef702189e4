/*
 * Turns 8-bit pictures into 32-bit colours inside a larger image. A draw clips the picture to the
 * image, expands its palette into a table of 256 colours and sends the visible rows through that
 * table. Drawing in a group also searches the group's record of earlier placements, copies
 * finished pixels where it can and converts only what is left. Beginning a group must come first,
 * as it sets the target image and empties that record.
 */
#include "platform/paletted.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/simd.h"

namespace platform {
namespace {

// The index of pixel k of eight read as one 64-bit word, whatever the byte order.
constexpr int Shift(int k) {
  // Pixel 0 has the lowest address, so it is the low byte on little endian and the top one on big
  // endian; pixel 2 starts at bit 16 or bit 40.
  return std::endian::native == std::endian::little ? 8 * k : 56 - 8 * k;
}

#if ZELVANE_SSE2
// Four looked-up colours as one 16-byte value.
inline __m128i Four(const uint32_t* colour, uint64_t v, int first) {
  const __m128i a = _mm_cvtsi32_si128(static_cast<int>(colour[v >> Shift(first) & 0xFF]));
  const __m128i b = _mm_cvtsi32_si128(static_cast<int>(colour[v >> Shift(first + 1) & 0xFF]));
  const __m128i c = _mm_cvtsi32_si128(static_cast<int>(colour[v >> Shift(first + 2) & 0xFF]));
  const __m128i d = _mm_cvtsi32_si128(static_cast<int>(colour[v >> Shift(first + 3) & 0xFF]));
  // Interleaving gives a b and c d; joining their low halves gives a b c d, the pixels' order in
  // memory.
  return _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(c, d));
}
#endif

// Eight pixels a step: their indices in one load, each looked up on its own, and written four at
// a time where there are 16-byte registers. The plain one-pixel loop is slower: compilers turn it
// into vectors built lane by lane (emulated gathers) with the stores still narrow.
}  // namespace

void ConvertPalettedRow(const uint8_t* in, uint32_t* out, int count, const uint32_t colour[256]) {
  int c = 0;
  for (; c + 8 <= count; c += 8) {
    uint64_t v;
    // Copied rather than read through a cast pointer, because a clipped row can start at any
    // address.
    std::memcpy(&v, in + c, sizeof v);
#if ZELVANE_SSE2
    const __m128i low = Four(colour, v, 0), high = Four(colour, v, 4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c + 4), high);
#else
    const uint32_t p0 = colour[v >> Shift(0) & 0xFF], p1 = colour[v >> Shift(1) & 0xFF];
    const uint32_t p2 = colour[v >> Shift(2) & 0xFF], p3 = colour[v >> Shift(3) & 0xFF];
    const uint32_t p4 = colour[v >> Shift(4) & 0xFF], p5 = colour[v >> Shift(5) & 0xFF];
    const uint32_t p6 = colour[v >> Shift(6) & 0xFF], p7 = colour[v >> Shift(7) & 0xFF];
    out[c] = p0;
    out[c + 1] = p1;
    out[c + 2] = p2;
    out[c + 3] = p3;
    out[c + 4] = p4;
    out[c + 5] = p5;
    out[c + 6] = p6;
    out[c + 7] = p7;
#endif
  }
  // The last count % 8 pixels: of 19, two steps above take 16 and this loop takes 3.
  for (; c < count; ++c) out[c] = colour[in[c]];
}

void PaletteColours(const PalettedImage& picture, uint32_t colour[256]) {
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = picture.palette + i * 4;
    // The fourth byte of an entry is ignored, so the top byte stays 0: bytes 0x10, 0x20, 0x30
    // become 0x00302010.
    colour[i] = static_cast<uint32_t>(e[2]) << 16 | static_cast<uint32_t>(e[1]) << 8 | e[0];
  }
}

namespace {

// Right and bottom are exclusive. A box with crossed edges counts as empty too.
struct Box {
  int left, top, right, bottom;
  bool Empty() const { return left >= right || top >= bottom; }
};

// Boxes that don't meet give crossed edges, such as left 20 and right 10, so test the result with
// Empty before using it.
Box Intersect(const Box& a, const Box& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

Box Moved(const Box& a, int dx, int dy) {
  return {a.left + dx, a.top + dy, a.right + dx, a.bottom + dy};
}

// The part `box` of the image (inside the picture placed at x, y) through the palette.
void ConvertBox(const PalettedImage& picture, int x, int y, const uint32_t* colour, const Box& box,
                uint32_t* image, int imageWidth) {
  // A box crossed only in its columns would still enter the row loop, with a negative width.
  if (box.Empty()) return;
  for (int r = box.top; r < box.bottom; ++r)
    ConvertPalettedRow(
        picture.pixels + static_cast<size_t>(r - y) * picture.rowBytes + (box.left - x),
        image + static_cast<size_t>(r) * imageWidth + box.left, box.right - box.left, colour);
}

}  // namespace

void BeginPalettedGroup(PalettedGroup& group, uint32_t* image, int imageWidth, int imageHeight) {
  group.image = image;
  group.imageWidth = imageWidth;
  group.imageHeight = imageHeight;
  group.count = 0;
  group.overflow = false;
}

void DrawPalettedInGroup(PalettedGroup& group, const PalettedImage& picture, int x, int y) {
  if (picture.bitsPerPixel != 8) return;
  const Box whole{std::max(x, 0), std::max(y, 0), std::min(x + picture.width, group.imageWidth),
                  std::min(y + picture.height, group.imageHeight)};
  // A picture wholly outside the image takes no place in the record.
  if (whole.Empty()) return;
  uint32_t colour[256];
  PaletteColours(picture, colour);
  Box copied{0, 0, 0, 0};
  for (int i = 0; i < group.count && !group.overflow; ++i) {
    const PalettedGroup::Placement& p = group.placed[i];
    if (p.pixels != picture.pixels || p.palette != picture.palette || p.width != picture.width ||
        p.height != picture.height)
      continue;
    // Where the earlier placement shows what this one needs, untouched since and apart from it.
    const Box source =
        Intersect(Moved(whole, p.x - x, p.y - y), {p.left, p.top, p.right, p.bottom});
    // Example: first drawn at x = 0, 100 wide, and now at x = 150, columns 150 to 250 map back to
    // source 0 to 100, and target is 150 to 250 again.
    const Box target = Moved(source, x - p.x, y - p.y);
    // Source and target must not overlap, since memcpy copies the rows.
    bool intact = !source.Empty() && Intersect(source, target).Empty();
    // Placements after i were drawn on top of it; one that touches the source at all rules out the
    // whole copy.
    for (int k = i + 1; k < group.count && intact; ++k) {
      const PalettedGroup::Placement& later = group.placed[k];
      intact = Intersect(source, {later.left, later.top, later.right, later.bottom}).Empty();
    }
    if (!intact) continue;
    for (int r = source.top; r < source.bottom; ++r)
      std::memcpy(group.image + static_cast<size_t>(r + y - p.y) * group.imageWidth + target.left,
                  group.image + static_cast<size_t>(r) * group.imageWidth + source.left,
                  static_cast<size_t>(source.right - source.left) * 4);
    copied = target;
    break;
  }
  // Still empty when no earlier placement could be used.
  if (copied.Empty()) {
    ConvertBox(picture, x, y, colour, whole, group.image, group.imageWidth);
  } else {
    // The rest: the bands above and below the copy, and beside it.
    const int w = group.imageWidth;
    // The upper and lower bands span the full width and the side ones only the copy's height, so
    // no pixel is converted twice. Bands of no size return at once.
    ConvertBox(picture, x, y, colour, {whole.left, whole.top, whole.right, copied.top}, group.image,
               w);
    ConvertBox(picture, x, y, colour, {whole.left, copied.bottom, whole.right, whole.bottom},
               group.image, w);
    ConvertBox(picture, x, y, colour, {whole.left, copied.top, copied.left, copied.bottom},
               group.image, w);
    ConvertBox(picture, x, y, colour, {copied.right, copied.top, whole.right, copied.bottom},
               group.image, w);
  }
  if (group.count == static_cast<int>(sizeof group.placed / sizeof group.placed[0])) {
    // This picture is drawn but not recorded, so later checks could not see what it covers;
    // copying therefore stops until the group is begun again.
    group.overflow = true;
    return;
  }
  // The clipped box is stored, so later copies read only pixels inside the image.
  group.placed[group.count++] = {
      picture.pixels, picture.palette, picture.width, picture.height, x, y,
      whole.left,     whole.top,       whole.right,   whole.bottom};
}

void DrawPaletted(const PalettedImage& picture, int x, int y, uint32_t* image, int imageWidth,
                  int imageHeight) {
  if (picture.bitsPerPixel != 8) return;
  uint32_t colour[256];
  PaletteColours(picture, colour);
  const Box whole{std::max(x, 0), std::max(y, 0), std::min(x + picture.width, imageWidth),
                  std::min(y + picture.height, imageHeight)};
  ConvertBox(picture, x, y, colour, whole, image, imageWidth);
}

}  // namespace platform
