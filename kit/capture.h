// What a capture command (frame, render, record) takes of each frame and how it lays it out: the
// view (the whole window, the 640 x 480 show image, or the mosaic), enlarged by a whole factor,
// centred on black in a picture of a size asked for (--fit). Pictures are made a band of rows at
// a time, so the kit's memory does not grow with the picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "harness/window_image.h"
#include "kit/options.h"

struct Framing {
  harness::View view = harness::View::Window;
  int scale = 1;
  int width = 0, height = 0;  // the picture
  int left = 0, top = 0;      // where the enlarged view lies in it
};

// The options of the framing, for the commands' tables; --scale's default (0) means not given.
constexpr KitOption ViewOption =
    Choice("--view", "V", "window show",
           "window: the whole window image; show: the 640 x 480 show image alone", "window");
constexpr KitOption ScaleOption =
    Number("--scale", "K", 1, 8, 0, "enlarge K times with nearest-neighbour pixels", "1");
constexpr KitOption FitOption =
    Text("--fit", "WxH",
         "a picture of any size W x H (such as 1920x1080, 3840x2160, 1080x1920 or 1080x1080): "
         "the view enlarged by the largest whole factor that fits, centred on black; not with "
         "--scale");

// The framing from the command line's --view, --mosaic, --scale and --fit (those the command
// has). Empty to go on, else ExitUsage after a one-line error.
std::optional<int> ReadFraming(const KitArguments& line, Framing& framing);

// Rows [first, last) of the picture as 8-bit RGB, `framing.width * 3` bytes a row.
void FramedRgbRows(const harness::Canvas& image, const Framing& framing, int first, int last,
                   uint8_t* rgb);
// The same rows as 0x00RRGGBB pixels, `framing.width` a row: what ffmpeg takes as "bgr0" on a
// little-endian machine, "0rgb" on a big-endian one (FramedPixelFormat), converting them itself.
void FramedPixelRows(const harness::Canvas& image, const Framing& framing, int first, int last,
                     uint32_t* pixels);
const char* FramedPixelFormat();
// The whole picture.
void FramedRgb(const harness::Canvas& image, const Framing& framing, std::vector<uint8_t>& rgb);

// The image as palette indices, when it has at most 256 colours (a frame of the show always
// has): the indices of its pixels and its colours as R, G, B. With `black`, black is among the
// colours (for the framing's margins). False for more colours.
struct IndexedImage {
  int width = 0, height = 0;
  std::vector<uint8_t> indices;
  uint8_t palette[256 * 3] = {};
  int colours = 0;
  int black = -1;  // the index of black, when it is a colour
};
bool IndexColours(const harness::Canvas& image, bool black, IndexedImage& indexed);
// The window's own indices and its palette (all 256 entries), when its frame is one palette's
// (harness::IndexedWindow) and, with `black`, black is among its colours. False otherwise.
bool TakeIndices(const harness::IndexedWindow& window, bool black, IndexedImage& indexed);
// The window's frame as 32-bit pixels, made from its indices when they are what it holds.
harness::Canvas WindowPixels(harness::IndexedWindow& window);
// Row `row` of the framed picture as indices, `framing.width` bytes.
void FramedIndexRow(const IndexedImage& image, const Framing& framing, int row, uint8_t* out);
// Whether the framed picture of a view of width x height has black around the enlarged view
// (IndexColours' `black`).
bool FramingHasMargins(int width, int height, const Framing& framing);
// Writes the framed picture of an indexed image as a paletted PNG, a band of rows at a time.
bool WriteIndexedPng(const std::string& path, const IndexedImage& indexed, const Framing& framing,
                     std::string& error);

// Writes the framed picture to `path` in the format its name says (pictures/pictures.h); a PNG of
// at most 256 colours paletted, a band of rows at a time. Running out of memory throws
// std::bad_alloc.
bool WriteFramedPicture(const std::string& path, const harness::Canvas& image,
                        const Framing& framing, std::string& error);
