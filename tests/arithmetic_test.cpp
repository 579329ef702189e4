// The show's exact arithmetic: generator, morph weights, projection rounding, and plotting.
#include <gtest/gtest.h>

#include "image/surface.h"
#include "render/palette.h"
#include "render/projection.h"
#include "runtime/runtime.h"
#include "shapes/shapes.h"
#include "show/state.h"

// Repeats the random part of SetupShow: 4001 points of three draws each. The final state matters
// as much as the points, because the first frame's tiles are drawn from it.
TEST(Generator, StartUpCloudBeginsAndEndsWhereTheShowExpects) {
  RuntimeStartup();
  FillRandomCloud(ShapeB);
  const ShapePoint expected[3] = {{-128, -120, 91}, {-77, -59, 43}, {-47, -87, -34}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ShapeB[i].x, expected[i].x) << i;
    EXPECT_EQ(ShapeB[i].y, expected[i].y) << i;
    EXPECT_EQ(ShapeB[i].z, expected[i].z) << i;
  }
  EXPECT_EQ(RandomState, 2669571263u);
  for (const ShapePoint& p : ShapeB.points) {
    for (int value : {p.x, p.y, p.z}) {
      EXPECT_GE(value, -128);
      EXPECT_LE(value, 126);
    }
  }
}

TEST(Generator, FirstFrameTilesFollowTheCloud) {
  // The state the start-up cloud leaves behind, set directly so this test does not depend on the
  // one above.
  RandomState = 2669571263u;
  struct Tile {
    uint32_t pick, column, row;
  };
  const Tile expected[3] = {{16, 240, 288}, {25, 496, 144}, {73, 608, 448}};
  for (const Tile& t : expected) {
    // Pick, column and row must be drawn in this order. The third tile has the largest column and
    // row: 38 * 16 = 608 and 28 * 16 = 448.
    EXPECT_EQ(RandomBelow(100), t.pick);
    EXPECT_EQ(RandomBelow(39) * 16, t.column);
    EXPECT_EQ(RandomBelow(29) * 16, t.row);
  }
}

TEST(MorphWeights, MatchTheTimeline) {
  struct Case {
    int phase, weight;
  };
  for (const Case c : {Case{0, 0}, Case{10, 0}, Case{81, 58}, Case{127, 127}, Case{128, 129},
                       Case{245, 255}, Case{255, 255}})
    EXPECT_EQ(MorphWeight(static_cast<uint8_t>(c.phase)), c.weight) << "phase " << c.phase;
  for (int phase = 0; phase < 256; ++phase) {
    const int g = MorphWeight(static_cast<uint8_t>(phase));
    // 128 is skipped: phase 127 gives 127 and phase 128 gives 129. The flat ends keep a set at no
    // weight while NextShape replaces it.
    EXPECT_NE(g, 128) << phase;
    EXPECT_EQ(g == 0, phase <= 10) << phase;
    EXPECT_EQ(g == 255, phase >= 245) << phase;
  }
}

TEST(Projection, RoundsTheDepthQuotientFirst) {
  struct Case {
    int w, u, sx;
  };
  // The exact value of the first three is 50 (30 * 50 / 30). Depths 30 and 9 must still come to
  // 49, because the quotient, rounded before the multiplication, falls just short and is then cut
  // off; depth 7 reaches 50.
  for (const Case c : {Case{30, 30, 49}, Case{9, 9, 49}, Case{7, 7, 50}, Case{25, 40, 80},
                       Case{25, -30, -60}, Case{50, -7, -7}})
    EXPECT_EQ(ProjectCoordinate(c.u, c.w), c.sx) << "w " << c.w << " u " << c.u;
}

namespace {

// A set whose every point blends (at MorphPhase 0) to the given values.
ShapePoint Unblended(int xb, int yb, int zb) {
  // Undoes the blend, whose division truncates toward zero: 40 needs raw 41, as 255 * 41 / 256 =
  // 40 while raw 40 gives 39. The search takes the lowest match, so 0 becomes -1.
  auto raw = [](int b) {
    for (int r = -300; r <= 300; ++r)
      if (255 * r / 256 == b) return r;
    ADD_FAILURE() << "no raw value for " << b;
    return 0;
  };
  return ShapePoint{raw(xb), raw(yb), raw(zb)};
}

class Plotting : public ::testing::Test {
 protected:
  // Every show global as a fresh process has it, whatever ran before (LastPoint too: a whole
  // show leaves it at 0, a test here at 10).
  void SetUp() override {
    RuntimeStartup();
    ShowInitialData();
    SizeSurface(surface, 640, 480, 8);
    // Depth -1 blends to 0, so the pixels a test finds lit come from the points it placed itself.
    for (auto& p : ShapeA.points) p = ShapePoint{0, 0, -1};
    for (auto& p : ShapeB.points) p = ShapePoint{0, 0, -1};  // never drawn
  }
  int Lit() const {
    int n = 0;
    for (uint8_t b : surface.pixels) n += b != 0;
    return n;
  }
  Surface surface;
};

}  // namespace

TEST_F(Plotting, PlacesAPointByDepth) {
  ShapeB[0] = Unblended(40, 30, 25);
  ProjectPoints(surface, ShowCloud());
  // At depth 25 offsets double: column 320 + 40 * 2 = 400, row 240 - 30 * 2 = 180. The index is
  // 255 - 25 = 230.
  EXPECT_EQ(SurfaceRow(surface, 180)[400], 230);
  EXPECT_EQ(Lit(), 1);
}

TEST_F(Plotting, NegativeBlendsTruncateTowardZero) {
  ShapeB[0] = ShapePoint{-1, -1, 51};  // blends to (0, 0, 50)
  ProjectPoints(surface, ShowCloud());
  // Rounding down would leave both coordinates at -1 and light column 319, row 241 instead.
  EXPECT_EQ(SurfaceRow(surface, 240)[320], 205);
}

TEST_F(Plotting, ShowsOnlyShapeAAtTheEndOfTheMorph) {
  ShapeA[0] = ShapePoint{0, 0, 31};  // 255 * 31 / 256 = 30
  // Phase 250 lies in the flat end, weight 255, so ShapeB has no share in the depth.
  MorphPhase = 250;
  ProjectPoints(surface, ShowCloud());
  EXPECT_EQ(SurfaceRow(surface, 240)[320], 225);
  EXPECT_EQ(Lit(), 1);
}

TEST_F(Plotting, ClipsAtTheEdgeExactly) {
  // At depth 50 the projection is the identity, so sx and sy are the blended coordinates.
  ShapeB[0] = Unblended(254, 0, 50);   // sx 254: inside
  ShapeB[1] = Unblended(0, -234, 50);  // sy 234: inside
  ShapeB[2] = Unblended(0, 0, 254);    // depth 254: index 1, dimmest
  ProjectPoints(surface, ShowCloud());
  EXPECT_EQ(SurfaceRow(surface, 240)[574], 205);
  EXPECT_EQ(SurfaceRow(surface, 474)[320], 205);
  EXPECT_EQ(SurfaceRow(surface, 240)[320], 1);

  // Depth 40 stretches by 5/4: find coordinates that land exactly on the limits.
  for (auto& p : ShapeB.points) p = ShapePoint{0, 0, -1};
  ASSERT_EQ(ProjectCoordinate(252, 40), 315);
  ASSERT_EQ(ProjectCoordinate(188, 40), 235);
  ASSERT_EQ(ProjectCoordinate(187, 40), 233);
  ShapeB[0] = Unblended(252, 0, 40);
  ShapeB[1] = Unblended(0, -188, 40);
  ShapeB[2] = Unblended(0, 187, 40);
  // Resizing away and back clears the three pixels lit above, which Lit would otherwise count.
  SizeSurface(surface, 1, 1, 8);
  SizeSurface(surface, 640, 480, 8);
  ProjectPoints(surface, ShowCloud());
  // 315 across and -235 down are already outside; 233 up is inside and lands on row 7.
  EXPECT_EQ(Lit(), 1);
  EXPECT_EQ(SurfaceRow(surface, 240 - 233)[320], 215);
}

TEST_F(Plotting, DrawsIndicesUpToLastPoint) {
  for (int i = 0; i <= 11; ++i) ShapeB[i] = Unblended(i * 10 - 100, 0, 50);
  // LastPoint is inclusive: indices 0 to 10 light 11 pixels, from column 220 to 320 in steps of
  // 10.
  LastPoint = 10;
  ProjectPoints(surface, ShowCloud());
  EXPECT_EQ(Lit(), 11);
  EXPECT_EQ(SurfaceRow(surface, 240)[320 + 0], 205);  // index 10
  EXPECT_EQ(SurfaceRow(surface, 240)[320 + 10], 0);   // index 11 is past LastPoint
}

TEST(GreenRamp, RunsFromBlackToFullGreen) {
  Surface surface;
  for (int i = 0; i < 256; ++i) surface.palette[i * 4 + 3] = 7;
  surface.palette[0] = 99;
  ApplyGreenRamp(surface);
  // Green rises by 3/2 up to index 128 and by 1/2 after it: 127 * 3 / 2 = 190, and 192 + (225 -
  // 128) / 2 = 240.
  const int green[][2] = {{0, 0},     {1, 1},     {2, 3},     {3, 4},     {127, 190}, {128, 192},
                          {129, 192}, {130, 193}, {225, 240}, {226, 241}, {255, 255}};
  for (const auto& g : green) EXPECT_EQ(surface.palette[g[0] * 4 + 1], g[1]) << g[0];
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(surface.palette[i * 4 + 0], 0);
    EXPECT_EQ(surface.palette[i * 4 + 2], 0);
    EXPECT_EQ(surface.palette[i * 4 + 3], 7) << "reserved byte is left alone";
  }
}
