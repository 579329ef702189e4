// Writes render/rotation_table.inc: the x87 unit's cosine and sine, rounded to double as the
// matrix keeps them, for the angle of every frame the show can reach, and the morph weight of
// every phase. Builds where the unit is reachable; the exact-arithmetic tests check the table
// against the unit on every run there.
#include <cstdio>

#include "render/fpu_x87.h"

#if !ZELVANE_HAS_X87
#error make-rotation-table needs the x87 unit
#endif

namespace {

// Six turns of 255 phase steps, then 400 flight frames of 10 points each down from 4,000: the
// timeline does not depend on the files, so no show runs past frame 1,930.
constexpr int Frames = 6 * 255 + 400 + 1;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-rotation-table OUTPUT\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  UseExtendedPrecision();
  std::fprintf(out,
               "// Made by make-rotation-table on an x87 unit (cmake --build <dir> --target "
               "rotation-table).\n"
               "// Frame n's angle is n steps of 0.013 from 0, each rounded through 64 bits to "
               "double.\n"
               "const int RotationFrames = %d;\n"
               "static const double RotationTable[%d][2] = {\n",
               Frames, Frames);
  double angle = 0;
  for (int n = 0; n < Frames; ++n) {
    std::fprintf(out, "    {%a, %a},\n", static_cast<double>(X87Cos(angle)),
                 static_cast<double>(X87Sin(angle)));
    angle = X87NextRotationAngle(angle);
  }
  std::fprintf(out, "};\n\nconst uint8_t SoftMorphWeights[256] = {\n");
  for (int phase = 0; phase < 256; ++phase)
    std::fprintf(out, "%s%d,%s", phase % 16 == 0 ? "    " : " ",
                 X87MorphWeight(static_cast<uint8_t>(phase)), phase % 16 == 15 ? "\n" : "");
  std::fprintf(out, "};\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
