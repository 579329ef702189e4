// zelvane-kit frame, render and record: their pictures and videos hold exactly the frames the show
// presents, as a live headless run of the same show sees them.
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "harness/harness.h"
#include "harness/trace.h"
#include "image/surface.h"
#include "kit/exit_codes.h"
#include "pictures/pictures.h"
#include "platform/headless.h"
#include "show/show.h"
#include "tests/fixtures.h"

#ifdef ZELVANE_WEBP_DECODER
#include <webp/demux.h>
#endif

namespace fs = std::filesystem;

namespace {

// A presented surface as it looks: every pixel through its own palette, as RGB.
struct Rgb {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;
  const uint8_t* At(int row, int column) const {
    return bytes.data() + (static_cast<size_t>(row) * width + column) * 3;
  }
};

Rgb ThroughPalette(const platform::PalettedImage& image) {
  Rgb rgb{image.width, image.height, {}};
  for (int r = 0; r < image.height; ++r)
    for (int c = 0; c < image.width; ++c) {
      const uint8_t* entry = image.palette + image.pixels[r * image.rowBytes + c] * 4;
      rgb.bytes.insert(rgb.bytes.end(), {entry[2], entry[1], entry[0]});
    }
  return rgb;
}

// What a live run of the show presents in frame N: the main image, the background copies, and
// the frame's trace line.
struct Presented {
  Rgb main, background;
  std::string traceLine;
};

std::map<long, Presented> RunLive(const std::set<long>& frames) {
  std::map<long, Presented> seen;
  Rgb background;
  std::string line;
  // The trace's own observer, with the pictures taken beside its lines.
  harness::FrameObserver observer = harness::TraceObserver([&](const std::string& traced) {
    line = traced;
    return true;
  });
  observer.wants = [&](long n) { return frames.count(n) != 0; };
  observer.background = [&, trace = observer.background](long n,
                                                         const platform::PalettedImage& image) {
    trace(n, image);
    background = ThroughPalette(image);
  };
  observer.shown = [&, trace = observer.shown](const harness::FrameShown& frame) {
    trace(frame);
    seen[frame.number] = Presented{ThroughPalette(frame.main), background, line};
    return true;
  };
  harness::RunShow({}, observer);
  return seen;
}

std::vector<std::string> SampleTrace() {
  std::ifstream in(std::string(ZELVANE_TEST_DATA) + "/sample-trace.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

Rgb Picture(const std::string& path) {
  Rgb picture;
  std::string error;
  EXPECT_TRUE(ReadPicture(path, picture.bytes, picture.width, picture.height, error)) << error;
  return picture;
}

// The part of `picture` at (left, top) of `source`'s size, cut to `width` x `height`, equals
// the same part of `source`; returns the number of differing pixels.
long Differences(const Rgb& picture, int left, int top, const Rgb& source, int width, int height) {
  long differing = 0;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c)
      differing += !std::equal(source.At(r, c), source.At(r, c) + 3, picture.At(top + r, left + c));
  return differing;
}

// Decodes every frame of a video into RGB pictures with ffmpeg.
std::vector<Rgb> DecodeVideo(const std::string& path, int width, int height) {
  const std::string command = "ffmpeg -v error -nostdin -y -i '" + path +
                              "' -fps_mode passthrough -f rawvideo -pix_fmt rgb24 decoded.rgb";
  EXPECT_EQ(std::system(command.c_str()), 0);
  const std::string raw = ReadText("decoded.rgb");
  const size_t size = static_cast<size_t>(width) * height * 3;
  std::vector<Rgb> frames;
  for (size_t at = 0; at + size <= raw.size(); at += size)
    frames.push_back(
        Rgb{width, height, std::vector<uint8_t>(raw.begin() + at, raw.begin() + at + size)});
  return frames;
}

// Decodes every frame of an animated WebP into RGB pictures with libwebp's own decoder (this
// ffmpeg decodes still WebP pictures only).
std::vector<Rgb> DecodeWebp(const std::string& path, std::vector<double>& seconds) {
  std::vector<Rgb> frames;
#ifdef ZELVANE_WEBP_DECODER
  const std::string bytes = ReadText(path);
  WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  EXPECT_NE(decoder, nullptr);
  if (!decoder) return frames;
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  const int width = static_cast<int>(info.canvas_width),
            height = static_cast<int>(info.canvas_height);
  int previous = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    uint8_t* rgba = nullptr;
    int timestamp = 0;  // the frame's end, in milliseconds
    if (!WebPAnimDecoderGetNext(decoder, &rgba, &timestamp)) break;
    seconds.push_back((timestamp - previous) / 1000.0);
    previous = timestamp;
    Rgb frame{width, height, {}};
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
      frame.bytes.insert(frame.bytes.end(), rgba + i * 4, rgba + i * 4 + 3);
    frames.push_back(std::move(frame));
  }
  WebPAnimDecoderDelete(decoder);
#else
  ADD_FAILURE() << "built without libwebp's decoder (Debian: libwebp-dev): " << path;
#endif
  return frames;
}

// How long each frame of a video or an animation lasts, as ffprobe reads it.
std::vector<double> FrameTimes(const std::string& path) {
  const std::string command =
      "ffprobe -v error -select_streams v:0 -show_entries "
      "packet=duration_time -of csv=p=0 '" +
      path + "' >times.txt";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::vector<double> times;
  std::istringstream in(ReadText("times.txt"));
  for (double t; in >> t;) times.push_back(t);
  return times;
}

// Stream facts of a video, as ffprobe counts them.
std::map<std::string, std::string> Probe(const std::string& path) {
  const std::string command =
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=codec_name,width,height,pix_fmt,r_frame_rate,nb_read_frames -of default=nw=1 '" +
      path + "' >probe.txt";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::map<std::string, std::string> facts;
  std::istringstream in(ReadText("probe.txt"));
  for (std::string line; std::getline(in, line);) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos) facts[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return facts;
}

std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

class Capture : public SampleShowFolder {};

}  // namespace

// The first frame, the last before and the first after a turn, the flight stage's first frame
// and the closing picture.
TEST_F(Capture, FramePicturesShowWhatTheShowPresents) {
  const std::set<long> frames = {1, 255, 256, 1531, 1930};
  const std::map<long, Presented> live = RunLive(frames);
  const std::vector<std::string> trace = SampleTrace();
  ASSERT_EQ(trace.size(), 1930u);
  for (long n : frames) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const Presented& shown = live.at(n);
    // The live run is the recorded sample show.
    EXPECT_EQ(shown.traceLine, trace[n - 1]);
    const std::string name = "frame-" + std::to_string(n) + ".png";
    const KitResult run = RunKitWords("frame " + std::to_string(n) + " " + name);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    const Rgb picture = Picture(name);
    ASSERT_EQ(picture.width, 1024);
    ASSERT_EQ(picture.height, 790);
    EXPECT_EQ(Differences(picture, 0, 0, shown.main, 640, 480), 0);
    // The background copies presented in the frame's first step, cut by the window's edges.
    EXPECT_EQ(Differences(picture, 640, 0, shown.background, 384, 480), 0);
    EXPECT_EQ(Differences(picture, 640, 480, shown.background, 384, 310), 0);
    EXPECT_EQ(Differences(picture, 0, 480, shown.background, 640, 310), 0);
    // Paletted where the build can (a frame has at most 256 colours), and ffmpeg's decoder sees
    // the same pixels as ours.
    EXPECT_EQ(ReadText(name).at(25), 3) << "PNG colour type";
    const std::vector<Rgb> decoded = DecodeVideo(name, 1024, 790);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].bytes, picture.bytes);
    // The show view is the main image alone.
    ASSERT_EQ(RunKitWords("frame " + std::to_string(n) + " show.png --view show").code, 0);
    const Rgb show = Picture("show.png");
    ASSERT_EQ(show.width, 640);
    ASSERT_EQ(show.height, 480);
    EXPECT_EQ(show.bytes, shown.main.bytes);
  }
}

TEST_F(Capture, MosaicHoldsTheWindowAndScalingRepeatsPixels) {
  ASSERT_EQ(RunKitWords("frame 40 window.png").code, 0);
  ASSERT_EQ(RunKitWords("frame 40 mosaic.png --mosaic").code, 0);
  ASSERT_EQ(RunKitWords("frame 40 big.png --mosaic --scale 3").code, 0);
  const Rgb window = Picture("window.png"), mosaic = Picture("mosaic.png"),
            big = Picture("big.png");
  ASSERT_EQ(mosaic.width, 1280);
  ASSERT_EQ(mosaic.height, 960);
  ASSERT_EQ(big.width, 3 * 1280);
  ASSERT_EQ(big.height, 3 * 960);
  EXPECT_EQ(Differences(mosaic, 0, 0, window, 1024, 790), 0);
  // The lower right copy is whole in the mosaic: the same as the upper right one.
  Rgb upperRight{640, 480, {}};
  for (int r = 0; r < 480; ++r)
    upperRight.bytes.insert(upperRight.bytes.end(), mosaic.At(r, 640), mosaic.At(r, 640) + 640 * 3);
  EXPECT_EQ(Differences(mosaic, 640, 480, upperRight, 640, 480), 0);
  long differing = 0;
  for (int r = 0; r < big.height; ++r)
    for (int c = 0; c < big.width; ++c)
      differing += !std::equal(big.At(r, c), big.At(r, c) + 3, mosaic.At(r / 3, c / 3));
  EXPECT_EQ(differing, 0);
}

TEST_F(Capture, RenderWritesTheChosenFramesUnderTheirNumbers) {
  const struct {
    const char* options;
    std::set<std::string> files;
  } cases[] = {
      {"--to 3", {"frame-0001.png", "frame-0002.png", "frame-0003.png"}},
      {"--from 5 --to 20 --every 7", {"frame-0005.png", "frame-0012.png", "frame-0019.png"}},
      {"--from 1929", {"frame-1929.png", "frame-1930.png"}},
      {"--every 1000", {"frame-0001.png", "frame-1001.png"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    fs::remove_all("out");
    const KitResult run = RunKitWords(std::string("render out ") + c.options);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");  // no progress line when standard error is no terminal
    EXPECT_EQ(FilesIn("out"), c.files);
  }
  fs::remove_all("out");
  ASSERT_EQ(RunKitWords("render out --from 1929 --scale 2").code, 0);
  ASSERT_EQ(RunKitWords("frame 1930 closing2.png --scale 2").code, 0);
  EXPECT_EQ(Picture("out/frame-1930.png").bytes, Picture("closing2.png").bytes);
}

// render takes the show's own indices and palette where frame indexes the composed window's
// colours: both give the same pictures, in every framing, also where a frame's pictures have
// different palettes (the closing picture beside the green background) and after it.
TEST_F(Capture, RenderedPicturesAreTheFramePicturesInEveryFraming) {
  const struct {
    const char* render;  // render's framing
    const char* frame;   // the same view at the same scale from frame
    int width, height;   // render's pictures, the view centred on black
  } framings[] = {
      {"", "", 1024, 790},
      {"--view show", "--view show", 640, 480},
      {"--mosaic", "--mosaic", 1280, 960},
      {"--scale 2", "--scale 2", 2048, 1580},
      {"--fit 1920x1080", "", 1920, 1080},
      {"--view show --fit 1080x1920", "--view show", 1080, 1920},
  };
  const struct {
    const char* range;
    std::vector<long> frames;
  } runs[] = {{"--from 1 --to 256 --every 255", {1, 256}}, {"--from 1929", {1929, 1930}}};
  for (const auto& framing : framings) {
    for (const auto& run : runs) {
      SCOPED_TRACE(std::string(framing.render) + " " + run.range);
      fs::remove_all("out");
      const KitResult rendered =
          RunKitWords(std::string("render out ") + run.range + " " + framing.render);
      ASSERT_EQ(rendered.code, 0) << rendered.err;
      for (long n : run.frames) {
        SCOPED_TRACE("frame " + std::to_string(n));
        ASSERT_EQ(RunKitWords("frame " + std::to_string(n) + " f.png " + framing.frame).code, 0);
        char name[32];
        std::snprintf(name, sizeof name, "out/frame-%04ld.png", n);
        EXPECT_EQ(ReadText(name).at(25), 3) << "PNG colour type";
        const Rgb picture = Picture(name), expected = Picture("f.png");
        ASSERT_EQ(picture.width, framing.width);
        ASSERT_EQ(picture.height, framing.height);
        const int left = (picture.width - expected.width) / 2,
                  top = (picture.height - expected.height) / 2;
        EXPECT_EQ(Differences(picture, left, top, expected, expected.width, expected.height), 0);
        long lit = 0;  // outside the view
        for (int r = 0; r < picture.height; ++r)
          for (int c = 0; c < picture.width; ++c)
            if (r < top || r >= top + expected.height || c < left || c >= left + expected.width)
              lit += picture.At(r, c)[0] || picture.At(r, c)[1] || picture.At(r, c)[2];
        EXPECT_EQ(lit, 0);
      }
    }
  }
}

TEST_F(Capture, ProgressLineOnlyOnATerminal) {
  // script(1) gives the command a terminal.
  const std::string command =
      "script -qec \"'" ZELVANE_KIT "' render out --to 40\" /dev/null >typescript.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string screen = ReadText("typescript.txt");
  EXPECT_NE(screen.find("40/40 frames"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" fps "), std::string::npos) << screen;
  EXPECT_NE(screen.find(" left"), std::string::npos) << screen;
}

TEST_F(Capture, RecordMakesOneVideoFramePerShowFrame) {
  const struct {
    const char* arguments;
    std::map<std::string, std::string> facts;
  } cases[] = {
      {"short.mp4 --to 30 --fps 25",
       {{"codec_name", "h264"},
        {"pix_fmt", "yuv420p"},
        {"width", "1024"},
        {"height", "790"},
        {"r_frame_rate", "25/1"},
        {"nb_read_frames", "30"}}},
      {"big.mov --from 1925 --scale 2",
       {{"codec_name", "h264"},
        {"width", "2048"},
        {"height", "1580"},
        {"r_frame_rate", "60/1"},
        {"nb_read_frames", "6"}}},
      {"clip.webm --to 10 --fps 30",
       {{"codec_name", "vp9"},
        {"pix_fmt", "yuv420p"},
        {"width", "1024"},
        {"height", "790"},
        {"nb_read_frames", "10"}}},
      {"clip.gif --from 100 --to 104 --fps 50",
       {{"codec_name", "gif"}, {"width", "1024"}, {"height", "790"}, {"nb_read_frames", "5"}}},
      {"mosaic.mkv --to 2 --mosaic --lossless --fps 12",
       {{"codec_name", "ffv1"},
        {"width", "1280"},
        {"height", "960"},
        {"r_frame_rate", "12/1"},
        {"nb_read_frames", "2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const KitResult run = RunKitWords(std::string("record ") + c.arguments);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    const std::string file = std::string(c.arguments).substr(0, std::string(c.arguments).find(' '));
    const auto facts = Probe(file);
    for (const auto& [key, value] : c.facts)
      EXPECT_EQ(facts.count(key) ? facts.at(key) : "", value) << key;
    EXPECT_FALSE(fs::exists(file + ".part"));
  }
}

// Lossless videos, and GIFs always (each frame in its own palette), hold `frame N`'s pictures
// pixel for pixel: the closing picture's red and white beside the green tiles, and frames from
// the middle of the show.
TEST_F(Capture, LosslessVideosAndGifsHoldTheFramePicturesExactly) {
  const struct {
    const char* arguments;
    long from, to;
  } cases[] = {
      {"exact.mkv --lossless", 1929, 1930},  {"exact.mp4 --lossless", 1929, 1930},
      {"exact.webm --lossless", 1929, 1930}, {"exact.gif", 1929, 1930},
      {"middle.gif --fps 25", 383, 385},
  };
  std::map<long, Rgb> expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    for (long n = c.from; n <= c.to; ++n)
      if (!expected.count(n)) {
        ASSERT_EQ(RunKitWords("frame " + std::to_string(n) + " f.png").code, 0);
        expected[n] = Picture("f.png");
      }
    const KitResult run = RunKitWords(std::string("record ") + c.arguments + " --from " +
                                      std::to_string(c.from) + " --to " + std::to_string(c.to));
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string file = std::string(c.arguments).substr(0, std::string(c.arguments).find(' '));
    const std::vector<Rgb> frames = DecodeVideo(file, 1024, 790);
    ASSERT_EQ(frames.size(), static_cast<size_t>(c.to - c.from + 1));
    for (long n = c.from; n <= c.to; ++n)
      EXPECT_EQ(Differences(frames[n - c.from], 0, 0, expected[n], 1024, 790), 0) << "frame " << n;
  }
}

// Every frame of an animation, of the show view and of a picture fitted to a size is `frame N`
// of its view, pixel for pixel, at the largest whole scale that fits, centred on black; --every
// keeps every N-th frame and lengthens each.
TEST_F(Capture, AnimationsViewsAndFittedSizesHoldTheFramePicturesExactly) {
  const struct {
    const char* arguments;  // OUT first
    long from, to, every;
    bool show;                 // --view show
    int width, height, scale;  // the picture, and the view's enlargement in it
    double seconds;            // each frame's time
  } cases[] = {
      {"a.apng", 1929, 1930, 1, false, 1024, 790, 1, 0.02},
      {"s.gif --view show --fps 20", 383, 391, 4, true, 640, 480, 1, 0.2},
      {"d.gif --view show", 1, 2, 1, true, 640, 480, 1, 0.02},
      {"w.webp --view show", 1929, 1930, 1, true, 640, 480, 1, 0.02},
      {"f.mkv --lossless --view show --fit 1920x1080 --fps 50", 1930, 1930, 1, true, 1920, 1080, 2,
       0.02},
      {"u.mkv --lossless --fit 1080x1920 --fps 30", 250, 256, 3, false, 1080, 1920, 1, 0.1},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const std::string file = std::string(c.arguments).substr(0, std::string(c.arguments).find(' '));
    const KitResult run =
        RunKitWords(std::string("record ") + c.arguments + " --from " + std::to_string(c.from) +
                    " --to " + std::to_string(c.to) + " --every " + std::to_string(c.every));
    ASSERT_EQ(run.code, 0) << run.err;
    std::vector<double> times;
    const std::vector<Rgb> frames =
        file.ends_with(".webp") ? DecodeWebp(file, times) : DecodeVideo(file, c.width, c.height);
    if (times.empty()) times = FrameTimes(file);
    for (double t : times) EXPECT_NEAR(t, c.seconds, 1e-6);
    ASSERT_EQ(frames.size(), static_cast<size_t>((c.to - c.from) / c.every + 1));
    for (size_t i = 0; i < frames.size(); ++i) {
      const long n = c.from + static_cast<long>(i) * c.every;
      SCOPED_TRACE("frame " + std::to_string(n));
      ASSERT_EQ(RunKitWords("frame " + std::to_string(n) + " f.png --scale " +
                            std::to_string(c.scale) + (c.show ? " --view show" : ""))
                    .code,
                0);
      const Rgb expected = Picture("f.png");
      ASSERT_EQ(frames[i].width, c.width);
      ASSERT_EQ(frames[i].height, c.height);
      const int left = (c.width - expected.width) / 2, top = (c.height - expected.height) / 2;
      EXPECT_EQ(Differences(frames[i], left, top, expected, expected.width, expected.height), 0);
      long lit = 0;  // outside the view
      for (int r = 0; r < c.height; ++r)
        for (int col = 0; col < c.width; ++col)
          if (r < top || r >= top + expected.height || col < left || col >= left + expected.width)
            lit += frames[i].At(r, col)[0] || frames[i].At(r, col)[1] || frames[i].At(r, col)[2];
      EXPECT_EQ(lit, 0);
    }
  }
  // render fits the same way, in paletted PNGs that ffmpeg decodes as our reader does.
  ASSERT_EQ(RunKitWords("render out --view show --fit 1080x1080 --from 256 --to 256").code, 0);
  ASSERT_EQ(RunKitWords("frame 256 f.png --view show").code, 0);
  const Rgb fitted = Picture("out/frame-0256.png"), expected = Picture("f.png");
  ASSERT_EQ(fitted.width, 1080);
  EXPECT_EQ(Differences(fitted, 220, 300, expected, 640, 480), 0);
  const std::vector<Rgb> decoded = DecodeVideo("out/frame-0256.png", 1080, 1080);
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(decoded[0].bytes, fitted.bytes);
}

TEST_F(Capture, RecordWithoutAWorkingFfmpegLeavesNoVideo) {
  fs::create_directory("empty");
  fs::create_directory("fake");
  // Both fakes write something under the name they were given (after ffmpeg's "file:"), then
  // fail: one at once, while frames are still coming (the pipe breaks), one after taking every
  // frame.
  const struct {
    const char* script;
    int code;
    const char* says;
  } cases[] = {
      {nullptr, 6, "ffmpeg program is not on PATH"},
      {"for a; do last=$a; done; echo junk >\"${last#file:}\"; exit 1", 3,
       "ffmpeg failed (exit status 1)"},
      {"for a; do last=$a; done; /bin/cat >\"${last#file:}\"; exit 7", 3,
       "ffmpeg failed (exit status 7)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::string path = (fs::current_path() / "empty").string();
    if (c.script) {
      std::ofstream("fake/ffmpeg") << "#!/bin/sh\n" << c.script << "\n";
      fs::permissions("fake/ffmpeg", fs::perms::owner_all);
      path = (fs::current_path() / "fake").string();
    }
    KitLaunch launch;
    launch.arguments = {"record", "out.mp4", "--to", "20"};
    launch.path = path;
    const KitResult run = RunKit(launch);
    EXPECT_EQ(run.code, c.code);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(fs::exists("out.mp4"));
    EXPECT_FALSE(fs::exists("out.mp4.part"));
  }
}

TEST_F(Capture, AnInterruptedRecordLeavesNoVideo) {
  // Interrupted while encoding, and while the show still runs toward the first frame wanted.
  for (const char* range : {"", "--from 1900"}) {
    SCOPED_TRACE(range);
    KitLaunch launch;
    launch.arguments = {"record", "cut.mp4"};
    if (*range) launch.arguments.insert(launch.arguments.end(), {"--from", "1900"});
    launch.signal = SIGTERM;
    // Encoding: ffmpeg has started. Still running toward frame 1900: the temporary is made
    // before the show starts, ffmpeg only at the first frame wanted.
    launch.signalWhen = [&](pid_t kit) {
      return *range ? !Temporaries(".").empty() && !HasChildProcess(kit) : HasChildProcess(kit);
    };
    const KitResult run = RunKit(launch);
    EXPECT_EQ(run.code, 128 + SIGTERM);
    EXPECT_NE(run.err.find("interrupted; no video written"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists("cut.mp4"));
    EXPECT_FALSE(fs::exists("cut.mp4.part"));
  }
}

TEST_F(Capture, OutputsThatCannotBeWrittenEndWithThree) {
  std::ofstream("plain") << "a file, not a folder";
  // Under -C a relative name is taken in the show's folder, and the line names the whole path.
  fs::create_directory("show");
  for (const char* name : ShowFiles) fs::copy_file(name, fs::path("show") / name);
  std::ofstream("show/plain") << "a file, not a folder";
  const std::string show = (fs::current_path() / "show").string();
  const struct {
    std::string arguments;
    std::string says;
    std::string absent;
  } cases[] = {
      {"frame 3 missing/x.png", "cannot write 'missing/x.png'", "missing"},
      {"render plain/out --to 2", "cannot make 'plain/out'", "plain/out"},
      {"record missing/x.mp4 --to 2", "cannot write 'missing/x.mp4'", "missing"},
      {"frame 3 missing/x.png -C show", "cannot write '" + show + "/missing/x.png'",
       "show/missing"},
      {"render plain/out --to 2 --dir show", "cannot make '" + show + "/plain/out'",
       "show/plain/out"},
      {"record missing/x.mp4 --to 2 -C show", "cannot write '" + show + "/missing/x.mp4'",
       "show/missing"},
      // A folder is no file to write; the line names one in it.
      {"frame 383 show",
       "cannot write 'show': it is a folder; name a file in it, such as 'show/frame-0383.png'",
       "show/frame-0383.png"},
      {"record show --to 2",
       "cannot write 'show': it is a folder; name a file in it, such as 'show/show.mp4'",
       "show/show.mp4"},
      // An absolute name stays as it was given.
      {"frame 3 " + show + "/missing/x.png -C .", "cannot write '" + show + "/missing/x.png'",
       "show/missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const KitResult run = RunKitWords(c.arguments);
    EXPECT_EQ(run.code, 3);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(c.absent));
  }
}

TEST_F(Capture, AFailingShowReportsAfterTheFramesBeforeIt) {
  // kreis.frm is read at the turn at the end of frame 255.
  fs::remove("kreis.frm");
  const KitResult trace = RunKitWords("trace");
  ASSERT_EQ(trace.code, 1);
  // The show's report, then the kit's line naming the file, the folder and what to do.
  EXPECT_EQ(trace.err.substr(trace.err.find('\n') + 1, 22), "Datei nicht gefunden.\n");
  EXPECT_NE(trace.err.find("\nzelvane-kit trace: the show file 'kreis.frm' in " +
                           fs::current_path().string() +
                           " is missing; run the kit in a folder that holds the seven show files"),
            std::string::npos)
      << trace.err;
  EXPECT_EQ(std::count(trace.err.begin(), trace.err.end(), '\n'), 3) << trace.err;
  // Every command gives the same text, under its own name.
  const auto asTrace = [](std::string err, const std::string& command) {
    const size_t at = err.find("zelvane-kit " + command + ":");
    if (at != std::string::npos) err.replace(at, 12 + command.size(), "zelvane-kit trace");
    return err;
  };
  const KitResult render = RunKitWords("render out --from 250 --to 260");
  EXPECT_EQ(render.code, 1);
  EXPECT_EQ(asTrace(render.err, "render"), trace.err);
  EXPECT_EQ(FilesIn("out"),
            (std::set<std::string>{"frame-0250.png", "frame-0251.png", "frame-0252.png",
                                   "frame-0253.png", "frame-0254.png", "frame-0255.png"}));
  // The APNG (the kit's own encoder) says how many frames it holds once they are written.
  for (const char* video : {"cut.mp4", "cut.apng"}) {
    SCOPED_TRACE(video);
    const KitResult record = RunKitWords(std::string("record ") + video + " --from 250");
    EXPECT_EQ(record.code, 1);
    EXPECT_EQ(asTrace(record.err, "record"), trace.err);
    EXPECT_EQ(Probe(video)["nb_read_frames"], "6");
    EXPECT_EQ(DecodeVideo(video, 1024, 790).size(), 6u);
    // What browsers count on: the animation's control chunk, after the header.
    if (std::string(video).ends_with(".apng")) {
      const std::string bytes = ReadText(video);
      EXPECT_EQ(bytes.substr(37, 12), std::string("acTL\0\0\0\6\0\0\0\0", 12));
    }
  }
  const KitResult frame = RunKitWords("frame 256 late.png");
  EXPECT_EQ(frame.code, 1);
  EXPECT_EQ(asTrace(frame.err, "frame"), trace.err);
  EXPECT_FALSE(fs::exists("late.png"));
}

TEST_F(Capture, CommandLinesAreCheckedBeforeTheShowRuns) {
  const char* usage[] = {"frame", "render", "record"};
  for (const char* command : usage) {
    SCOPED_TRACE(command);
    const KitResult run = RunKitWords(std::string(command) + " --help");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out.rfind(std::string("Usage: zelvane-kit ") + command, 0), 0u) << run.out;
    EXPECT_NE(run.out.find("Exit status"), std::string::npos);
  }
  const struct {
    const char* arguments;
    const char* says;
  } bad[] = {
      {"frame", "missing N"},
      {"frame 12", "missing OUT"},
      {"frame 5 x.gif", "cannot tell the picture format from 'x.gif'"},
      {"frame 5 x", "cannot tell the picture format"},
      {"frame 0 x.png", "N must be a frame from 1 to 1930, not '0'"},
      {"frame 1931 x.png", "not '1931'"},
      {"frame 2x x.png", "not '2x'"},
      {"frame 5 x.png --scale=0", "--scale needs a whole number from 1 to 8, not '0'"},
      {"frame 5 x.png --scale", "--scale needs a whole number from 1 to 8"},
      {"frame 5 x.png --mosaic=1", "--mosaic takes no value"},
      {"frame 5 x.png y.png", "unexpected argument 'y.png'"},
      {"render", "missing DIR"},
      {"render out --from 10 --to 5", "--from 10 comes after --to 5"},
      {"render out --every 0", "--every needs a whole number from 1 to 1930"},
      {"render out --fps 3", "unknown option '--fps'"},
      {"record out.flv", "cannot tell the container from 'out.flv'"},
      {"record out", "cannot tell the container"},
      {"record out.mp4 --fps 0", "--fps needs a whole number from 1 to 1000"},
      {"record out.mp4 --fps 99999999999999999999", "--fps needs"},
      {"record out.mp4 --every 0", "--every needs a whole number from 1 to 1930"},
      {"record out.gif --fps 60",
       "a GIF counts time in hundredths of a second, so it holds only --fps 50, 25, 20, 10, 5, "
       "4, 2 or 1 evenly (with --every N, N times one of them); not --fps 60"},
      {"record out.gif --fps 30 --every 2", "not --fps 30 with --every 2"},
      {"record out.gif --fps 100", "not --fps 100"},
      {"record out.webp --fps 60", "a WebP counts time in thousandths of a second"},
      {"record out.mp4 --view all", "--view must be window or show, not 'all'"},
      {"frame 5 x.png --view show --mosaic", "--mosaic and --view show do not go together"},
      {"frame 5 x.png --fit 1920x1080", "unknown option '--fit'"},
      {"render out --fit 1920x1080 --scale 2", "--fit and --scale do not go together"},
      {"render out --fit 1920", "--fit must be a size such as 1920x1080, not '1920'"},
      {"render out --fit 1000x700", "the window image (1024 x 790) does not fit in 1000 x 700"},
      {"record out.mp4 --fit 1280x959 --view show", "need an even width and height"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.arguments);
    const KitResult run = RunKitWords(c.arguments);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(fs::exists("x.png"));
  EXPECT_FALSE(fs::exists("out"));
}

// A slip in a name (a letter or two off, two swapped, or the start of one name only) is answered
// with the name meant; a name far from every one is not.
TEST_F(Capture, SlipsInNamesAreAnsweredWithTheNameMeant) {
  const struct {
    const char* arguments;
    const char* line;
  } cases[] = {
      {"record out.mp4 --fsp 30",
       "zelvane-kit record: unknown option '--fsp'; did you mean '--fps'? (see --help)"},
      {"frame 5 x.png --mosiac",
       "zelvane-kit frame: unknown option '--mosiac'; did you mean '--mosaic'? (see --help)"},
      {"frame 5 x.png -view show",
       "zelvane-kit frame: unknown option '-view'; did you mean '--view'? (see --help)"},
      {"render out --fr 3",
       "zelvane-kit render: unknown option '--fr'; did you mean '--from'? (see --help)"},
      {"render out --evrey 3",
       "zelvane-kit render: unknown option '--evrey'; did you mean '--every'? (see --help)"},
      {"trace --drr show",
       "zelvane-kit trace: unknown option '--drr'; did you mean '--dir'? (see --help)"},
      {"frame 5 x.png --scal 2",
       "zelvane-kit frame: unknown option '--scal'; did you mean '--scale'? (see --help)"},
      {"record out.mp4 --fi 1920x1080",
       "zelvane-kit record: unknown option '--fi'; did you mean '--fit'? (see --help)"},
      // One of two letters changed leaves too little of "--to".
      {"render out --fo 3", "zelvane-kit render: unknown option '--fo' (see --help)"},
      {"frame 5 x.png --to 4", "zelvane-kit frame: unknown option '--to' (see --help)"},
      {"frame 5 x.png --colours 4", "zelvane-kit frame: unknown option '--colours' (see --help)"},
      {"record out.mp4 --view shwo",
       "zelvane-kit record: --view must be window or show, not 'shwo'; did you mean 'show'?"},
      {"frame 5 x.png --view all", "zelvane-kit frame: --view must be window or show, not 'all'"},
      {"trcae",
       "zelvane-kit: unknown command 'trcae'; did you mean 'trace'? (see 'zelvane-kit help')"},
      {"rec out.mp4",
       "zelvane-kit: unknown command 'rec'; did you mean 'record'? (see 'zelvane-kit help')"},
      {"movie out.mp4", "zelvane-kit: unknown command 'movie' (see 'zelvane-kit help')"},
      {"shape from-imag x.png y.frm",
       "zelvane-kit shape: unknown shape command 'from-imag'; did you mean 'from-image'? (see "
       "'zelvane-kit shape --help')"},
      {"shape from x.png y.frm",
       "zelvane-kit shape: unknown shape command 'from'; did you mean 'from-image' or 'from-text'? "
       "(see 'zelvane-kit shape --help')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const KitResult run = RunKitWords(c.arguments);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, std::string(c.line) + "\n");
  }
}

// -C DIR and --dir DIR: every command that reads the show's files runs as if started in DIR, so
// its outputs land there too; one that reads none refuses the option.
TEST_F(Capture, TheShowFolderIsChosenWithDir) {
  fs::create_directory("show");
  for (const auto& entry : fs::directory_iterator("."))
    if (entry.is_regular_file()) fs::rename(entry.path(), "show" / entry.path().filename());
  fs::create_directory("empty");
  const std::vector<std::string> sample = SampleTrace();
  const struct {
    const char* arguments;
    int code;
    std::function<void(const KitResult&)> check;
  } cases[] = {
      {"trace -C show --frames 5", 0,
       [&](const KitResult& run) {
         EXPECT_EQ(run.out, sample[0] + "\n" + sample[1] + "\n" + sample[2] + "\n" + sample[3] +
                                "\n" + sample[4] + "\n");
       }},
      {"trace --frames=2 --dir=show", 0,
       [&](const KitResult& run) { EXPECT_EQ(run.out, sample[0] + "\n" + sample[1] + "\n"); }},
      {"frame 3 here.png --dir show", 0,
       [](const KitResult&) {
         EXPECT_TRUE(fs::exists("show/here.png"));
         EXPECT_FALSE(fs::exists("here.png"));
       }},
      {"render frames -C show --to 2", 0,
       [](const KitResult&) { EXPECT_TRUE(fs::exists("show/frames/frame-0002.png")); }},
      {"bench --runs 1 -C show", 0,
       [](const KitResult& run) { EXPECT_NE(run.out.find("frames 1930"), std::string::npos); }},
      // The last one counts, as with the shell's own cd.
      {"trace -C nowhere -C show --frames 1", 0,
       [&](const KitResult& run) { EXPECT_EQ(run.out, sample[0] + "\n"); }},
      {"trace -C empty --frames 1", 1,
       [](const KitResult& run) {
         EXPECT_NE(run.err.find("quorl.frm"), std::string::npos);
         EXPECT_NE(run.err.find("none of the seven show files (quorl.frm, 1.frm, 01.bmp, "
                                "kreis.frm, c64.frm, kreis2.frm, mirevan.frm) is in " +
                                (fs::current_path() / "empty").string() +
                                "; run the kit in a folder that holds the seven show files"),
                   std::string::npos)
             << run.err;
       }},
      {"trace -C nowhere", 2,
       [](const KitResult& run) {
         EXPECT_NE(run.err.find("cannot read the show's files in 'nowhere'"), std::string::npos);
       }},
      {"trace -C show/1.frm", 2, nullptr},
      {"trace -C", 2,
       [](const KitResult& run) {
         EXPECT_NE(run.err.find("-C needs a value"), std::string::npos);
       }},
      {"shape info -C show show/1.frm", 2,
       [](const KitResult& run) {
         EXPECT_NE(run.err.find("unknown option '-C'"), std::string::npos);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const KitResult run = RunKitWords(c.arguments);
    EXPECT_EQ(run.code, c.code) << run.err;
    if (c.code == 2) {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    if (c.check) c.check(run);
  }
  // Frame 3 from the folder is frame 3 run there.
  fs::current_path("show");
  const KitResult there = RunKitWords("frame 3 there.png");
  fs::current_path("..");
  ASSERT_EQ(there.code, 0);
  EXPECT_TRUE(ReadText("show/here.png") == ReadText("show/there.png"));
}

// help, help COMMAND [SUB] and COMMAND [SUB] --help print the same, and every help ends with the
// one exit-code table.
TEST_F(Capture, HelpIsTheSameEverywhereAndEndsWithTheExitCodes) {
  std::string table = "Exit status, the same for every zelvane-kit command:\n";
  for (const KitExitRow& row : KitExitTable) {
    char line[160];
    std::snprintf(line, sizeof line, "  %-6s %s\n", row.code, row.meaning);
    table += line;
  }
  const KitResult top = RunKitWords("--help");
  EXPECT_EQ(top.code, 0);
  EXPECT_EQ(RunKitWords("help").out, top.out);
  EXPECT_EQ(RunKitWords("-h").out, top.out);
  const std::vector<std::string> commands = {
      "trace", "bench",      "frame",         "render",           "record",         "play",
      "shape", "shape info", "shape preview", "shape from-image", "shape from-text"};
  std::vector<std::string> all = {""};
  all.insert(all.end(), commands.begin(), commands.end());
  for (const std::string& command : all) {
    SCOPED_TRACE("'" + command + "'");
    const KitResult help = RunKitWords(command + " --help");
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.err, "");
    ASSERT_GE(help.out.size(), table.size());
    EXPECT_EQ(help.out.substr(help.out.size() - table.size()), table);
    if (command.empty()) continue;
    EXPECT_EQ(help.out.rfind("Usage: zelvane-kit " + command, 0), 0u) << help.out;
    EXPECT_EQ(RunKitWords("help " + command).out, help.out);
  }
  const KitResult version = RunKitWords("--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("zelvane-kit ", 0), 0u);
  EXPECT_EQ(RunKitWords("frame --version").out, version.out);
  EXPECT_EQ(RunKitWords("help nothing").code, 2);
  EXPECT_EQ(RunKitWords("").code, 2);
}

// OUT's extension names the format; `--` lets a name start with '-'.
TEST_F(Capture, FramePicturesComeInTheFormatTheirNameSays) {
  const struct {
    const char* name;
    std::string magic;
    bool exact;
  } formats[] = {
      {"f.png", "\x89PNG", true},       {"f.BMP", "BM", true},
      {"f.jpg", "\xff\xd8\xff", false}, {"f.jpeg", "\xff\xd8\xff", false},
      {"-f.png", "\x89PNG", true},
  };
  ASSERT_EQ(RunKitWords("frame 383 reference.png").code, 0);
  const Rgb reference = Picture("reference.png");
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    const KitResult run = RunKitWords(std::string("frame 383 -- ") + f.name);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ReadText(f.name).substr(0, f.magic.size()), f.magic);
    // Our reader has no JPEG; the exact formats read back as the PNG does.
    if (f.exact) {
      const Rgb picture = Picture(f.name);
      EXPECT_EQ(picture.width, 1024);
      EXPECT_EQ(picture.bytes, reference.bytes);
    }
  }
}
