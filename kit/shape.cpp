// shape: tools for the show's shape files, reading them exactly as the show does.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "files/input.h"
#include "files/output.h"
#include "harness/show_files.h"
#include "harness/window_image.h"
#include "image/surface.h"
#include "kit/kit.h"
#include "kit/options.h"
#include "outline/outline.h"
#include "pictures/pictures.h"
#include "platform/paletted.h"
#include "render/palette.h"
#include "render/projection.h"
#include "runtime/runtime.h"
#include "shapes/shapes.h"

namespace {

constexpr const char* InfoArguments[] = {"FILE.frm"};
// Preview reads these by position: Argument(0) is FILE.frm and Argument(1) is OUT, so the order
// here must match the calls in the function. The other argument tables pair with their functions
// in the same way.
constexpr const char* PreviewArguments[] = {"FILE.frm", "OUT"};
// No default is given, and Preview takes a null Text("--morph") to mean that a single picture is
// wanted.
constexpr KitOption PreviewOptions[] = {
    Text("--morph", "OTHER.frm",
         "five pictures at morph phases 0, 81, 128, 162 and 255 towards OTHER.frm instead"),
};
constexpr const char* FromImageArguments[] = {"PICTURE", "OUT.frm"};
// Both shape numbers default to their upper limits. The pixel limit guards memory: the default of
// 4,096 x 4,096 is 16,777,216 pixels, which at some 8 bytes each comes to about 128 MiB for
// reading and tracing.
constexpr KitOption FromImageOptions[] = {
    Number("--points", "N", 1, MaxShapePoints, MaxShapePoints,
           "how many points to place evenly along the outline"),
    Number("--size", "S", 2, 256, 256, "how many of the 256 byte values the longer side spans"),
    Number("--max-pixels", "P", 1, 1000000000, static_cast<long>(DefaultPicturePixels),
           "refuse pictures of more than P pixels by their declared size, before decoding"),
};
constexpr const char* FromTextArguments[] = {"TEXT", "OUT.frm"};
// --font has no default value here, only a description of one. FromText sees null when the option
// is absent and then searches through DefaultFontFile.
constexpr KitOption FromTextOptions[] = {
    Text("--font", "FILE", "a TrueType or OpenType font file",
         "DejaVu Sans, or the first font found in /usr/share/fonts"),
    Number("--points", "N", 1, MaxShapePoints, MaxShapePoints,
           "how many points to place evenly along the outline"),
    Number("--size", "S", 2, 256, 256, "how many of the 256 byte values the longer side spans"),
};

// Returns KitError's result, so a caller can print the reason and leave with the exit code in one
// statement.
int Fail(const char* command, const std::string& what, int code) {
  return KitError(command, what, code);
}

// Loads like the show; on failure prints the report the show would give and what is wrong.
bool Load(const char* command, PointSet& set, const std::string& file) {
  // Only RuntimeError is turned into a report and false; any other exception, such as
  // std::bad_alloc, passes through to the caller. After false the contents of `set` must not be
  // used, and the callers return ExitShowFailed without printing more.
  try {
    LoadShape(set, file.c_str());
    return true;
  } catch (const RuntimeError& error) {
    std::fprintf(stderr, "%s\n", ErrorReportText(error).c_str());
    KitError(command,
             "cannot load the shape file '" + file + "': it " + harness::ShowFileProblem(error),
             ExitShowFailed);
    return false;
  }
}

int Info(const KitArguments& line) {
  const char* command = "shape info";
  const std::string file = line.Argument(0);
  static PointSet set;
  if (!Load(command, set, file)) return ExitShowFailed;
  std::error_code ec;
  // The loaded set does not tell how many records came from the file, so the count is worked out
  // from the file's size. The error_code overload does not throw, and on failure its result is no
  // size at all, so `ec` is tested before `size` is used.
  const uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return Fail(command, "cannot read the size of '" + file + "'", ExitBadInput);
  // A record is two bytes, and records past the capacity are not counted. The comparison is made
  // in uintmax_t before narrowing, so a huge file cannot overflow the int. A file of 200 bytes
  // gives 100 records; one of 8,010 bytes gives 4001, not 4005.
  const int n = size / 2 >= PointCapacity ? PointCapacity : static_cast<int>(size / 2);
  // The ranges start from the first point and not from 0, or a shape spanning x 10 to 40 would be
  // printed as 0 to 40.
  int minX = set[0].x, maxX = minX, minY = set[0].y, maxY = minY;
  // The loop stops at n because the points after it only repeat these at another depth and cannot
  // widen either range.
  for (int i = 0; i < n; ++i) {
    minX = std::min(minX, set[i].x), maxX = std::max(maxX, set[i].x);
    minY = std::min(minY, set[i].y), maxY = std::max(maxY, set[i].y);
  }
  std::printf("file:     %s (%s bytes)\n", file.c_str(), std::to_string(size).c_str());
  std::printf("records:  %d\n", n);
  // Cannot wrap below zero, since n is at most size / 2. For 8,010 bytes it is 8,010 - 8,002 = 8.
  const uintmax_t ignored = size - 2 * static_cast<uintmax_t>(n);
  if (ignored)
    std::printf("ignored:  %s bytes after the 4001st record\n", std::to_string(ignored).c_str());
  std::printf("x range:  %d to %d (right is larger)\n", minX, maxX);
  std::printf("y range:  %d to %d (up is larger)\n", minY, maxY);
  // Indices count from 0, so with n = 100 the file supplies points 0 to 99 and the repetition
  // starts at point 100.
  if (n == PointCapacity)
    std::printf("repeats:  no, the records fill all 4001 points at depth 30\n");
  else
    std::printf("repeats:  yes, with period %d: points %d to 4000 repeat them at depth 31\n", n, n);
  return 0;
}

int Preview(const KitArguments& line) {
  const char* command = "shape preview";
  const char *file = line.Argument(0), *out = line.Argument(1), *morph = line.Text("--morph");
  // Checked before anything is loaded or drawn, so an OUT whose format is not known ends as a
  // usage error straight away.
  if (!PictureFormat(out)) return Fail(command, PictureFormatMessage(out), ExitUsage);
  RuntimeStartup();
  // The shape shown alone is ShapeB at phase 0; --morph's is ShapeA.
  static PointSet shown, towards;
  if (!Load(command, shown, file)) return ExitShowFailed;
  // The number of phases decides the number of pictures: the strip's width and the drawing loop
  // both follow from this vector.
  std::vector<uint8_t> phases{0};
  if (morph) {
    if (!Load(command, towards, morph)) return ExitShowFailed;
    phases = {0, 81, 128, 162, 255};  // ShapeA weighs 0, 58, 129, 181, 255 of 255
  } else {
    // PointCloud takes two sets in either case. At phase 0 ShapeA has no weight, so this copy does
    // not alter the picture.
    towards = shown;
  }
  const int width = 640, height = 480;
  harness::WindowImage strip;
  // One phase gives a picture of 640 x 480, the five morph phases a strip of 3,200 x 480.
  strip.width = width * static_cast<int>(phases.size());
  strip.height = height;
  strip.pixels.assign(static_cast<size_t>(strip.width) * height, 0);
  for (size_t k = 0; k < phases.size(); ++k) {
    // A new surface for each phase keeps the points of one picture out of the next.
    Surface surface;
    SizeSurface(surface, width, height, 8);
    ApplyGreenRamp(surface);
    // The order of the sets gives the morph its direction: `towards` is ShapeA, whose weight grows
    // with the phase, so the strip runs from FILE.frm to OTHER.frm. Swapped, it would start at
    // OTHER.frm.
    ProjectPoints(surface, PointCloud{towards, shown, phases[k], PointCapacity - 1, 0.0});
    // Picture k starts at column k * 640, so the third one (k = 2) covers columns 1,280 to 1,919
    // of the strip.
    platform::DrawPaletted(PalettedView(surface), static_cast<int>(k) * width, 0,
                           strip.pixels.data(), strip.width, strip.height);
  }
  std::vector<uint8_t> rgb;
  // The strip holds one 32-bit value a pixel while the picture writer is handed RGB bytes. Scale 1
  // keeps the size, so a single picture becomes 640 * 480 * 3 = 921,600 bytes.
  harness::ScaledRgb(strip, 1, rgb);
  std::string error;
  if (!WritePicture(out, rgb.data(), strip.width, height, error))
    return Fail(command, error, ExitCannotWrite);
  return ExitDone;
}

// --points and --size, shared by the two makers.
struct Making {
  // The option tables of both makers must define --points and --size. Their limits bound the
  // values, which is what lets WriteShape narrow them to int.
  explicit Making(const KitArguments& line)
      : count(line.Number("--points")), size(line.Number("--size")) {}
  long count, size;
};

int WriteShape(const char* command, const Outline& outline, const Making& m, const char* out,
               const std::string& what) {
  // No records means there was no outline to place points on. That is reported as bad input before
  // the output is touched, so an existing OUT is left as it was.
  const std::vector<uint8_t> records =
      ShapeRecords(outline, static_cast<int>(m.count), static_cast<int>(m.size));
  if (records.empty()) return Fail(command, what + " has no outline", ExitBadInput);
  std::string error;
  if (!WriteFileWhole(out, records, error)) return Fail(command, error, ExitCannotWrite);
  return ExitDone;
}

int FromImage(const KitArguments& line) {
  const char* command = "shape from-image";
  const char *picture = line.Argument(0), *out = line.Argument(1);
  const Making making(line);
  const long maxPixels = line.Number("--max-pixels");
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  std::string error;
  // The limit goes into the reader because it has to act on the declared size; a test after this
  // call would come too late to save the memory of decoding.
  if (!ReadPicture(picture, rgb, width, height, error, static_cast<uint64_t>(maxPixels)))
    return Fail(command, error, ExitBadInput);
  Outline outline;
  if (!TraceDarkOutline(rgb, width, height, outline, error))
    return Fail(command, std::string("cannot trace the picture '") + picture + "': " + error,
                ExitBadInput);
  // Tracing can succeed and still find nothing, for instance in an all-white picture. Testing here
  // gives a more exact message than WriteShape's "has no outline".
  if (outline.empty())
    return Fail(command, std::string("the picture '") + picture + "' has no dark parts",
                ExitBadInput);
  return WriteShape(command, outline, making, out, std::string("the picture '") + picture + "'");
}

int FromText(const KitArguments& line) {
  const char* command = "shape from-text";
#ifdef ZELVANE_SHAPE_TEXT
  const char *text = line.Argument(0), *out = line.Argument(1), *fontFile = line.Text("--font");
  const Making making(line);
  const std::string font = fontFile ? fontFile : DefaultFontFile();
  if (font.empty())
    return Fail(command,
                "no font found in /usr/share/fonts (install fonts-dejavu-core or pass --font FILE)",
                ExitBadInput);
  std::string error;
  // A named pipe or a device would stall the font reader; the font is read from the file that
  // was checked, so a name that turns into a pipe meanwhile cannot stall it either.
  std::FILE* opened = OpenRegularInput(font, error);
  if (!opened) return Fail(command, error, ExitBadInput);
  Outline outline;
  const bool traced = TextOutline(text, opened, font, outline, error);
  // Closed before the result is tested, so the failing and the succeeding path both release the
  // font file.
  std::fclose(opened);
  if (!traced) return Fail(command, error, ExitBadInput);
  return WriteShape(command, outline, making, out, std::string("the text '") + text + "'");
#else
  (void)line;
  // Reported as a usage error, not bad input, because no TEXT or font could make the subcommand
  // work in this build.
  return Fail(command, "from-text is not in this build (it was built without FreeType)", ExitUsage);
#endif
}

// The `command` string inside each function repeats the parent's name and the row's, as in "shape
// info", so renaming a row means changing that string too.
constexpr KitCommand ShapeCommands[] = {
    {"info",
     "the records, the x and y ranges and the repetition as the show loads the file",
     InfoArguments,
     {},
     "Prints the records, the x and y ranges and the repetition of a shape file as the show loads\n"
     "it; for a file the show cannot load, the error report the show would give and what is "
     "wrong.\n",
     nullptr,
     false,
     Info,
     {},
     "shape"},
    {"preview",
     "the shape as the show draws it alone",
     PreviewArguments,
     PreviewOptions,
     "Draws the shape as the show draws it when it is shown alone (depth 30, angle 0, the green\n"
     "palette, 640 x 480 pixels); with --morph, a strip of five such pictures. OUT's extension\n"
     "names the format: .png, .bmp, .tga or .jpg.\n",
     nullptr,
     false,
     Preview,
     {},
     "shape"},
    {"from-image",
     "the outline of the dark parts of a PNG or BMP picture",
     FromImageArguments,
     FromImageOptions,
     "Makes a shape file from the outline of the dark parts (luminance below half) of a PNG or "
     "BMP\n"
     "picture: draw dark figures on a light ground; transparent pixels count as light ground.\n",
     "A shape of fewer points than 4001 is repeated by the show one depth step further away. The\n"
     "show's clipping can cut the corners of a full-size shape as it turns. The default pixel\n"
     "limit is 4,096 x 4,096; reading and tracing need some 8 bytes a pixel.\n"
     "\n"
     "The outline is centred and scaled to fill the show's byte range, keeping its proportions,\n"
     "and looks on screen as it does in the picture.\n",
     false,
     FromImage,
     {},
     "shape"},
    {"from-text",
     "the outline of a text's glyphs",
     FromTextArguments,
     FromTextOptions,
     "Makes a shape file from the outline of the text's glyphs (lines split at newlines). Put\n"
     "'--' before a TEXT that starts with '-'.\n",
     "The default font is DejaVu Sans (Debian's fonts-dejavu-core) or else the first TrueType or\n"
     "OpenType font found in /usr/share/fonts.\n",
     false,
     FromText,
     {},
     "shape"},
};

}  // namespace

// Has no function, arguments or options of its own; the work is reached through the ShapeCommands
// table, so a new subcommand needs a row there.
const KitCommand ShapeCommand = {
    "shape",
    "inspect, preview and make shape files (.frm)",
    {},
    {},
    "Run 'zelvane-kit shape SUBCOMMAND --help' for a subcommand's options. Outputs are written\n"
    "whole or not at all (see 'zelvane-kit --help' for devices, pipes and links). Pictures and\n"
    "fonts must be regular files.\n",
    nullptr,
    false,
    nullptr,
    ShapeCommands,
};
