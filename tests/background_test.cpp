// The tile background: fade, tile copies, and the closing picture's cross.
#include "image/surface.h"
#include "platform/paletted.h"
#include "render/fast_blocks.h"
#include "render/palette.h"
#include "render/projection.h"
#include "render/tiles.h"
#include "runtime/runtime.h"
#include "show/show.h"
#include "show/state.h"
#include "tests/fixtures.h"

namespace {

class Background : public ::testing::Test {
 protected:
  void SetUp() override {
    RuntimeStartup();
    SizeSurface(BackgroundSurface, 640, 480, 8);
  }
  uint8_t& At(int row, int column) { return SurfaceRow(BackgroundSurface, row)[column]; }
};

}  // namespace

TEST_F(Background, FadeFollowsTheRunOverEachRowEnd) {
  std::fill(BackgroundSurface.pixels.begin(), BackgroundSurface.pixels.end(), 10);
  FadeBackground(BackgroundSurface);
  struct Case {
    int row, column, value;
  };
  // Row r's run starts at its column 1 and is 678 bytes long, so it takes 639 bytes of its own row
  // and columns 0 to 38 of the next. (1, 1) lies under two runs and gets 10 - 2 = 8, (1, 39) under
  // one, and (0, 0) under none.
  for (const Case c : {Case{0, 0, 10}, Case{0, 1, 9}, Case{0, 639, 9}, Case{1, 0, 9}, Case{1, 1, 8},
                       Case{1, 38, 8}, Case{1, 39, 9}, Case{479, 38, 8}, Case{479, 39, 9},
                       Case{479, 639, 9}, Case{10, 20, 8}, Case{10, 40, 9}})
    EXPECT_EQ(At(c.row, c.column), c.value) << c.row << "," << c.column;
}

TEST_F(Background, FadeStopsAtZero) {
  // (10, 100) lies under one run and loses 1 per fade. (10, 20) lies under two, so its 3 goes to 1
  // and then stops at 0 instead of wrapping to 255.
  At(10, 100) = 5;
  At(10, 20) = 3;
  const int expected[] = {4, 3, 2, 1, 0, 0};
  for (int value : expected) {
    FadeBackground(BackgroundSurface);
    EXPECT_EQ(At(10, 100), value);
  }
  EXPECT_EQ(At(10, 20), 0);
}

TEST_F(Background, TilesCopyEveryPixelOfTheBlock) {
  Surface sheet;
  SizeSurface(sheet, 16, 32, 8);
  for (int r = 0; r < 32; ++r)
    for (int c = 0; c < 16; ++c) WritePixel(sheet, r, c, r < 16 ? 0 : 100 + c);
  WritePixel(sheet, 0, 0, 200);
  std::fill(BackgroundSurface.pixels.begin(), BackgroundSurface.pixels.end(), 50);
  // Source and target are both given column first: 608, 448 is column 608, row 448. The block ends
  // at column 623 and row 463, so its neighbours at row 447 and column 624 keep their 50.
  CopyTile(sheet, BackgroundSurface, 0, 0, 608, 448, 16, 16);
  EXPECT_EQ(At(448, 608), 200);
  EXPECT_EQ(At(463, 623), 0) << "zeros are copied too";
  EXPECT_EQ(At(447, 608), 50);
  EXPECT_EQ(At(448, 624), 50);
  CopyTile(sheet, BackgroundSurface, 0, 16, 0, 0, 16, 16);
  EXPECT_EQ(At(15, 15), 115);
  CopyTile(sheet, BackgroundSurface, 0, 0, 100, 100, 0, 16);
  CopyTile(sheet, BackgroundSurface, 0, 0, 100, 100, 16, -1);
  EXPECT_EQ(At(100, 100), 50) << "empty blocks copy nothing";

  // A sheet smaller than its two tiles reads 0 past its edge; an empty one reads 0 everywhere.
  Surface tiny;
  SizeSurface(tiny, 2, 2, 8);
  std::fill(tiny.pixels.begin(), tiny.pixels.end(), 9);
  CopyTile(tiny, BackgroundSurface, 0, 0, 32, 32, 16, 16);
  EXPECT_EQ(At(33, 33), 9);
  EXPECT_EQ(At(34, 33), 0);
  CopyTile(Surface{}, BackgroundSurface, 0, 0, 64, 64, 16, 16);
  // This pixel held 50, so a 0 here shows that the empty sheet's block was written, not skipped.
  EXPECT_EQ(At(64, 64), 0);
}

TEST_F(Background, StampedTopLeftPixelFadesByPlace) {
  Surface sheet;
  SizeSurface(sheet, 16, 32, 8);
  WritePixel(sheet, 0, 0, 200);
  // The expected value counts the runs over each place: (0, 16) has only its own row's, (16, 0)
  // only the one from row 15, (16, 16) both, and (0, 0) none, which keeps its 200.
  for (auto [row, column, value] : {std::tuple{0, 0, 200},
                                    {448, 608, 199},
                                    {16, 16, 198},
                                    {32, 32, 198},
                                    {0, 16, 199},
                                    {16, 0, 199}}) {
    CopyTile(sheet, BackgroundSurface, 0, 0, column, row, 16, 16);
    FadeBackground(BackgroundSurface);
    EXPECT_EQ(At(row, column), value) << row << "," << column;
  }
}

TEST_F(Background, StampTilesDrawsSixtyThreeTimes) {
  RandomState = 2669571263u;
  // Even a sheet with no pixels must cost the same 63 draws, as the random state left here decides
  // the draws that follow.
  TileSheet = Surface{};
  StampTiles(TileSheet, BackgroundSurface);
  uint32_t expected = 2669571263u;
  for (int i = 0; i < 63; ++i) expected = expected * 134775813u + 1u;
  EXPECT_EQ(RandomState, expected);
}

// The fade fused with the copy into the main image gives, on every kind of lanes this CPU has,
// the bytes of the fade followed by CopyPixels; so do the sizes the fast fades leave alone (any
// other background, a copy of another size, which CopyPixels leaves as it is).
struct FadeCopyCase {
  const char* name;
  int width, height, copyWidth, copyHeight;
};

TEST(FadeAndCopy, GivesTheFadeAndThenTheCopyOnEveryKindOfLanes) {
  const FadeCopyCase cases[] = {
      {"ShowSized", 640, 480, 640, 480},
      {"OtherSize", 320, 200, 320, 200},
      {"CopyOfAnotherSize", 640, 480, 320, 200},
  };
  // The choice of lanes outlives the test, so it is put back at the end. The checks in between are
  // EXPECT, which carry on after a failure; an ASSERT would return before the restore.
  const BlockLanes chosen = ChosenBlockLanes();
  for (const BlockLanes lanes :
       {BlockLanes::None, BlockLanes::Portable, BlockLanes::Sse2, BlockLanes::Avx2}) {
    if (!UseBlockLanes(lanes)) continue;
    for (const FadeCopyCase& c : cases) {
      Surface fused, apart, fusedCopy, apartCopy;
      SizeSurface(fused, c.width, c.height, 8);
      SizeSurface(fusedCopy, c.copyWidth, c.copyHeight, 8);
      uint32_t state = 7;
      // Every value from 0 up, small ones most often, so that the fade's stop at 0 is met.
      for (uint8_t& b : fused.pixels) {
        state = state * 1664525u + 1013904223u;
        // From the seed 7 the first state is 1025555898: its top byte, 61, is no multiple of 3, so
        // the pixel is 15648 % 3 = 0. A top byte that is a multiple of 3 takes the next lower byte
        // whole, 0 to 255.
        b = static_cast<uint8_t>((state >> 24) % 3 == 0 ? state >> 16 : (state >> 16) % 3);
      }
      // A filler that shows wherever the copy does not write: with a copy of another size, both
      // images must still hold it.
      for (uint8_t& b : fusedCopy.pixels) b = 0xA5;
      apart = fused;
      apartCopy = fusedCopy;
      for (int frame = 0; frame < 3; ++frame) {
        FadeAndCopyBackground(fused, fusedCopy);
        FadeBackground(apart);
        CopyPixels(apartCopy, apart);
        EXPECT_EQ(fused.pixels, apart.pixels) << BlockLanesName(lanes) << ", " << c.name;
        EXPECT_EQ(fusedCopy.pixels, apartCopy.pixels) << BlockLanesName(lanes) << ", " << c.name;
      }
    }
  }
  UseBlockLanes(chosen);
}

// The fade itself, on every kind of lanes: each byte goes down by the runs over it, to 0 at most.
TEST(FadeLanes, EveryKindFadesTheSameBytes) {
  Surface reference;
  SizeSurface(reference, 640, 480, 8);
  for (size_t i = 0; i < reference.pixels.size(); ++i)
    reference.pixels[i] = static_cast<uint8_t>(i * 2654435761u >> 27);  // 0 ... 31
  // Kept before the loop below fades the reference in place. That loop cuts the last row's run at
  // the image's end, as 479 * 640 + 679 = 307239 lies past the 307200 bytes.
  const Surface start = reference;
  // The runs by hand: from each row's column 1, 678 bytes, over the row end.
  for (int row = 0; row < 480; ++row)
    for (size_t p = static_cast<size_t>(row) * 640 + 1;
         p < std::min<size_t>(static_cast<size_t>(row) * 640 + 679, reference.pixels.size()); ++p)
      if (reference.pixels[p] > 0) --reference.pixels[p];
  const BlockLanes chosen = ChosenBlockLanes();
  for (const BlockLanes lanes :
       {BlockLanes::None, BlockLanes::Portable, BlockLanes::Sse2, BlockLanes::Avx2}) {
    if (!UseBlockLanes(lanes)) continue;
    Surface faded = start;
    FadeBackground(faded);
    EXPECT_EQ(faded.pixels, reference.pixels) << BlockLanesName(lanes);
  }
  UseBlockLanes(chosen);
}

TEST(ClosingPicture, WhiteCrossOnRed) {
  RuntimeStartup();
  SizeSurface(MainSurface, 640, 480, 8);
  ApplyGreenRamp(MainSurface);
  std::fill(MainSurface.pixels.begin(), MainSurface.pixels.end(), 77);
  EXPECT_THROW(ShowClosingPicture(), ProgramEnd);
  auto at = [](int row, int column) { return SurfaceRow(MainSurface, row)[column]; };
  struct Case {
    int row, column, index;
  };
  // Both bars include their far edges: columns 270 to 370 by rows 80 to 399, and columns 120 to
  // 519 by rows 190 to 289. Pairs such as rows 289 and 290 sit on either side of an edge.
  for (const Case c : {Case{80, 270, 1}, Case{399, 370, 1}, Case{79, 270, 0}, Case{80, 371, 0},
                       Case{190, 120, 1}, Case{290, 120, 0}, Case{289, 519, 1}, Case{289, 520, 0},
                       Case{0, 0, 0}, Case{479, 639, 0}, Case{240, 320, 1}})
    EXPECT_EQ(at(c.row, c.column), c.index) << c.row << "," << c.column;
  const uint8_t* p = MainSurface.palette;
  // Entries are stored blue, green, red, 0, so entry 0, which is red, reads 0, 0, 255, 0.
  EXPECT_EQ((std::array<int, 8>{p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]}),
            (std::array<int, 8>{0, 0, 255, 0, 255, 255, 255, 0}));
  EXPECT_EQ(p[2 * 4 + 1], GreenRampValue(2));
}

TEST(Presentation, DrawsThroughThePaletteClippedToTheImage) {
  Surface s;
  SizeSurface(s, 4, 2, 8);
  SetPaletteEntry(s, 7, 0x12, 0x34, 0x56);
  SurfaceRow(s, 0)[0] = 7;  // top-left corner
  SurfaceRow(s, 1)[3] = 7;  // bottom-right corner
  // Placements on a 5 x 3 image: inside, and half or wholly past each edge.
  const int placements[][2] = {{0, 0}, {1, 1}, {-3, 0}, {2, 2}, {-3, -1}, {5, 0}, {0, 3}, {-4, -2}};
  for (const auto& p : placements) {
    const int x = p[0], y = p[1];
    std::vector<uint32_t> image(5 * 3, 0xFFFFFFFF);
    platform::DrawPaletted(PalettedView(s), x, y, image.data(), 5, 3);
    for (int i = 0; i < 15; ++i) {
      // Maps the image's pixel back into the surface. With placement (-3, -1), pixel 0 gives
      // column 3, row 1, the marked corner, and pixel 1 gives column 4, already outside.
      const int column = i % 5 - x, row = i / 5 - y;
      const bool inside = column >= 0 && column < 4 && row >= 0 && row < 2;
      const bool corner = (row == 0 && column == 0) || (row == 1 && column == 3);
      const uint32_t expected = !inside ? 0xFFFFFFFFu : corner ? 0x123456u : 0u;
      EXPECT_EQ(image[i], expected) << "at " << x << "," << y << " pixel " << i;
    }
  }
}
