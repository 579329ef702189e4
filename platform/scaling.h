// A picture scaled into a window, the same in every viewer: where it goes and what its pixels
// become. Pixels are 0x00RRGGBB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/viewer.h"

namespace viewer {

struct Placement {
  int x = 0, y = 0, width = 0, height = 0;  // in the window; the rest of it is black
};

// Where a width x height picture goes in a windowWidth x windowHeight window.
Placement Place(int width, int height, int windowWidth, int windowHeight, Scaling scaling);

// Draws the picture scaled to placed.width x placed.height at `target` (the placement's top-left
// pixel, rows `targetStride` pixels apart). Each target pixel is the average of the picture over
// the part of it the pixel covers, so a whole enlargement repeats pixels exactly and any other
// size blends only where a target pixel straddles two picture pixels.
// A viewer's copy of the picture it shows, for drawing it again (after a resize, say) when the
// caller's pixels have moved on: 0x00RRGGBB, rows back to back.
// Of a picture that stays (Picture::stays), only where it is.
struct HeldPicture {
  std::vector<uint32_t> pixels;
  const uint32_t* staying = nullptr;
  size_t stayingStride = 0;
  int width = 0, height = 0;
  void Keep(const Picture& picture);
  bool Empty() const { return width <= 0 || height <= 0; }
  Picture View() const {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb = staying ? staying : pixels.data();
    picture.stride = staying ? stayingStride : static_cast<size_t>(width);
    return picture;
  }
};

class Scaler {
 public:
  void Draw(const Picture& picture, const Placement& placed, uint32_t* target, size_t targetStride);

 private:
  struct Span {
    int first = 0, count = 0;  // picture pixels
    int weights = 0;           // index into weights_ of `count` weights summing to 256
  };
  void DrawWhole(const Picture& picture, int factor, uint32_t* target, size_t targetStride);
  static void Spans(int from, int to, std::vector<Span>& spans, std::vector<uint16_t>& weights);
  void Pairs();
  int fromWidth_ = 0, fromHeight_ = 0, toWidth_ = 0, toHeight_ = 0;
  std::vector<Span> columns_, rows_;
  std::vector<uint16_t> columnWeights_, rowWeights_;
  struct Pair {
    int first, second;
  };
  std::vector<Pair> pairs_;  // of an enlargement's columns (Pairs)
  std::vector<uint16_t> pairWeights_;
  std::vector<uint32_t> wide_;     // picture rows scaled across, made as needed
  std::vector<int> wideRow_;       // which picture row each of wide_'s rows holds, -1 none
  std::vector<uint32_t> palette_;  // of a paletted picture, as 0x00RRGGBB
  std::vector<uint32_t> line_;     // a paletted row converted, before its whole enlargement
};

}  // namespace viewer
