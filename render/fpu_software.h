// The show's operations in integer arithmetic, rounding every step to a 64-bit significand (ties
// to even) as the x87 unit does; conversions truncate toward zero, and a result outside 32 bits
// is 0x80000000, the unit's "integer indefinite". The unit's sine and cosine, which no integer
// rule gives, come from tables made on the unit for every angle and phase the show reaches.
#pragma once

#include <cstdint>

int32_t SoftRotateRow(const double* m, int32_t x, int32_t y, int32_t z);
int32_t SoftProjectCoordinate(int32_t u, int32_t w);
double SoftNextRotationAngle(double angle);

// The unit's cosine and sine of the show's angle after `frame` steps, rounded to double as the
// matrix stores them; false past the frames the show can reach.
bool SoftRotation(int frame, double& c, double& s);
// Whether SoftAngleRotation knows the unit's values at `angle`: an angle of the show's timeline
// (frames 0 ... RotationFrames - 1), or one so small (|angle| <= 2^-27) that any cosine and sine
// within an ulp of 64 bits round to 1 and to the angle itself.
bool SoftHasRotation(double angle);
// The unit's cosine and sine of `angle`, rounded to double; for any other angle the show stops
// with the runtime's report (ENoExactValue) instead of using other values.
void SoftAngleRotation(double angle, double& c, double& s);
// How many steps the table covers: frames 0 ... RotationFrames - 1.
extern const int RotationFrames;
// ShapeA's morph weight at each phase, as the unit's cosine gives it.
extern const uint8_t SoftMorphWeights[256];
