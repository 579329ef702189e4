// record's own encoders of animations: every frame encoded whole on its own, on as many threads
// as the kit may use, and written in order. An APNG's frames deflated by libdeflate (ffmpeg's
// APNG encoder runs on one core, trying several ways to encode each frame: 125 s for the whole
// show), an animated WebP's encoded by libwebp where the build has it (ffmpeg's libwebp
// animation encoder runs on one core: 43 s).
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "files/output.h"
#include "harness/harness.h"
#include "kit/capture.h"

enum class AnimationFormat { Png, Webp };

class AnimationFeed {
 public:
  // `frames` frames of the framed view (width x height) into `out`, each lasting every / fps
  // seconds.
  AnimationFeed(AnimationFormat format, Output& out, const Framing& framing, int width, int height,
                long frames, long fps, long every);
  ~AnimationFeed();
  AnimationFeed(const AnimationFeed&) = delete;
  AnimationFeed& operator=(const AnimationFeed&) = delete;

  // Hands over a frame; false once writing has failed.
  bool Add(const harness::Canvas& image);
  // Waits for every frame and ends the file (its frame count set to the frames written); 0, or
  // the exit code of the failure, whose line is in `error`.
  int Finish(std::string& error);

 private:
  struct Job {
    long index = 0;
    std::vector<uint32_t> pixels;
  };
  void Work();
  void Encode(Job& job);
  // Writes the deflated frames that come next; under the lock.
  void WriteReady();
  void Fail(int code, const std::string& line);

  const AnimationFormat format_;
  Output& out_;
  const Framing framing_;
  const int width_, height_;
  const long frames_;
  const uint16_t delayNumerator_, delayDenominator_;
  std::mutex mutex_;
  std::condition_variable ready_, roomy_;
  std::deque<Job> jobs_;
  std::vector<std::vector<uint32_t>> spare_;
  std::map<long, std::vector<uint8_t>> done_;
  std::vector<std::thread> threads_;
  size_t slots_ = 2;
  long handed_ = 0, written_ = 0, busy_ = 0;
  uint32_t sequence_ = 0;
  uint64_t size_ = 0;  // bytes written
  std::vector<uint8_t> chunks_;
  bool closed_ = false, started_ = false;
  int failure_ = 0;
  std::string error_;
};
