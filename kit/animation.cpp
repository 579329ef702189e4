#include "kit/animation.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "files/cores.h"
#include "kit/exit_codes.h"
#include "pictures/pictures.h"

AnimationFeed::AnimationFeed(AnimationFormat format, Output& out, const Framing& framing, int width,
                             int height, long frames, long fps, long every)
    : format_(format),
      out_(out),
      framing_(framing),
      width_(width),
      height_(height),
      frames_(frames),
      delayNumerator_(static_cast<uint16_t>(every)),
      delayDenominator_(static_cast<uint16_t>(fps)) {
  // Each encoder keeps a frame's filtered rows and its deflated bytes, 6 bytes a pixel, or
  // libwebp's buffers, some 13: as many as 1 GB holds, at least one.
  const double perEncoder =
      (format == AnimationFormat::Png ? 6.0 : 13.0) * framing.width * framing.height;
  const unsigned fitting = static_cast<unsigned>(std::max(1.0, 1073741824.0 / perEncoder));
  const unsigned count = std::min({files::UsableCores(), 16u, fitting});
  slots_ = count * 2;
  for (unsigned i = 0; i < count; ++i) {
    try {
      threads_.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

AnimationFeed::~AnimationFeed() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
}

bool AnimationFeed::Add(const harness::Canvas& image) {
  Job job;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    roomy_.wait(lock, [&] {
      return failure_ || threads_.empty() || jobs_.size() + busy_ + done_.size() < slots_;
    });
    if (failure_) return false;
    job.index = handed_++;
    if (!spare_.empty()) {
      job.pixels = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  try {
    job.pixels.assign(image.pixels, image.pixels + static_cast<size_t>(width_) * height_);
  } catch (const std::bad_alloc&) {
    std::lock_guard<std::mutex> lock(mutex_);
    Fail(ExitOutOfResources, "out of memory");
    return false;
  }
  if (threads_.empty()) {
    Encode(job);
    std::lock_guard<std::mutex> lock(mutex_);
    return !failure_;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  jobs_.push_back(std::move(job));
  ready_.notify_one();
  return true;
}

void AnimationFeed::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [&] { return !jobs_.empty() || closed_; });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      ++busy_;
    }
    Encode(job);
  }
}

void AnimationFeed::Encode(Job& job) {
  std::vector<uint8_t> deflated;
  bool ok = true;
  try {
    const harness::Canvas image{job.pixels.data(), width_, height_};
    if (format_ == AnimationFormat::Png) {
      DeflateAnimatedPngFrame(
          framing_.width, framing_.height,
          [&](int row, uint8_t* rgb) { FramedRgbRows(image, framing_, row, row + 1, rgb); },
          deflated);
    } else {
#ifdef ZELVANE_WEBP
      EncodeAnimatedWebpFrame(
          framing_.width, framing_.height,
          [&](int row, uint32_t* pixels) {
            FramedPixelRows(image, framing_, row, row + 1, pixels);
          },
          deflated);
#endif
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!threads_.empty()) --busy_;
  if (spare_.size() < slots_) spare_.push_back(std::move(job.pixels));
  if (!ok) {
    Fail(ExitOutOfResources, "out of memory");
  } else if (!failure_) {
    done_.emplace(job.index, std::move(deflated));
    WriteReady();
  }
  roomy_.notify_all();
}

void AnimationFeed::WriteReady() {
  std::string error;
  if (!started_) {
    std::vector<uint8_t> start;
    if (format_ == AnimationFormat::Png)
      start = AnimatedPngStart(framing_.width, framing_.height, static_cast<uint32_t>(frames_), 0);
#ifdef ZELVANE_WEBP
    else
      start = AnimatedWebpStart(framing_.width, framing_.height, 0);
#endif
    if (!out_.Write(start.data(), start.size(), error)) return Fail(ExitCannotWrite, error);
    size_ += start.size();
    started_ = true;
  }
  for (auto next = done_.find(written_); next != done_.end(); next = done_.find(written_)) {
    if (format_ == AnimationFormat::Png)
      AnimatedPngFrame(static_cast<uint32_t>(written_), sequence_, framing_.width, framing_.height,
                       delayNumerator_, delayDenominator_, next->second, chunks_);
#ifdef ZELVANE_WEBP
    else
      AnimatedWebpFrame(framing_.width, framing_.height,
                        static_cast<uint32_t>(1000 * delayNumerator_ / delayDenominator_),
                        next->second, chunks_);
#endif
    done_.erase(next);
    if (!out_.Write(chunks_.data(), chunks_.size(), error)) return Fail(ExitCannotWrite, error);
    size_ += chunks_.size();
    ++written_;
  }
}

void AnimationFeed::Fail(int code, const std::string& line) {
  if (failure_) return;
  failure_ = code;
  error_ = line;
  done_.clear();
  roomy_.notify_all();
}

int AnimationFeed::Finish(std::string& error) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  if (!failure_ && written_ == 0) return 0;
  if (!failure_ && format_ == AnimationFormat::Png) {
    const std::vector<uint8_t> end = AnimatedPngEnd();
    std::string line;
    if (!out_.Write(end.data(), end.size(), line)) Fail(ExitCannotWrite, line);
  }
#ifdef ZELVANE_WEBP
  // WebP's container says its size first.
  if (!failure_ && format_ == AnimationFormat::Webp) {
    const std::vector<uint8_t> size = AnimatedWebpSize(size_);
    std::string line;
    if (!out_.Rewrite(AnimatedWebpSizeAt, size.data(), size.size(), line))
      Fail(ExitCannotWrite, line);
  }
#endif
  // A show that failed gives fewer frames than the APNG said.
  if (!failure_ && format_ == AnimationFormat::Png && written_ != frames_) {
    const std::vector<uint8_t> count = AnimatedPngFrameCount(static_cast<uint32_t>(written_), 0);
    std::string line;
    if (!out_.Rewrite(AnimatedPngCountAt, count.data(), count.size(), line))
      Fail(ExitCannotWrite, line);
  }
  error = error_;
  return failure_;
}
