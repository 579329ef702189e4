/*
 * Works out where an enlarged view lies in a picture, then produces that picture's rows as RGB
 * bytes, 32-bit pixels or palette indices. ReadFraming fills a Framing from the command line, and
 * the row functions read it without changing it, each computing the source line from the row
 * number, so rows can be asked for in separate bands. For paletted output an IndexedImage is
 * filled first, by IndexColours from pixels or by TakeIndices from a window's own indices, and
 * FramedIndexRow then lays it out row by row. WriteFramedPicture ties these together and falls
 * back to RGB.
 */
#include "kit/capture.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "kit/options.h"
#include "pictures/pictures.h"
#include "platform/paletted.h"
#include "render/screen.h"

namespace {

// "1920x1080" into its two numbers, each 1 to 16,384.
bool ReadSize(const char* text, int& width, int& height) {
  const char* x = std::strchr(text, 'x');
  if (!x) return false;
  const std::string w(text, x), h(x + 1);
  long a = 0, b = 0;
  if (!ParseWholeNumber(w.c_str(), 1, 16384, a) || !ParseWholeNumber(h.c_str(), 1, 16384, b))
    return false;
  // Set only after both numbers have passed, so a refused text leaves width and height as they
  // were.
  width = static_cast<int>(a);
  height = static_cast<int>(b);
  return true;
}

const char* ViewName(harness::View view) {
  return view == harness::View::Show     ? "the show image"
         : view == harness::View::Mosaic ? "the mosaic"
                                         : "the window image";
}

}  // namespace

// An option the command's table lacks is treated as not given, so commands with different tables
// share this reader. The framing is reset before the checks and may be half filled when an error
// is returned.
std::optional<int> ReadFraming(const KitArguments& line, Framing& framing) {
  const char* command = line.Command();
  const char* viewText = line.Has("--view") ? line.Text("--view") : nullptr;
  const bool mosaic = line.Has("--mosaic") && line.Flag("--mosaic");
  const long scale = line.Has("--scale") ? line.Number("--scale") : 0;
  const char* fitText = line.Has("--fit") ? line.Text("--fit") : nullptr;
  framing = Framing{};
  // The reader has refused any word but the views' names (ViewOption).
  if (viewText) harness::ViewNamed(viewText, framing.view);
  // Window is the default view, so --mosaic replaces it even when --view window was written out;
  // the show view alone conflicts.
  if (mosaic) {
    if (framing.view == harness::View::Show)
      return KitError(command, "--mosaic and --view show do not go together", ExitUsage);
    framing.view = harness::View::Mosaic;
  }
  const harness::ViewSize size = harness::SizeOf(framing.view);
  const int width = size.width, height = size.height;
  if (fitText && scale)
    return KitError(command, "--fit and --scale do not go together: --fit chooses the scale",
                    ExitUsage);
  // Without --fit the picture is exactly the enlarged view, and left and top keep the 0 of the
  // reset.
  if (!fitText) {
    framing.scale = scale ? static_cast<int>(scale) : 1;
    framing.width = width * framing.scale;
    framing.height = height * framing.scale;
    return std::nullopt;
  }
  int fitWidth = 0, fitHeight = 0;
  if (!ReadSize(fitText, fitWidth, fitHeight))
    return KitError(command,
                    std::string("--fit must be a size such as 1920x1080, not '") + fitText + "'",
                    ExitUsage);
  // Whole division rounds down and the tighter side decides. The 640 x 480 show image in 1920 x
  // 1080 gives min(3, 2) = 2, hence left (1920 - 1280) / 2 = 320 and top (1080 - 960) / 2 = 60. A
  // side smaller than the view gives 0, which is refused.
  framing.scale = std::min(fitWidth / width, fitHeight / height);
  if (framing.scale < 1) {
    char text[200];
    std::snprintf(text, sizeof text, "%s (%d x %d) does not fit in %d x %d", ViewName(framing.view),
                  width, height, fitWidth, fitHeight);
    return KitError(command, text, ExitUsage);
  }
  framing.width = fitWidth;
  framing.height = fitHeight;
  framing.left = (fitWidth - width * framing.scale) / 2;
  framing.top = (fitHeight - height * framing.scale) / 2;
  return std::nullopt;
}

// rgb points at row `first`, not at the top of the picture. The row remembered for copying lies
// within this call's own buffer, so a band may begin in the middle of an enlarged row.
void FramedRgbRows(const harness::Canvas& image, const Framing& f, int first, int last,
                   uint8_t* rgb) {
  const size_t rowBytes = static_cast<size_t>(f.width) * 3;
  const int imageTop = f.top, imageBottom = f.top + image.height * f.scale;
  const uint8_t* previous = nullptr;
  int previousSource = -1;
  for (int row = first; row < last; ++row, rgb += rowBytes) {
    if (row < imageTop || row >= imageBottom) {
      std::memset(rgb, 0, rowBytes);
      previous = nullptr;
      continue;
    }
    // With top 60 and scale 2, rows 62 and 63 both give source row 1, so 63 is copied from 62.
    const int source = (row - imageTop) / f.scale;
    // The rows of one enlarged row are copies of its first.
    if (previous && source == previousSource) {
      std::memcpy(rgb, previous, rowBytes);
      continue;
    }
    const uint32_t* line = image.pixels + static_cast<size_t>(source) * image.width;
    uint8_t* out = rgb;
    std::memset(out, 0, static_cast<size_t>(f.left) * 3);
    out += static_cast<size_t>(f.left) * 3;
    if (f.scale == 1) {
      for (int c = 0; c < image.width; ++c, out += 3) {
        const uint32_t p = line[c];
        out[0] = static_cast<uint8_t>(p >> 16);
        out[1] = static_cast<uint8_t>(p >> 8);
        out[2] = static_cast<uint8_t>(p);
      }
    } else {
      for (int c = 0; c < image.width; ++c) {
        const uint32_t p = line[c];
        const uint8_t r = static_cast<uint8_t>(p >> 16), g = static_cast<uint8_t>(p >> 8),
                      b = static_cast<uint8_t>(p);
        for (int k = 0; k < f.scale; ++k, out += 3) {
          out[0] = r;
          out[1] = g;
          out[2] = b;
        }
      }
    }
    // Whatever remains of the row is the right margin. It is one pixel wider than the left one
    // when the spare width is odd, and empty when the view fills the row.
    std::memset(out, 0, static_cast<size_t>(rgb + rowBytes - out));
    previous = rgb;
    previousSource = source;
  }
}

void FramedPixelRows(const harness::Canvas& image, const Framing& f, int first, int last,
                     uint32_t* pixels) {
  const size_t width = static_cast<size_t>(f.width);
  const int imageBottom = f.top + image.height * f.scale;
  for (int row = first; row < last; ++row, pixels += width) {
    if (row < f.top || row >= imageBottom) {
      std::fill(pixels, pixels + width, 0u);
      continue;
    }
    // The rows of one enlarged row are copies of its first.
    if (row > first && row > f.top && (row - f.top) % f.scale != 0) {
      std::copy(pixels - width, pixels, pixels);
      continue;
    }
    const uint32_t* line =
        image.pixels + static_cast<size_t>((row - f.top) / f.scale) * image.width;
    // out moves on through the left margin, the view and the right margin, each fill starting
    // where the last one ended.
    uint32_t* out = std::fill_n(pixels, f.left, 0u);
    if (f.scale == 1) {
      out = std::copy(line, line + image.width, out);
    } else {
      for (int c = 0; c < image.width; ++c) out = std::fill_n(out, f.scale, line[c]);
    }
    std::fill(out, pixels + width, 0u);
  }
}

const char* FramedPixelFormat() {
  return std::endian::native == std::endian::little ? "bgr0" : "0rgb";
}

void FramedRgb(const harness::Canvas& image, const Framing& framing, std::vector<uint8_t>& rgb) {
  rgb.resize(static_cast<size_t>(framing.width) * framing.height * 3);
  FramedRgbRows(image, framing, 0, framing.height, rgb.data());
}

// Colours are numbered in the order they first appear, with black last if the image lacks it. When
// this returns false, indexed is partly filled and must not be used.
bool IndexColours(const harness::Canvas& image, bool black, IndexedImage& indexed) {
  indexed.width = image.width;
  indexed.height = image.height;
  indexed.colours = 0;
  indexed.black = -1;
  indexed.indices.resize(static_cast<size_t>(image.width) * image.height);
  // Open addressing over 1,024 slots: at most 256 colours are ever kept.
  constexpr uint32_t Empty = 0xFFFFFFFFu;
  uint32_t keys[1024];
  uint8_t values[1024];
  std::fill(std::begin(keys), std::end(keys), Empty);
  auto add = [&](uint32_t colour, uint8_t& index) {
    // The product's top 10 bits pick one of the 1,024 slots: colour 1 gives 2654435761 >> 22 =
    // 632. A taken slot moves the search to the next, wrapping at the end; it ends because at most
    // 256 slots are filled.
    uint32_t slot = (colour * 2654435761u) >> 22;
    while (keys[slot] != Empty && keys[slot] != colour) slot = (slot + 1) & 1023;
    if (keys[slot] == colour) {
      index = values[slot];
      return true;
    }
    // Checked after the search, so a full palette still finds its known colours and refuses only a
    // 257th.
    if (indexed.colours == 256) return false;
    keys[slot] = colour;
    index = values[slot] = static_cast<uint8_t>(indexed.colours);
    uint8_t* entry = indexed.palette + indexed.colours * 3;
    entry[0] = static_cast<uint8_t>(colour >> 16);
    entry[1] = static_cast<uint8_t>(colour >> 8);
    entry[2] = static_cast<uint8_t>(colour);
    ++indexed.colours;
    return true;
  };
  // In front of the table, a direct-mapped cache of the colours met, so a pixel costs a look-up
  // and no branch the processor cannot foresee. A colour is added to the palette only where it
  // first appears, as the table says.
  uint32_t cached[4096];
  // Left unset, as an entry is read only after its slot in cached has matched. Empty matches no
  // pixel, since pixels are masked to 24 bits.
  uint8_t cachedIndex[4096];
  std::fill(std::begin(cached), std::end(cached), Empty);
  const size_t count = indexed.indices.size();
  const uint32_t* pixels = image.pixels;
  uint8_t* out = indexed.indices.data();
  for (size_t i = 0; i < count; ++i) {
    // The top byte is dropped, so pixels that differ only there share a colour.
    const uint32_t p = pixels[i] & 0xFFFFFF;
    const uint32_t slot = (p * 2654435761u) >> 20;
    // Two colours may share a slot and push each other out; the one pushed out goes through the
    // table again and gets the same index.
    if (cached[slot] != p) {
      if (!add(p, cachedIndex[slot])) return false;
      cached[slot] = p;
    }
    out[i] = cachedIndex[slot];
  }
  // Black already in the image keeps its index. Otherwise it needs a free entry, so an image of
  // 256 other colours fails here.
  if (black) {
    uint8_t index = 0;
    if (!add(0, index)) return false;
    indexed.black = index;
  }
  return true;
}

void FramedIndexRow(const IndexedImage& image, const Framing& f, int row, uint8_t* out) {
  // Index 0 stands in when black is -1, which suits a framing without margins, where no margin
  // pixel is drawn.
  const uint8_t margin = static_cast<uint8_t>(image.black < 0 ? 0 : image.black);
  const int imageBottom = f.top + image.height * f.scale;
  if (row < f.top || row >= imageBottom) {
    std::memset(out, margin, static_cast<size_t>(f.width));
    return;
  }
  const uint8_t* line =
      image.indices.data() + static_cast<size_t>((row - f.top) / f.scale) * image.width;
  std::memset(out, margin, static_cast<size_t>(f.left));
  uint8_t* at = out + f.left;
  if (f.scale == 1) {
    std::memcpy(at, line, static_cast<size_t>(image.width));
    at += image.width;
  } else {
    for (int c = 0; c < image.width; ++c, at += f.scale) std::memset(at, line[c], f.scale);
  }
  std::memset(at, margin, static_cast<size_t>(out + f.width - at));
}

// left and top alone are not enough: a 640-pixel view in a 641-pixel picture has left 1 / 2 = 0,
// yet one black column on the right.
bool FramingHasMargins(int width, int height, const Framing& framing) {
  return framing.left > 0 || framing.top > 0 || framing.width > width * framing.scale ||
         framing.height > height * framing.scale;
}

// The indices are kept as they are, so all 256 entries count as colours, used or not. That leaves
// no room to add black: with `black` set, a palette without it is refused.
bool TakeIndices(const harness::IndexedWindow& window, bool black, IndexedImage& indexed) {
  if (!window.paletted) return false;
  indexed.width = window.width;
  indexed.height = window.height;
  indexed.colours = 256;
  indexed.black = -1;
  for (int i = 0; i < 256; ++i) {
    const uint8_t* entry = window.palette + i * 4;
    // Window entries are blue, green, red, reserved; the picture's palette wants red first.
    indexed.palette[i * 3] = entry[2];
    indexed.palette[i * 3 + 1] = entry[1];
    indexed.palette[i * 3 + 2] = entry[0];
    if (indexed.black < 0 && !entry[0] && !entry[1] && !entry[2]) indexed.black = i;
  }
  if (black && indexed.black < 0) return false;
  indexed.indices.assign(window.indices.begin(), window.indices.end());
  return true;
}

// For a paletted frame this overwrites window.pixels, converting afresh on each call.
harness::Canvas WindowPixels(harness::IndexedWindow& window) {
  if (window.paletted) {
    window.pixels.resize(window.indices.size());
    // The row length passed is the width itself: the indices are one byte a pixel with no padding
    // between rows.
    const platform::PalettedImage drawn{
        window.width,          window.height, 8, static_cast<size_t>(window.width),
        window.indices.data(), window.palette};
    platform::DrawPaletted(drawn, 0, 0, window.pixels.data(), window.width, window.height);
  }
  return window.AsCanvas();
}

bool WriteIndexedPng(const std::string& path, const IndexedImage& indexed, const Framing& framing,
                     std::string& error) {
  PalettedPicture picture;
  picture.width = framing.width;
  picture.height = framing.height;
  picture.palette = indexed.palette;
  picture.colours = indexed.colours;
  // The row function and the palette pointer refer to indexed and framing, which must outlive the
  // write.
  picture.row = [&](int row, uint8_t* out) { FramedIndexRow(indexed, framing, row, out); };
  return WritePalettedPng(path, picture, error);
}

bool WriteFramedPicture(const std::string& path, const harness::Canvas& image,
                        const Framing& framing, std::string& error) {
  const char* format = PictureFormat(path);
  if (format && !std::strcmp(format, "png")) {
    IndexedImage indexed;
    // Black is asked for only when margins will show it, so an image of 256 colours without black
    // can still be paletted when it fills the picture. More colours than fit fall through to RGB.
    if (IndexColours(image, FramingHasMargins(image.width, image.height, framing), indexed))
      return WriteIndexedPng(path, indexed, framing, error);
  }
  std::vector<uint8_t> rgb;
  FramedRgb(image, framing, rgb);
  return WritePicture(path, rgb.data(), framing.width, framing.height, error);
}
