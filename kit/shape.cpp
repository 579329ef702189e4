// shape: tools for the show's shape files, reading them exactly as the show does.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "image/surface.h"
#include "kit/kit.h"
#include "kit/output.h"
#include "kit/png.h"
#include "kit/shape_outline.h"
#include "kit/window_image.h"
#include "platform/paletted.h"
#include "render/palette.h"
#include "render/projection.h"
#include "runtime/runtime.h"
#include "shapes/shapes.h"

namespace {

const char* ShapeHelp =
    "Usage: zelvane-kit shape info FILE.frm\n"
    "       zelvane-kit shape preview FILE.frm OUT.png [--morph OTHER.frm]\n"
    "       zelvane-kit shape from-image PICTURE OUT.frm [--points N] [--size S]\n"
    "                                    [--max-pixels P]\n"
    "       zelvane-kit shape from-text TEXT OUT.frm [--font FILE] [--points N] [--size S]\n"
    "\n"
    "  info        the records, the x and y ranges and the repetition as the show loads the file;\n"
    "              for a file the show cannot load, the error report the show would give\n"
    "  preview     the shape as the show draws it alone (depth 30, angle 0, green palette); with\n"
    "              --morph a strip of five pictures at morph phases 0, 81, 128, 162 and 255\n"
    "              towards OTHER.frm\n"
    "  from-image  the outline of the dark parts of a PNG or BMP picture\n"
    "  from-text   the outline of the text's glyphs (lines split at newlines); the font defaults\n"
    "              to DejaVu Sans (Debian's fonts-dejavu-core) or the first font found in\n"
    "              /usr/share/fonts\n"
    "\n"
    "Options:\n"
    "  --points N  how many points to place evenly along the outline, 1 to 4001 (default 4001);\n"
    "              a shape of fewer points is repeated by the show one depth step further away\n"
    "  --size S    how many of the 256 byte values the longer side spans, 2 to 256 (default\n"
    "              256); the show's clipping can cut the corners of a full-size shape as it turns\n"
    "  --font FILE a TrueType or OpenType font file\n"
    "  --max-pixels P  from-image refuses pictures of more than P pixels by their declared size,\n"
    "              before decoding (default 16,777,216, 4,096 x 4,096; at most 1,000,000,000);\n"
    "              tracing needs some 13 bytes a pixel\n"
    "  -h, --help  show this help\n"
    "\n"
    "The outline is centred and scaled to fill the show's byte range, keeping its proportions,\n"
    "and looks on screen as it does in the picture. Outputs are written whole or not at all (see\n"
    "'zelvane-kit --help' for devices, pipes and links). Pictures and fonts must be regular "
    "files.\n"
    "Exit status: 0 on success, 1 when a file cannot be read, made or written, 2 for a bad\n"
    "command line, 3 when standard output cannot be written, 4 when memory runs out.\n";

int Fail(const std::string& what) {
  std::fprintf(stderr, "zelvane-kit shape: %s\n", what.c_str());
  return 1;
}

int Usage(const std::string& what) {
  std::fprintf(stderr, "zelvane-kit shape: %s (see 'zelvane-kit shape --help')\n", what.c_str());
  return 2;
}

// The command line after the sub-subcommand: positional arguments and `--name value` options.
struct Arguments {
  std::vector<std::string> positional;
  std::string morph, font, points, size, maxPixels;
  bool help = false;
  std::string error;
};

Arguments Parse(int argc, char** argv, const std::vector<std::string>& allowed) {
  Arguments a;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      a.help = true;
      continue;
    }
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      std::string* value = arg == "--morph"        ? &a.morph
                           : arg == "--font"       ? &a.font
                           : arg == "--points"     ? &a.points
                           : arg == "--size"       ? &a.size
                           : arg == "--max-pixels" ? &a.maxPixels
                                                   : nullptr;
      bool known = false;
      for (const auto& name : allowed) known = known || name == arg;
      if (!value || !known) {
        a.error = "unknown option '" + arg + "'";
        return a;
      }
      if (i + 1 >= argc) {
        a.error = arg + " needs a value";
        return a;
      }
      *value = argv[++i];
      continue;
    }
    a.positional.push_back(arg);
  }
  return a;
}

// Loads like the show; on failure prints the report the show would give.
bool Load(PointSet& set, const std::string& file) {
  try {
    LoadShape(set, file.c_str());
    return true;
  } catch (const RuntimeError& error) {
    std::fprintf(stderr, "%s\n", ErrorReportText(error).c_str());
    return false;
  }
}

int Info(const Arguments& a) {
  if (a.positional.size() != 1) return Usage("info takes one shape file");
  const std::string& file = a.positional[0];
  static PointSet set;
  if (!Load(set, file)) return 1;
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec) return Fail("cannot read the size of " + file);
  const int n = size / 2 >= PointCapacity ? PointCapacity : static_cast<int>(size / 2);
  int minX = set[0].x, maxX = minX, minY = set[0].y, maxY = minY;
  for (int i = 0; i < n; ++i) {
    minX = std::min(minX, set[i].x), maxX = std::max(maxX, set[i].x);
    minY = std::min(minY, set[i].y), maxY = std::max(maxY, set[i].y);
  }
  std::printf("file:     %s (%s bytes)\n", file.c_str(), std::to_string(size).c_str());
  std::printf("records:  %d\n", n);
  const uintmax_t ignored = size - 2 * static_cast<uintmax_t>(n);
  if (ignored)
    std::printf("ignored:  %s bytes after the 4001st record\n", std::to_string(ignored).c_str());
  std::printf("x range:  %d to %d (right is larger)\n", minX, maxX);
  std::printf("y range:  %d to %d (up is larger)\n", minY, maxY);
  if (n == PointCapacity)
    std::printf("repeats:  no, the records fill all 4001 points at depth 30\n");
  else
    std::printf("repeats:  yes, with period %d: points %d to 4000 repeat them at depth 31\n", n, n);
  return 0;
}

int Preview(const Arguments& a) {
  if (a.positional.size() != 2) return Usage("preview takes a shape file and a PNG file to write");
  RuntimeStartup();
  // The shape shown alone is ShapeB at phase 0; --morph's is ShapeA.
  static PointSet shown, towards;
  if (!Load(shown, a.positional[0])) return 1;
  std::vector<uint8_t> phases{0};
  if (!a.morph.empty()) {
    if (!Load(towards, a.morph)) return 1;
    phases = {0, 81, 128, 162, 255};  // ShapeA weighs 0, 58, 129, 181, 255 of 255
  } else {
    towards = shown;
  }
  const int width = 640, height = 480;
  WindowImage strip;
  strip.width = width * static_cast<int>(phases.size());
  strip.height = height;
  strip.pixels.assign(static_cast<size_t>(strip.width) * height, 0);
  for (size_t k = 0; k < phases.size(); ++k) {
    Surface surface;
    SizeSurface(surface, width, height, 8);
    ApplyGreenRamp(surface);
    ProjectPoints(surface, PointCloud{towards, shown, phases[k], PointCapacity - 1, 0.0});
    platform::DrawPaletted(PalettedView(surface), static_cast<int>(k) * width, 0,
                           strip.pixels.data(), strip.width, strip.height);
  }
  std::vector<uint8_t> rgb;
  ScaledRgb(strip, 1, rgb);
  std::string error;
  if (!WritePng(a.positional[1], rgb.data(), strip.width, height, error)) return Fail(error);
  return 0;
}

// An option's whole number within [low, high], or `fallback` when it is not given.
bool ParseNumber(const std::string& text, int low, int high, int fallback, int& number) {
  number = fallback;
  if (text.empty()) return true;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || value < low || value > high) return false;
  number = static_cast<int>(value);
  return true;
}

// --points and --size, shared by the two makers.
struct Making {
  int count = MaxShapePoints, size = 256;
};

int ParseMaking(const Arguments& a, Making& m) {
  if (!ParseNumber(a.points, 1, MaxShapePoints, MaxShapePoints, m.count))
    return Usage("--points needs a whole number from 1 to 4001");
  if (!ParseNumber(a.size, 2, 256, 256, m.size))
    return Usage("--size needs a whole number from 2 to 256");
  return 0;
}

int WriteShape(const Outline& outline, const Making& m, const std::string& out,
               const std::string& what) {
  const std::vector<uint8_t> records = ShapeRecords(outline, m.count, m.size);
  if (records.empty()) return Fail(what + " has no outline");
  std::string error;
  if (!WriteFileWhole(out, records, error)) return Fail(error);
  return 0;
}

int FromImage(const Arguments& a) {
  if (a.positional.size() != 2)
    return Usage("from-image takes a picture and a shape file to write");
  Making making;
  if (const int code = ParseMaking(a, making)) return code;
  uint64_t maxPixels = DefaultPicturePixels;
  if (!a.maxPixels.empty()) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(a.maxPixels.c_str(), &end, 10);
    if (end == a.maxPixels.c_str() || *end != '\0' || a.maxPixels[0] == '-' || value < 1 ||
        value > 1000000000)
      return Usage("--max-pixels needs a whole number from 1 to 1000000000");
    maxPixels = value;
  }
  std::vector<uint8_t> rgb;
  int width = 0, height = 0;
  std::string error;
  if (!ReadPicture(a.positional[0], rgb, width, height, error, maxPixels)) return Fail(error);
  Outline outline;
  if (!TraceDarkOutline(rgb, width, height, outline, error))
    return Fail("cannot trace the picture " + a.positional[0] + ": " + error);
  if (outline.empty()) return Fail("the picture " + a.positional[0] + " has no dark parts");
  return WriteShape(outline, making, a.positional[1], "the picture " + a.positional[0]);
}

int FromText(const Arguments& a) {
  if (a.positional.size() != 2) return Usage("from-text takes a text and a shape file to write");
  Making making;
  if (const int code = ParseMaking(a, making)) return code;
#ifdef ZELVANE_SHAPE_TEXT
  const std::string font = a.font.empty() ? DefaultFontFile() : a.font;
  if (font.empty())
    return Fail(
        "no font found in /usr/share/fonts (install fonts-dejavu-core or pass --font FILE)");
  std::string error;
  // A named pipe or a device would stall the font reader.
  std::FILE* fontFile = OpenRegularInput(font, error);
  if (!fontFile) return Fail(error);
  std::fclose(fontFile);
  Outline outline;
  if (!TextOutline(a.positional[0], font, outline, error)) return Fail(error);
  return WriteShape(outline, making, a.positional[1], "the text '" + a.positional[0] + "'");
#else
  return Fail("from-text is not in this build (it was built without FreeType)");
#endif
}

}  // namespace

int ShapeCommand(int argc, char** argv) {
  if (argc < 1) {
    std::fputs(ShapeHelp, stderr);
    return 2;
  }
  const std::string command = argv[0];
  if (command == "-h" || command == "--help") {
    std::fputs(ShapeHelp, stdout);
    return 0;
  }
  struct Sub {
    const char* name;
    int (*run)(const Arguments&);
    std::vector<std::string> options;
  };
  const Sub subs[] = {{"info", Info, {}},
                      {"preview", Preview, {"--morph"}},
                      {"from-image", FromImage, {"--points", "--size", "--max-pixels"}},
                      {"from-text", FromText, {"--font", "--points", "--size"}}};
  for (const Sub& sub : subs) {
    if (command != sub.name) continue;
    const Arguments a = Parse(argc - 1, argv + 1, sub.options);
    if (a.help) {
      std::fputs(ShapeHelp, stdout);
      return 0;
    }
    if (!a.error.empty()) return Usage(a.error);
    return sub.run(a);
  }
  return Usage("unknown shape command '" + command + "'");
}
