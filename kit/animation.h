// record's own encoders of animations: every frame encoded whole on its own, on as many threads
// as the kit may use, and written in order. An APNG's frames deflated by libdeflate (ffmpeg's
// APNG encoder runs on one core, trying several ways to encode each frame: 125 s for the whole
// show), an animated WebP's encoded by libwebp where the build has it (ffmpeg's libwebp
// animation encoder runs on one core: 43 s).
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "files/output.h"
#include "files/work_queue.h"
#include "harness/harness.h"
#include "kit/capture.h"

enum class AnimationFormat { Png, Webp };

class AnimationFeed {
 public:
  // `frames` frames of the framed view (width x height) into `out`, each lasting every / fps
  // seconds.
  AnimationFeed(AnimationFormat format, Output& out, const Framing& framing, int width, int height,
                long frames, long fps, long every);
  AnimationFeed(const AnimationFeed&) = delete;
  AnimationFeed& operator=(const AnimationFeed&) = delete;

  // Hands over a frame; false once writing has failed.
  bool Add(const harness::Canvas& image);
  // Waits for every frame and ends the file (its frame count set to the frames written); 0, or
  // the exit code of the failure, whose line is in `error`.
  int Finish(std::string& error);

 private:
  struct Frame {
    std::vector<uint32_t> pixels;  // the view's image
    std::vector<uint8_t> encoded;  // deflated, or encoded by libwebp
  };
  bool Encode(Frame& frame);
  // Writes the frame that comes next (the file's start before the first).
  bool Write(const Frame& frame);
  // From any thread; the first failure is kept.
  void Fail(int code, const std::string& line);

  const AnimationFormat format_;
  Output& out_;
  const Framing framing_;
  const int width_, height_;
  const long frames_;
  const uint16_t delayNumerator_, delayDenominator_;
  // Written by the frames' in-order steps, one at a time.
  long written_ = 0;
  uint32_t sequence_ = 0;
  uint64_t size_ = 0;  // bytes written
  std::vector<uint8_t> chunks_;
  bool started_ = false;
  std::atomic<int> failure_{0};
  std::string error_;  // set by the thread that set failure_, read once the queue is finished
  // Last, so that its workers end before what they use goes.
  files::WorkQueue<Frame> queue_;
};
