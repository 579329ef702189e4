// Glyph outlines through FreeType, in the font's own units: no hinting and no scaling, so the
// points depend on nothing but the font file's bytes. With ZELVANE_FREETYPE_ON_DEMAND FreeType
// (and the PNG and Brotli libraries it brings) is loaded when the first text is drawn, so that
// the kit's other commands start without them.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#ifdef ZELVANE_FREETYPE_ON_DEMAND
#include <dlfcn.h>
#endif

#include <cstdio>
#include <string>

#include "outline/outline.h"

namespace {

// Every FreeType function called here. Inside this namespace their names are these pointers.
// clang-format off
#define ZELVANE_FREETYPE_CALLS(X) \
  X(FT_Done_Face) \
  X(FT_Done_FreeType) \
  X(FT_Get_Char_Index) \
  X(FT_Get_Kerning) \
  X(FT_Init_FreeType) \
  X(FT_Load_Glyph) \
  X(FT_Open_Face) \
  X(FT_Outline_Decompose)
// clang-format on

#ifdef ZELVANE_FREETYPE_ON_DEMAND
#define ZELVANE_FREETYPE_POINTER(name) decltype(&::name) name = nullptr;
ZELVANE_FREETYPE_CALLS(ZELVANE_FREETYPE_POINTER)
#undef ZELVANE_FREETYPE_POINTER

// FreeType 2's library, by the name every FreeType 2 release has had; false with the reason.
bool LoadFreeType(std::string& error) {
  static bool loaded = false;
  if (loaded) return true;
  constexpr const char* Name = "libfreetype.so.6";
  void* library = dlopen(Name, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* why = dlerror();
    error = std::string("FreeType cannot be loaded (") + (why ? why : Name) +
            "; Debian: apt-get install libfreetype6)";
    return false;
  }
#define ZELVANE_FREETYPE_LOOKUP(name)                             \
  name = reinterpret_cast<decltype(name)>(dlsym(library, #name)); \
  if (!name) {                                                    \
    error = "FreeType is too old: it has no " #name;              \
    return false;                                                 \
  }
  ZELVANE_FREETYPE_CALLS(ZELVANE_FREETYPE_LOOKUP)
#undef ZELVANE_FREETYPE_LOOKUP
  loaded = true;
  return true;
}
#else
bool LoadFreeType(std::string&) {
  return true;
}
#endif

// Fixed steps per curve rather than a tolerance, so the flattening never depends on rounding.
constexpr int CurveSteps = 16;

// Passed through FreeType's user pointer. The callbacks receive only control and end points, so
// `last` keeps the point where the next segment starts.
struct Collector {
  Outline* outline;
  // The pen on the baseline, in font units with y down. TextOutline moves it between glyphs and
  // lines.
  double originX, originY;
  OutlinePoint last{0, 0};

  // Font units are y up; pictures are y down.
  OutlinePoint Map(const FT_Vector* v) const {
    // With the baseline at originY = 1200, a point 700 units above it lands at y = 500.
    return {originX + static_cast<double>(v->x), originY - static_cast<double>(v->y)};
  }
  void Add(OutlinePoint p) {
    // Needs an open stroke: back() relies on MoveTo having run first.
    outline->back().push_back(p);
    last = p;
  }
};

// Each contour begins here with a new stroke. As in the other callbacks, returning 0 lets the
// decomposition go on.
int MoveTo(const FT_Vector* to, void* user) {
  auto* c = static_cast<Collector*>(user);
  c->outline->emplace_back();
  c->Add(c->Map(to));
  return 0;
}

int LineTo(const FT_Vector* to, void* user) {
  auto* c = static_cast<Collector*>(user);
  c->Add(c->Map(to));
  return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* c = static_cast<Collector*>(user);
  // The start is copied before the loop, because Add overwrites `last` at every step.
  const OutlinePoint a = c->last, b = c->Map(control), e = c->Map(to);
  // Starts at 1 because the stroke already holds the start point. The last step has t = 1 and u =
  // 0, so the curve ends exactly on e.
  for (int i = 1; i <= CurveSteps; ++i) {
    const double t = static_cast<double>(i) / CurveSteps, u = 1 - t;
    c->Add(
        {u * u * a.x + 2 * u * t * b.x + t * t * e.x, u * u * a.y + 2 * u * t * b.y + t * t * e.y});
  }
  return 0;
}

int CubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
  auto* c = static_cast<Collector*>(user);
  const OutlinePoint a = c->last, b = c->Map(control1), d = c->Map(control2), e = c->Map(to);
  for (int i = 1; i <= CurveSteps; ++i) {
    const double t = static_cast<double>(i) / CurveSteps, u = 1 - t;
    // The cubic's weights, which sum to 1: at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
    const double k0 = u * u * u, k1 = 3 * u * u * t, k2 = 3 * u * t * t, k3 = t * t * t;
    c->Add({k0 * a.x + k1 * b.x + k2 * d.x + k3 * e.x, k0 * a.y + k1 * b.y + k2 * d.y + k3 * e.y});
  }
  return 0;
}

// One code point from UTF-8; -1 for a malformed sequence.
long NextCodePoint(const std::string& s, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  // Counts the continuation bytes the lead byte announces. A stray continuation byte (0x80 to
  // 0xBF) matches no case and gives -1.
  const int extra = lead < 0x80         ? 0
                    : (lead >> 5) == 6  ? 1
                    : (lead >> 4) == 14 ? 2
                    : (lead >> 3) == 30 ? 3
                                        : -1;
  if (extra < 0) return -1;
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07. For E2 82 AC, code goes 0x2, 0x82,
  // 0x20AC.
  long code = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    // The length is tested before the byte is read, so a sequence cut off by the end of the text
    // fails here, with `i` unmoved.
    if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) return -1;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  i += extra + 1;
  return code;
}

// FreeType reads the font through this, from the file as it was opened and checked.
unsigned long ReadFont(FT_Stream stream, unsigned long offset, unsigned char* buffer,
                       unsigned long count) {
  auto* file = static_cast<std::FILE*>(stream->descriptor.pointer);
  const bool placed =
      offset <= 0x7FFFFFFFul && std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
  // A count of 0 asks only to seek: 0 for done.
  if (count == 0) return placed ? 0 : 1;
  return placed ? static_cast<unsigned long>(std::fread(buffer, 1, count, file)) : 0;
}

// FreeType calls this when the face is done. It does nothing, so the FILE stays open for the
// caller.
void LeaveFontOpen(FT_Stream) {}

bool Outlines(const std::string& text, std::FILE* font, const std::string& fontFile,
              Outline& outline, std::string& error) {
  if (!LoadFreeType(error)) return false;
  const DoubleRounding rounding;
  if (std::fseek(font, 0, SEEK_END) != 0) {
    error = "cannot read the font " + fontFile;
    return false;
  }
  const long size = std::ftell(font);
  FT_StreamRec stream{};
  stream.size = size > 0 ? static_cast<unsigned long>(size) : 0;
  stream.descriptor.pointer = font;
  stream.read = ReadFont;
  stream.close = LeaveFontOpen;
  FT_Open_Args source{};
  source.flags = FT_OPEN_STREAM;
  source.stream = &stream;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library)) {
    error = "FreeType could not start";
    return false;
  }
  FT_Face face = nullptr;
  if (FT_Open_Face(library, &source, 0, &face)) {
    error = "cannot read the font " + fontFile;
    FT_Done_FreeType(library);
    return false;
  }
  const FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
  Collector collector{&outline, 0, 0};
  FT_UInt previous = 0;
  const bool kerning = FT_HAS_KERNING(face);
  const double lineHeight = face->height > 0 ? face->height : face->units_per_EM * 1.2;
  bool ok = true;
  for (size_t i = 0; ok && i < text.size();) {
    const long code = NextCodePoint(text, i);
    if (code < 0) {
      error = "the text is not valid UTF-8";
      ok = false;
      break;
    }
    if (code == '\n') {
      collector.originX = 0;
      collector.originY += lineHeight;
      previous = 0;
      continue;
    }
    const FT_UInt glyph = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
    if (glyph == 0) {
      char buffer[96];
      std::snprintf(buffer, sizeof buffer, "the font has no glyph for U+%04lX", code);
      error = buffer;
      ok = false;
      break;
    }
    if (kerning && previous) {
      FT_Vector delta{0, 0};
      if (!FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &delta))
        collector.originX += static_cast<double>(delta.x);
    }
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
      error = "the font has no outline for a character of the text";
      ok = false;
      break;
    }
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &collector)) {
      error = "the font's outline could not be read";
      ok = false;
      break;
    }
    collector.originX += static_cast<double>(face->glyph->advance.x);
    previous = glyph;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  // A closing point equal to the first would only add a zero-length side.
  for (auto& stroke : outline) {
    if (stroke.size() > 1 && stroke.front().x == stroke.back().x &&
        stroke.front().y == stroke.back().y)
      stroke.pop_back();
  }
  return ok;
}

}  // namespace

bool TextOutline(const std::string& text, std::FILE* font, const std::string& fontFile,
                 Outline& outline, std::string& error) {
  return Outlines(text, font, fontFile, outline, error);
}
