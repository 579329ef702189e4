// The fast projection and the portable integer arithmetic against the x87 unit itself, over
// every input a show can give: all blended depths and coordinates, every angle of the timeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "image/surface.h"
#include "render/fast_blocks.h"
#include "render/fast_turn.h"
#include "render/fpu_exact.h"
#include "render/fpu_software.h"
#include "render/fpu_x87.h"
#include "render/projection.h"
#include "runtime/fpu.h"
#include "runtime/runtime.h"
#include "shapes/shapes.h"
#include "show/state.h"

#if ZELVANE_HAS_X87

namespace {

// A small generator of our own, so the cases do not depend on the library's.
struct Mix {
  uint64_t state;
  uint64_t Next() {
    state += 0x9E3779B97F4A7C15u;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  int32_t Between(int32_t low, int32_t high) {
    return low + static_cast<int32_t>(Next() % static_cast<uint64_t>(high - low + 1));
  }
};

// Every kind of block lanes; a test runs those the CPU has (HasBlockLanes).
constexpr BlockLanes AllLanes[] = {BlockLanes::None, BlockLanes::Portable, BlockLanes::Sse2,
                                   BlockLanes::Avx2};

// Runs body(index) for index 0 ... count - 1 on every core.
template <typename Body>
void OnAllCores(int count, Body body) {
  std::atomic<int> next{0};
  std::vector<std::thread> threads;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned t = 0; t < cores; ++t)
    threads.emplace_back([&] {
      UseExtendedPrecision();  // each thread has its own control word
      for (int i; (i = next++) < count;) body(i);
    });
  for (std::thread& thread : threads) thread.join();
}

}  // namespace

TEST(ExactProjection, EveryDepthAndCoordinateMatchesTheUnit) {
  UseExtendedPrecision();
  // Blended depths are 1 ... 254 and rotated coordinates stay within 180; the table covers more.
  long mismatches = 0, softMismatches = 0;
  for (int w = 1; w <= 255; ++w)
    for (int u = -511; u <= 511; ++u) {
      const int32_t unit = X87ProjectCoordinate(u, w);
      if (ProjectCoordinate(u, w) != unit && ++mismatches < 10)
        ADD_FAILURE() << "quick w " << w << " u " << u << ": unit " << unit;
      if (SoftProjectCoordinate(u, w) != unit && ++softMismatches < 10)
        ADD_FAILURE() << "soft w " << w << " u " << u << ": unit " << unit;
    }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(softMismatches, 0);

  // Past the table: depths and coordinates no show gives, negative depths, results far out.
  Mix mix{1};
  for (int i = 0; i < 200000; ++i) {
    const int32_t u = i % 2 ? mix.Between(-2000000, 2000000) : mix.Between(-5000, 5000);
    int32_t w = i % 3 ? mix.Between(-70000, 70000) : mix.Between(-300, 300);
    if (w == 0) w = 1;
    const int32_t unit = X87ProjectCoordinate(u, w);
    ASSERT_EQ(ProjectCoordinate(u, w), unit) << "w " << w << " u " << u;
    ASSERT_EQ(SoftProjectCoordinate(u, w), unit) << "w " << w << " u " << u;
  }
}

TEST(ExactRotation, EveryAngleOfTheShowAndEveryBlendedPointMatchTheUnit) {
  // Blended x and y lie in -127 ... 127 (shape and random coordinates in -128 ... 128 times
  // 255 / 256); one more on each side for good measure.
  constexpr int Low = -128, High = 128;
  std::vector<double> angles(RotationFrames);
  UseExtendedPrecision();
  for (int n = 1; n < RotationFrames; ++n) angles[n] = X87NextRotationAngle(angles[n - 1]);
  std::atomic<long> quickWrong{0}, softWrong{0}, tableWrong{0}, fallbacks{0}, unitTurnWrong{0};
  std::atomic<long> fourWrong{0}, fourFallbacks{0};
  constexpr int Side = High - Low + 1;
  OnAllCores(RotationFrames, [&](int n) {
    std::vector<int32_t> unitUs(Side * Side), unitVs(Side * Side);
    const double c = static_cast<double>(X87Cos(angles[n]));
    const double s = static_cast<double>(X87Sin(angles[n]));
    double tc = 0, ts = 0;
    if (!SoftRotation(n, tc, ts) || tc != c || ts != s) ++tableWrong;
    const double rowU[3] = {c, s, 0}, rowV[3] = {s, -c, 0};
    long localFallbacks = 0;
    for (int x = Low; x <= High; ++x)
      for (int y = Low; y <= High; ++y) {
        const int32_t unitU = X87RotateRow(rowU, x, y, 30), unitV = X87RotateRow(rowV, x, y, 30);
        unitUs[(y - Low) * Side + (x - Low)] = unitU;
        unitVs[(y - Low) * Side + (x - Low)] = unitV;
        int32_t u = 0, v = 0;
        // The 32-bit x86 build's turn without SSE2: the unit's sums, truncated its own way.
        X87Turn(c, s, x, y, u, v);
        if (u != unitU || v != unitV) ++unitTurnWrong;
        if (FastTurn(c, s, x, y, u, v)) {
          if (u != unitU || v != unitV) ++quickWrong;
        } else {
          ++localFallbacks;
          if (SoftRotateRow(rowU, x, y, 30) != unitU || SoftRotateRow(rowV, x, y, 30) != unitV)
            ++softWrong;
        }
      }
    fallbacks += localFallbacks;
    // The four-point turn of every kind of lanes this CPU has over the same points, four
    // neighbours in x at a time.
    long localFourWrong = 0, localFourFallbacks = 0;
    for (const BlockLanes lanes : AllLanes) {
      if (!HasBlockLanes(lanes)) continue;
      for (int p = 0; p < Side * Side; p += 4) {
        int32_t xs[4], ys[4], u[4], v[4];
        for (int k = 0; k < 4; ++k) {
          const int q = std::min(p + k, Side * Side - 1);
          xs[k] = Low + q % Side;
          ys[k] = Low + q / Side;
        }
        const int unsettled = FastTurnFour(c, s, xs, ys, u, v, lanes);
        for (int k = 0; k < 4; ++k) {
          const int q = std::min(p + k, Side * Side - 1);
          if (unsettled >> k & 1)
            ++localFourFallbacks;
          else if ((u[k] != unitUs[q] || v[k] != unitVs[q]) && ++localFourWrong < 3)
            ADD_FAILURE() << BlockLanesName(lanes) << " at " << xs[k] << "," << ys[k];
        }
      }
    }
    fourWrong += localFourWrong;
    fourFallbacks += localFourFallbacks;
  });
  EXPECT_EQ(tableWrong, 0) << "the rotation table is not what this unit gives; rebuild it";
  EXPECT_EQ(quickWrong, 0);
  EXPECT_EQ(unitTurnWrong, 0);
  EXPECT_EQ(softWrong, 0) << "of " << fallbacks << " points the quick sum left to it";
  EXPECT_EQ(fourWrong, 0) << "with " << fourFallbacks << " points left to the unit";
  double c = 0, s = 0;
  EXPECT_FALSE(SoftRotation(RotationFrames, c, s)) << "no show reaches that frame";
}

TEST(ExactRotation, TruncationWithoutTheControlWordMatchesTheUnitsConversion) {
  // Whole numbers, halves (which the conversion to nearest takes to even), values just beside
  // them on both sides of zero, and a spread of others up to 2^30.
  UseExtendedPrecision();
  std::vector<Extended> values = {0.0L, -0.0L, 0.5L, -0.5L, 1.5L, -1.5L, 2.5L, -2.5L, 0x1p29L};
  for (int k = -70; k <= 70; ++k)
    for (const Extended d : {0.0L, 0.25L, 0.5L, 0.75L})
      for (const Extended sign : {1.0L, -1.0L}) {
        const Extended v = sign * (static_cast<Extended>(k) + d);
        values.push_back(v);
        values.push_back(std::nextafter(v, 1e9L));
        values.push_back(std::nextafter(v, -1e9L));
      }
  Mix mix{11};
  for (int n = 0; n < 20000; ++n) {
    const Extended v = static_cast<Extended>(static_cast<int64_t>(mix.Next())) * 0x1p-33L;
    values.push_back(v);  // |v| < 2^30
  }
  long wrong = 0;
  for (const Extended v : values)
    if (X87Truncate(v) != static_cast<int32_t>(v) && ++wrong < 5)
      ADD_FAILURE() << static_cast<double>(v) << ": " << X87Truncate(v);
  EXPECT_EQ(wrong, 0) << "of " << values.size();
}

TEST(ExactRotation, SoftRowsMatchTheUnitAnywhere) {
  // The integer path alone, away from the show's inputs: any double entries, any coordinates,
  // sums that cancel, and whole-number sums at angle 0.
  UseExtendedPrecision();
  // Sums that end exactly half a step below a whole number, just past that, and just below a
  // power of two, where the step halves: the truncation shows how the tie was rounded.
  struct Case {
    double m[3];
    int32_t x, y, z;
  };
  const double below = std::ldexp(1 + 0x1p-52, -34);
  for (const Case& c :
       {Case{{1, 0x1p-34, 0}, (1 << 30) + 1, -1, 0}, Case{{1, below, 0}, (1 << 30) + 1, -1, 0},
        Case{{1, 0x1p-35, 0}, 1 << 30, -1, 0},
        Case{{1, std::ldexp(1 + 0x1p-52, -35), 0}, 1 << 30, -1, 0},
        Case{{-1, 0x1p-34, 0}, (1 << 30) + 1, 1, 0},
        Case{{1, 0x1p-34, 0x1p-60}, (1 << 30) + 1, -1, 1}, Case{{0.5, 0.5, 0}, 3, -1, 0},
        Case{{0x1p-70, 0, 1}, 5, 9, -7}})
    EXPECT_EQ(SoftRotateRow(c.m, c.x, c.y, c.z), X87RotateRow(c.m, c.x, c.y, c.z))
        << c.x << " * " << c.m[0] << " + " << c.y << " * " << c.m[1];

  Mix mix{2};
  const double fixed[][3] = {{1, 0, 0}, {0, -1, 0}, {0.5, 0.25, 0}, {-1, 1, 1}, {0, 0, 1}};
  for (int i = 0; i < 300000; ++i) {
    double m[3];
    if (i % 4 == 0) {
      std::copy(fixed[i / 4 % 5], fixed[i / 4 % 5] + 3, m);
    } else {
      for (double& e : m) {
        const int64_t bits = static_cast<int64_t>(mix.Next() >> 11) - (int64_t{1} << 52);
        // Scales far apart too, so that sums lose whole words of the smaller term.
        e = std::ldexp(static_cast<double>(bits), -mix.Between(40, 150));
      }
    }
    const int32_t x = i % 3 ? mix.Between(-300, 300) : static_cast<int32_t>(mix.Next());
    const int32_t y = i % 5 ? mix.Between(-300, 300) : static_cast<int32_t>(mix.Next());
    const int32_t z = i % 2 ? mix.Between(-255, 255) : static_cast<int32_t>(mix.Next());
    ASSERT_EQ(SoftRotateRow(m, x, y, z), X87RotateRow(m, x, y, z))
        << m[0] << " " << m[1] << " " << m[2] << " at " << x << "," << y << "," << z;
  }
}

TEST(ExactAngle, StepsMatchTheUnitFarPastTheShow) {
  UseExtendedPrecision();
  double unit = 0;
  for (int n = 0; n < 200000; ++n) {
    const double next = X87NextRotationAngle(unit);
    ASSERT_EQ(SoftNextRotationAngle(unit), next) << "step " << n;
    ASSERT_EQ(NextRotationAngle(unit), next) << "step " << n;
    unit = next;
  }
  Mix mix{3};
  for (int i = 0; i < 100000; ++i) {
    const double angle = static_cast<double>(mix.Next() >> 11) * 0x1p-43;  // 0 ... 1024
    ASSERT_EQ(SoftNextRotationAngle(angle), X87NextRotationAngle(angle)) << angle;
  }
}

TEST(ExactMorph, SoftWeightsAreTheUnitsAtEveryPhase) {
  UseExtendedPrecision();
  for (int phase = 0; phase < 256; ++phase)
    EXPECT_EQ(SoftMorphWeights[phase], X87MorphWeight(static_cast<uint8_t>(phase))) << phase;
}

namespace {

void Fill(PointSet& set, Mix& mix, int low, int high, int zLow, int zHigh) {
  for (ShapePoint& p : set.points)
    p = ShapePoint{mix.Between(low, high), mix.Between(low, high), mix.Between(zLow, zHigh)};
}

}  // namespace

TEST(ExactPoints, WholeFramesMatchTheUnit) {
  // Frames through the whole timeline at changing phases and point counts, on the sample shapes,
  // random clouds, flights, crowds where later points cover earlier ones, and sets with
  // coordinates and depths past what the shapes give (odd blocks, points behind the eye). Now
  // and then an angle the timeline never gives, whose sums land on or right next to whole
  // numbers: at 1e-16, 100 - 1e-16 is 100 in doubles but truncates to 99 on the unit.
  const char* const files[] = {"quorl.frm", "1.frm",      "kreis.frm",
                               "c64.frm",   "kreis2.frm", "mirevan.frm"};
  struct Case {
    const char* name;
    std::function<void(int, Mix&)> fill;  // sets ShapeA and ShapeB for the case's n-th run
    int width, height;
  };
  const Case cases[] = {
      {"sample shapes",
       [&](int n, Mix&) {
         LoadShape(ShapeA, (std::string(ZELVANE_ASSETS) + "/" + files[n % 6]).c_str());
         LoadShape(ShapeB, (std::string(ZELVANE_ASSETS) + "/" + files[(n + 1) % 6]).c_str());
       },
       640, 480},
      {"shape and random cloud in flight",
       [&](int n, Mix&) {
         LoadShape(ShapeA, (std::string(ZELVANE_ASSETS) + "/" + files[n % 6]).c_str());
         FillRandomCloud(ShapeB);
         for (int k = 0; k < 7 * n; ++k) AdvanceFlight(ShapeA);
       },
       640, 480},
      {"crowd near the centre",
       [](int, Mix& mix) {
         Fill(ShapeA, mix, -3, 3, 1, 60);
         Fill(ShapeB, mix, -2, 2, -5, 60);
         // Past 16 bits, yet blending to 0 at phase 127 (weights 127 and 128); late, so that no
         // other point of the crowd covers it.
         ShapeA[3999] = ShapePoint{40064, 0, 50};
         ShapeB[3999] = ShapePoint{-39751, 0, 50};
       },
       640, 480},
      {"far coordinates and depths",
       [](int n, Mix& mix) {
         Fill(ShapeA, mix, -300, 300, -40, 300);
         Fill(ShapeB, mix, -128, 128, 1, 255);
         // Now and then one point well outside, so that its whole block goes the slow way.
         if (n % 2) ShapeB[mix.Between(0, PointCapacity - 1)].x = 40000;
       },
       640, 480},
      {"another surface size",
       [&](int n, Mix&) {
         LoadShape(ShapeA, (std::string(ZELVANE_ASSETS) + "/" + files[n % 6]).c_str());
         FillRandomCloud(ShapeB);
       },
       700, 500},
  };
  const int32_t lastPoints[] = {4000, 3990, 10, 0, 3, 4001, 65535, 0x10000 + 20, 2011};
  RuntimeStartup();
  std::vector<double> angles(RotationFrames);
  UseExtendedPrecision();
  for (int n = 1; n < RotationFrames; ++n) angles[n] = X87NextRotationAngle(angles[n - 1]);
  Surface quick, unit;
  const BlockLanes chosen = ChosenBlockLanes();
  for (const BlockLanes lanes : AllLanes) {
    if (!UseBlockLanes(lanes)) continue;
    Mix mix{4};
    for (const Case& c : cases) {
      SizeSurface(quick, c.width, c.height, 8);
      SizeSurface(unit, c.width, c.height, 8);
      long wrong = 0;
      int run = 0;
      // The timeline in strides, a new fill every stride, every frame at another phase.
      for (int frame = 1; frame < RotationFrames; frame += 61, ++run) {
        c.fill(run, mix);
        for (int k = 0; k < 12 && frame + k < RotationFrames; ++k) {
          // A build without the unit has no values for pi / 2 and stops there; it takes a frame's.
          const double offTimeline[] = {0, 1e-16, -1e-16, 1.5707963267948966};
          const double off = offTimeline[run % 4];
          RotationAngle = k == 11 && FpuHasRotation(off) ? off : angles[frame + k];
          MorphPhase = static_cast<uint8_t>(k == 10 ? 127 : mix.Next());
          LastPoint = lastPoints[(run + k) % std::size(lastPoints)];
          for (size_t p = 0; p < quick.pixels.size(); ++p)
            quick.pixels[p] = unit.pixels[p] = static_cast<uint8_t>(p * 7 % 251);
          const PointCloud cloud = ShowCloud();
          ProjectPoints(quick, cloud);
          ReferenceProjectPoints(unit, cloud);
          if (quick.pixels != unit.pixels && ++wrong < 5)
            ADD_FAILURE() << BlockLanesName(lanes) << ", " << c.name << ": angle " << RotationAngle
                          << " phase " << int{MorphPhase} << " last point " << LastPoint;
        }
      }
      EXPECT_EQ(wrong, 0) << BlockLanesName(lanes) << ", " << c.name;
    }
  }
  UseBlockLanes(chosen);
}

#else

TEST(ExactArithmetic, NeedsTheUnitToCompareWith) {
  GTEST_SKIP() << "no x87 unit on this target: the portable path was checked against it on x86";
}

#endif
