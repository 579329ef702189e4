// Where the viewers put a picture in a window of any size, and what its scaled pixels are.
#include "platform/scaling.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct PlaceCase {
  const char* name;
  int width, height, windowWidth, windowHeight;
  viewer::Scaling scaling;
  int x, y, placedWidth, placedHeight;
};

constexpr viewer::Scaling Whole = viewer::Scaling::Whole, Sharp = viewer::Scaling::Sharp;

// clang-format off
const PlaceCase PlaceCases[] = {
    {"WindowImageOn1080pAtOnce",   1024, 790, 1920, 1080, Whole, 448, 145, 1024, 790},
    {"ShowImageOn1080pTwice",       640, 480, 1920, 1080, Whole, 320, 60, 1280, 960},
    {"ShowImageOn2160pFourTimes",   640, 480, 3840, 2160, Whole, 640, 120, 2560, 1920},
    {"WindowImageOn2160pTwice",    1024, 790, 3840, 2160, Whole, 896, 290, 2048, 1580},
    {"WindowImageOnItsOwnSize",    1024, 790, 1024, 790, Whole, 0, 0, 1024, 790},
    // Sharp fills one side, the aspect kept: 1080 / 790 of 1024 is 1399.9.
    {"SharpOn1080pFillsTheHeight", 1024, 790, 1920, 1080, Sharp, 260, 0, 1400, 1080},
    {"SharpOnSxgaFillsTheWidth",    640, 480, 1280, 1024, Sharp, 0, 32, 1280, 960},
    // A window smaller than the picture gets it reduced, whole or sharp alike.
    {"SmallerWindowWhole",         1024, 790, 800, 600, Whole, 11, 0, 778, 600},
    {"SmallerWindowSharp",         1024, 790, 800, 600, Sharp, 11, 0, 778, 600},
    {"PreviewOfAScreensaver",       640, 480, 152, 112, Whole, 1, 0, 149, 112},
    {"NoWindowAtAll",              1024, 790, 0, 0, Whole, 0, 0, 0, 0},
};
// clang-format on

class Placing : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Placing, CentresThePictureAtTheExpectedSize) {
  const PlaceCase& c = GetParam();
  const viewer::Placement placed =
      viewer::Place(c.width, c.height, c.windowWidth, c.windowHeight, c.scaling);
  EXPECT_EQ(placed.x, c.x);
  EXPECT_EQ(placed.y, c.y);
  EXPECT_EQ(placed.width, c.placedWidth);
  EXPECT_EQ(placed.height, c.placedHeight);
}

INSTANTIATE_TEST_SUITE_P(Windows, Placing, ::testing::ValuesIn(PlaceCases),
                         [](const auto& c) { return std::string(c.param.name); });

struct ScaleCase {
  const char* name;
  int width, height;
  std::vector<uint32_t> picture;
  int toWidth, toHeight;
  std::vector<uint32_t> expected;
};

const uint32_t A = 0x102030, B = 0xF0E0D0, Black = 0, White = 0xFFFFFF;

const ScaleCase ScaleCases[] = {
    // Whole factors repeat each pixel exactly, nothing blended.
    {"TwiceRepeatsPixels",
     2,
     2,
     {A, B, B, A},
     4,
     4,
     {A, A, B, B, A, A, B, B, B, B, A, A, B, B, A, A}},
    {"ThreeTimesAcross", 2, 1, {A, B}, 6, 1, {A, A, A, B, B, B}},
    // 1.5 times: the middle pixel covers half of each, the outer ones stay exact.
    {"OneAndAHalfBlendsOnlyTheStraddlingPixel",
     2,
     1,
     {Black, White},
     3,
     1,
     {Black, 0x808080, White}},
    {"DownByTwoAverages", 4, 1, {Black, White, White, White}, 2, 1, {0x808080, White}},
    {"DownAndUpAtOnce", 2, 2, {Black, Black, White, White}, 1, 3, {Black, 0x808080, White}},
};

class Scaling : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(Scaling, GivesThePixelsOfTheAreaEachCovers) {
  const ScaleCase& c = GetParam();
  viewer::Picture picture;
  picture.width = c.width;
  picture.height = c.height;
  picture.rgb = c.picture.data();
  picture.stride = static_cast<size_t>(c.width);
  // Drawn into a larger image with a border, which must stay as it was.
  const int stride = c.toWidth + 2;
  std::vector<uint32_t> target(static_cast<size_t>(stride) * (c.toHeight + 2), 0xABCDEF);
  viewer::Scaler scaler;
  const viewer::Placement placed{1, 1, c.toWidth, c.toHeight};
  for (int round = 0; round < 2; ++round)  // a second draw with the same sizes reuses its tables
    scaler.Draw(picture, placed, target.data() + stride + 1, static_cast<size_t>(stride));
  std::vector<uint32_t> inside, border;
  for (int r = 0; r < c.toHeight + 2; ++r)
    for (int col = 0; col < stride; ++col) {
      const uint32_t p = target[static_cast<size_t>(r) * stride + col];
      const bool in = r >= 1 && r <= c.toHeight && col >= 1 && col <= c.toWidth;
      (in ? inside : border).push_back(p);
    }
  EXPECT_EQ(inside, c.expected);
  for (uint32_t p : border) ASSERT_EQ(p, 0xABCDEFu) << "drawn outside the placement";
}

INSTANTIATE_TEST_SUITE_P(Pictures, Scaling, ::testing::ValuesIn(ScaleCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(ScalingPaletted, TakesEachPixelThroughItsPalette) {
  uint8_t palette[1024] = {};
  palette[4 * 7 + 0] = 0x30;  // blue, green, red of entry 7
  palette[4 * 7 + 1] = 0x20;
  palette[4 * 7 + 2] = 0x10;
  const uint8_t pixels[4] = {7, 0, 0, 7};  // rows of 2 pixels, 2 bytes apart
  platform::PalettedImage image;
  image.width = 2;
  image.height = 2;
  image.bitsPerPixel = 8;
  image.rowBytes = 2;
  image.pixels = pixels;
  image.palette = palette;
  viewer::Picture picture;
  picture.width = 2;
  picture.height = 2;
  picture.paletted = &image;
  std::vector<uint32_t> target(16, 1);
  viewer::Scaler scaler;
  scaler.Draw(picture, viewer::Placement{0, 0, 4, 4}, target.data(), 4);
  const uint32_t C = 0x102030;
  EXPECT_EQ(target, (std::vector<uint32_t>{C, C, 0, 0, C, C, 0, 0, 0, 0, C, C, 0, 0, C, C}));
}

// Whole enlargements (1 included) take a path of their own: every target pixel must still be
// its picture pixel, from 32-bit and 8-bit pictures alike, at widths that are no multiple of the
// conversion's eight pixels a step and with rows further apart than the picture is wide.
struct WholeCase {
  const char* name;
  int width, height, factor;
  bool paletted;
};

// clang-format off
const WholeCase WholeCases[] = {
    {"SameSize",               13, 5, 1, false},
    {"SameSizePaletted",       13, 5, 1, true},
    {"TwicePaletted",          11, 3, 2, true},
    {"ThreeTimes",              9, 4, 3, false},
    {"FourTimesPaletted",       7, 2, 4, true},
    {"FiveTimesPaletted",      17, 3, 5, true},
    {"WindowImageRowsPaletted", 1024, 2, 1, true},
};
// clang-format on

class WholeScaling : public ::testing::TestWithParam<WholeCase> {};

TEST_P(WholeScaling, RepeatsEachPictureExactlyAndDrawsNothingElse) {
  const WholeCase& c = GetParam();
  const int pictureStride = c.width + 3;  // rows with unused pixels between them
  std::vector<uint32_t> rgb(static_cast<size_t>(pictureStride) * c.height);
  std::vector<uint8_t> indices(rgb.size());
  uint8_t palette[1024];
  uint32_t state = 12345;
  const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  for (uint8_t& b : palette) b = static_cast<uint8_t>(next() >> 24);
  for (size_t i = 0; i < rgb.size(); ++i) {
    indices[i] = static_cast<uint8_t>(next() >> 24);
    rgb[i] = next() >> 8;
  }
  platform::PalettedImage image;
  image.width = c.width;
  image.height = c.height;
  image.bitsPerPixel = 8;
  image.rowBytes = pictureStride;
  image.pixels = indices.data();
  image.palette = palette;
  viewer::Picture picture;
  picture.width = c.width;
  picture.height = c.height;
  picture.rgb = rgb.data();
  picture.stride = static_cast<size_t>(pictureStride);
  if (c.paletted) picture.paletted = &image;
  const auto pixel = [&](int x, int y) {
    const size_t at = static_cast<size_t>(y) * pictureStride + x;
    if (!c.paletted) return rgb[at];
    const uint8_t* e = palette + indices[at] * 4;
    return static_cast<uint32_t>(e[2]) << 16 | static_cast<uint32_t>(e[1]) << 8 | e[0];
  };
  const int toWidth = c.width * c.factor, toHeight = c.height * c.factor;
  const int stride = toWidth + 5;
  std::vector<uint32_t> target(static_cast<size_t>(stride) * (toHeight + 2), 0xABCDEF);
  viewer::Scaler scaler;
  scaler.Draw(picture, viewer::Placement{2, 1, toWidth, toHeight}, target.data() + stride + 2,
              static_cast<size_t>(stride));
  for (int y = 0; y < toHeight + 2; ++y)
    for (int x = 0; x < stride; ++x) {
      const bool in = y >= 1 && y <= toHeight && x >= 2 && x < 2 + toWidth;
      const uint32_t want = in ? pixel((x - 2) / c.factor, (y - 1) / c.factor) : 0xABCDEFu;
      ASSERT_EQ(target[static_cast<size_t>(y) * stride + x], want) << "at " << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Factors, WholeScaling, ::testing::ValuesIn(WholeCases),
                         [](const auto& c) { return std::string(c.param.name); });

// One and a half times, in both directions, at widths that take the four-pixel steps and a rest:
// every third pixel straddles two picture pixels, weighing each half, per channel.
TEST(ScalingHalves, OneAndAHalfTimesBlendsTheStraddlingPixelsChannelByChannel) {
  for (const int width : {2, 10, 22}) {
    const int height = 6, toWidth = width * 3 / 2, toHeight = height * 3 / 2;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    uint32_t state = 99;
    for (uint32_t& p : pixels) p = (state = state * 1664525u + 1013904223u) >> 8;
    viewer::Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb = pixels.data();
    picture.stride = static_cast<size_t>(width);
    std::vector<uint32_t> target(static_cast<size_t>(toWidth) * toHeight);
    viewer::Scaler scaler;
    scaler.Draw(picture, viewer::Placement{0, 0, toWidth, toHeight}, target.data(),
                static_cast<size_t>(toWidth));
    const auto half = [](uint32_t a, uint32_t b) {
      uint32_t mixed = 0;
      for (int shift = 0; shift < 24; shift += 8)
        mixed |= (((a >> shift & 0xFF) + (b >> shift & 0xFF) + 1) >> 1) << shift;
      return mixed;
    };
    // Target pixel 3k takes picture pixel 2k, 3k + 2 pixel 2k + 1, 3k + 1 half of each.
    const auto across = [&](int row, int x) {
      const uint32_t* line = pixels.data() + static_cast<size_t>(row) * width;
      return x % 3 == 1 ? half(line[x / 3 * 2], line[x / 3 * 2 + 1]) : line[x / 3 * 2 + x % 3 / 2];
    };
    for (int y = 0; y < toHeight; ++y)
      for (int x = 0; x < toWidth; ++x) {
        const uint32_t want = y % 3 == 1 ? half(across(y / 3 * 2, x), across(y / 3 * 2 + 1, x))
                                         : across(y / 3 * 2 + y % 3 / 2, x);
        ASSERT_EQ(target[static_cast<size_t>(y) * toWidth + x], want)
            << width << " wide, at " << x << ", " << y;
      }
  }
}

// One scaler drawing whole and blended sizes in turn (a window resized back and forth) draws each
// as a scaler new to it does.
TEST(ScalingSizes, WholeAndBlendedInTurnAsFreshScalersDo) {
  const std::vector<uint32_t> pixels = {A, B, White, Black, B, A};
  viewer::Picture picture;
  picture.width = 3;
  picture.height = 2;
  picture.rgb = pixels.data();
  picture.stride = 3;
  const viewer::Placement sizes[] = {{0, 0, 6, 4}, {0, 0, 5, 3}, {0, 0, 3, 2}, {0, 0, 5, 3},
                                     {0, 0, 9, 6}, {0, 0, 2, 1}, {0, 0, 6, 4}};
  viewer::Scaler shared;
  for (const viewer::Placement& placed : sizes) {
    std::vector<uint32_t> once(static_cast<size_t>(placed.width) * placed.height, 1);
    std::vector<uint32_t> fresh = once;
    shared.Draw(picture, placed, once.data(), static_cast<size_t>(placed.width));
    viewer::Scaler scaler;
    scaler.Draw(picture, placed, fresh.data(), static_cast<size_t>(placed.width));
    EXPECT_EQ(once, fresh) << placed.width << " x " << placed.height;
  }
}

}  // namespace
