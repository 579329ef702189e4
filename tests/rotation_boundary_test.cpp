// Without the x87 unit the cosine and sine of an angle come from the table of the show's angles;
// an angle outside it must stop the show loudly, never take another library's values. These run
// the portable lookup in every build, and check it against the unit where there is one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "render/fpu_software.h"
#include "render/fpu_x87.h"
#include "runtime/errors.h"
#include "runtime/fpu.h"

namespace {

// The show's angles: frame n's is n steps of 0.013 from 0.
std::vector<double> TimelineAngles(int count) {
  std::vector<double> angles(count);
  for (int n = 1; n < count; ++n) angles[n] = SoftNextRotationAngle(angles[n - 1]);
  return angles;
}

// What SoftAngleRotation does at `angle`: "" with the values, or the class and message raised.
std::string Lookup(double angle, double& c, double& s) {
  try {
    SoftAngleRotation(angle, c, s);
    return "";
  } catch (const RuntimeError& error) {
    return std::string(error.className) + ": " + error.message;
  }
}

}  // namespace

TEST(RotationBoundary, EveryAngleOfTheTimelineIsTabledAndTheNextStepIsRefused) {
  const std::vector<double> angles = TimelineAngles(RotationFrames + 1);
  for (int n = 0; n < RotationFrames; ++n) {
    double c = 0, s = 0, tc = 0, ts = 0;
    ASSERT_TRUE(SoftRotation(n, tc, ts));
    ASSERT_EQ(Lookup(angles[n], c, s), "") << "frame " << n;
    ASSERT_TRUE(SoftHasRotation(angles[n])) << "frame " << n;
    // Frame 0's angle is 0, which is also tiny: the same values either way.
    ASSERT_EQ(c, tc) << "frame " << n;
    ASSERT_EQ(s, ts) << "frame " << n;
  }
  // One step past the last frame the show shows.
  const double past = angles[RotationFrames];
  double c = 0, s = 0;
  EXPECT_FALSE(SoftHasRotation(past));
  const std::string refused = Lookup(past, c, s);
  EXPECT_EQ(refused.rfind("ENoExactValue: This build has no exact cosine and sine of the angle", 0),
            0u)
      << refused;
}

TEST(RotationBoundary, AnglesBesideTheTimelineAndOddValuesAreRefused) {
  const std::vector<double> angles = TimelineAngles(RotationFrames);
  const double inf = std::numeric_limits<double>::infinity();
  const double refusedAngles[] = {std::nextafter(angles[500], 0.0),
                                  std::nextafter(angles[500], 100.0),
                                  std::nextafter(angles[RotationFrames - 1], 100.0),
                                  angles[1] / 2,
                                  -angles[7],
                                  1.5707963267948966,
                                  0x1p-27 * (1 + 0x1p-52),
                                  -0x1p-26,
                                  1e300,
                                  -1e300,
                                  inf,
                                  -inf,
                                  std::numeric_limits<double>::quiet_NaN()};
  for (const double angle : refusedAngles) {
    double c = 7, s = 7;
    EXPECT_FALSE(SoftHasRotation(angle)) << angle;
    EXPECT_EQ(Lookup(angle, c, s).rfind("ENoExactValue: ", 0), 0u) << angle;
  }
}

TEST(RotationBoundary, TinyAnglesGiveOneAndTheAngleAsTheUnitDoes) {
  const double tiny[] = {0.0, -0.0, 1e-300, 1e-16, -1e-16, 0x1p-40, 3e-9, -7e-9, 0x1p-27, -0x1p-27};
#if ZELVANE_HAS_X87
  UseExtendedPrecision();
#endif
  for (const double angle : tiny) {
    double c = 0, s = 0;
    ASSERT_EQ(Lookup(angle, c, s), "") << angle;
    EXPECT_TRUE(SoftHasRotation(angle));
    EXPECT_EQ(c, 1.0) << angle;
    EXPECT_EQ(std::memcmp(&s, &angle, sizeof s), 0) << angle;  // the sign of zero too
#if ZELVANE_HAS_X87
    // What the reasoning claims, on the unit itself.
    const double uc = static_cast<double>(X87Cos(angle)), us = static_cast<double>(X87Sin(angle));
    EXPECT_EQ(uc, c) << angle;
    EXPECT_EQ(std::memcmp(&us, &s, sizeof s), 0) << angle;
#endif
  }
}
