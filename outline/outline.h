// Outlines for shape files: traced from pictures or taken from glyphs, then spaced evenly and
// turned into the byte pairs the show reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "shapes/shapes.h"

struct OutlinePoint {
  double x, y;  // picture coordinates: x to the right, y down
};

// Closed strokes, each a list of corners (the last joins back to the first).
using Outline = std::vector<std::vector<OutlinePoint>>;

constexpr int MaxShapePoints = PointCapacity;

// More corners than a picture's outline may have: far beyond any picture a shape of 4,001 points
// could be made from, and it bounds the outline's memory (at most some 100 MB).
constexpr size_t MaxOutlineCorners = 2000000;

// Outlines and records use only IEEE-754 double sums, products, quotients and square roots, with
// no library functions whose last bit differs between C libraries, so a picture gives the same
// shape file on every CPU. The x87 unit (32-bit x86 without SSE2 arithmetic) carries a 64-bit
// significand and would round twice; while this lives it rounds to doubles instead.
class DoubleRounding {
 public:
  DoubleRounding();
  ~DoubleRounding();
  DoubleRounding(const DoubleRounding&) = delete;
  DoubleRounding& operator=(const DoubleRounding&) = delete;

 private:
  [[maybe_unused]] unsigned short saved_ = 0;
};

// The borders of the dark parts (luminance below half) of an RGB picture, rows top-down. Each
// stroke has the dark side on its right, starts at its topmost-leftmost corner, and the strokes
// run left to right, so similar pictures give strokes in the same order. Besides the picture it
// needs one byte a pixel and 16 bytes a corner, and the outline itself. False with the reason
// when the outline has more than MaxOutlineCorners corners.
bool TraceDarkOutline(const std::vector<uint8_t>& rgb, int width, int height, Outline& outline,
                      std::string& error);

// `count` points spaced evenly by length along all strokes taken in order (each in the middle of
// its share, so a closed stroke has no seam), centred and scaled so the longer side of the
// outline's box spans `size` of the 256 byte values, as the show's records: b1 grows to the left
// and b2 grows upward, so the shape looks on screen as it does in the picture. Empty when the
// outline has no length.
std::vector<uint8_t> ShapeRecords(const Outline& outline, int count, int size = 256);

#ifdef ZELVANE_SHAPE_TEXT
// The glyph outlines of UTF-8 `text` (lines split at '\n') in the font file open as `font` (read
// from where it stands, never opened again by its name), curves flattened, in picture
// coordinates. False with a one-line reason naming `fontName` on failure.
bool TextOutline(const std::string& text, std::FILE* font, const std::string& fontName,
                 Outline& outline, std::string& error);
#endif

// The first font of the standard font folders (Debian's DejaVu Sans preferred); empty if none.
std::string DefaultFontFile();
